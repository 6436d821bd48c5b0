/*
 * Measures caption text with a font file read from disk, and plain text with the system font. For
 * ink bounds, the font is loaded or taken from the one-entry cache, scaled, and the boxes of its
 * glyphs are joined along the advancing pen. A different path replaces the cached font once it has
 * loaded; a failed load leaves the old entry in place.
 */
#include "Kestrune/EventMonitor/MaskGroupHeaderTarget.hpp"

#include "Kestrune/Interface/ViewFonts.hpp"
#include "Platform/Files.hpp"

#include <QByteArray>
#include <QFontMetricsF>
#include <QRawFont>
#include <QRectF>
#include <QString>

#include <cmath>

namespace kestrune {
namespace {

// The last caption font loaded, with its file. Main thread only.
struct CachedCaptionFont {
    std::filesystem::path url;
    QRawFont font;
};
std::optional<CachedCaptionFont>& cachedCaptionFont() {
    static std::optional<CachedCaptionFont> cached;
    return cached;
}

std::optional<QRawFont> captionFont(const std::filesystem::path& url) {
    auto& cached = cachedCaptionFont();
    // Matched by path alone, so a file replaced under the same path is not read again until the
    // cache is forgotten.
    if (cached && cached->url == url) return cached->font;
    auto data = Files::readRegularFile(url, MaskGroupHeaderTarget::kMaximumFontFileSize);
    if (!data || data->empty()) return std::nullopt;
    QRawFont font(QByteArray(data->data(), static_cast<qsizetype>(data->size())), 12.0);
    if (!font.isValid()) return std::nullopt;
    cached = CachedCaptionFont{url, font};
    return font;
}

}  // namespace

std::optional<Rect> MaskGroupHeaderTarget::captionInkBounds(const std::string& text, double scale,
                                                            const std::filesystem::path& fontURL) {
    // Written as a negated range so that a NaN scale is refused as well.
    if (text.empty() || !(scale >= 0.9 && scale <= 1.6)) return std::nullopt;
    auto font = captionFont(fontURL);
    if (!font) return std::nullopt;
    // This resizes the caller's own copy; the cached font keeps its 12-pixel size for the next
    // scale.
    font->setPixelSize(12.0 * scale);
    const QString string = QString::fromStdString(text);
    const QList<quint32> glyphs = font->glyphIndexesForString(string);
    const QList<QPointF> advances = font->advancesForGlyphIndexes(glyphs);
    QRectF ink;
    double pen = 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        const QRectF glyph = font->boundingRect(glyphs[i]);
        // A glyph without ink, such as a space, adds nothing to the box but still moves the pen,
        // so the letters after it land in the right place.
        if (glyph.width() > 0 && glyph.height() > 0) ink = ink.united(glyph.translated(pen, 0));
        if (i < advances.size()) pen += advances[i].x();
    }
    if (ink.isNull() || !(ink.width() > 1 && ink.height() > 1)) return std::nullopt;
    // Qt's glyph boxes grow downward from the baseline; the line's own coordinates grow upward.
    return Rect(ink.left(), -ink.bottom(), ink.width(), ink.height());
}

double MaskGroupHeaderTarget::systemTextWidth(const std::string& text, double pointSize) {
    QFontMetricsF metrics(ViewFonts::system(pointSize));
    return std::ceil(metrics.horizontalAdvance(QString::fromStdString(text)));
}

void MaskGroupHeaderTarget::forgetCachedFont() { cachedCaptionFont().reset(); }

}  // namespace kestrune
