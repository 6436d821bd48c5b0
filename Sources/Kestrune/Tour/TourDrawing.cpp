/*
 * Turns colours, text, paths and soft shadows into QPainter calls for the tour pictures. Colours
 * end up in grey or rgb, which clamp their channels; label and accent colours are looked up at
 * each call, so a stored QColor does not follow a later change. The painting functions return
 * early for a fully transparent colour. drawText and shadow put the painter's state back
 * themselves, Layer does so at the end of its scope, while scaleAbout leaves its transform for the
 * caller to undo. shadow is the costly one, since it renders offscreen and blurs pixel by pixel.
 */
#include "Kestrune/Tour/TourDrawing.hpp"

#include "Kestrune/Interface/ViewAppearance.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Platform/Platform.hpp"

#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrune::TourDrawing {
namespace {

float unit(double value) { return static_cast<float>(std::clamp(value, 0.0, 1.0)); }


// The level multiplies the caller's alpha: secondary(0.5) gives 0.5 * 0.5 = 0.25.
QColor label(double level, double alpha) { return showsDarkAppearance() ? white(level * alpha) : black(level * alpha); }

// One pass of a box blur of `radius` pixels over an alpha mask, along rows (`horizontal`) or
// columns; the mask's edges count as transparent.
void boxBlur(std::vector<int>& mask, int width, int height, int radius, bool horizontal) {
    // A radius of 0 leaves the mask as it is, which gives a hard-edged shadow.
    if (radius < 1) return;
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int step = horizontal ? 1 : width;
    const int window = 2 * radius + 1;
    // Results are written in place, so each line is copied first; otherwise the window would sum
    // values already averaged.
    std::vector<int> source(static_cast<std::size_t>(length));
    for (int line = 0; line < lines; ++line) {
        int* base = mask.data() + (horizontal ? line * width : line);
        for (int i = 0; i < length; ++i) source[static_cast<std::size_t>(i)] = base[i * step];
        int sum = 0;
        // The window of index 0 reaches from -radius to radius; the half before the line counts as
        // 0.
        for (int i = 0; i <= radius && i < length; ++i) sum += source[static_cast<std::size_t>(i)];
        for (int i = 0; i < length; ++i) {
            // Dividing by the full window even near the ends is what treats the outside as
            // transparent. With radius 1 the row 0 0 255 0 0 becomes 0 85 85 85 0.
            base[i * step] = sum / window;
            if (i - radius >= 0) sum -= source[static_cast<std::size_t>(i - radius)];
            if (i + radius + 1 < length) sum += source[static_cast<std::size_t>(i + radius + 1)];
        }
    }
}

}  // namespace

QColor grey(double w, double alpha) { return QColor::fromRgbF(unit(w), unit(w), unit(w), unit(alpha)); }
QColor rgb(double r, double g, double b, double alpha) { return QColor::fromRgbF(unit(r), unit(g), unit(b), unit(alpha)); }
QColor black(double alpha) { return grey(0, alpha); }
QColor white(double alpha) { return grey(1, alpha); }
QColor primary(double alpha) { return label(0.85, alpha); }
QColor secondary(double alpha) { return label(0.5, alpha); }
QColor tertiary(double alpha) { return label(0.25, alpha); }

QColor toQColor(const Color& colour) { return rgb(colour.red, colour.green, colour.blue, colour.alpha); }

Color accentColor() {
    // The fixed blue lets the pictures be drawn before a platform is installed.
    return Platform::isInstalled() ? Platform::current().systemSettings.accentColor() : Color{0, 0.478, 1, 1};
}

QColor accent(double alpha) {
    Color colour = accentColor();
    // Multiplied, not replaced, so a translucent accent stays translucent: 0.8 at alpha 0.5 gives
    // 0.4.
    colour.alpha *= alpha;
    return toQColor(colour);
}

QFont font(double size, QFont::Weight weight, bool monospacedDigits, Design design) {
    // Sizes are in the canvas's points, one per logical pixel.
    QFont result = ViewFonts::system(size, weight);
    result.setHintingPreference(QFont::PreferNoHinting);
    // Figures of one width: the toolkit here cannot ask a font for its tabular figures; the flag
    // is kept so that every call says what it needs.
    static_cast<void>(monospacedDigits);
    if (design == Design::rounded) result.setStyleStrategy(QFont::PreferAntialias);
    return result;
}

double textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }
double textHeight(const QFont& font) { return QFontMetricsF(font).height(); }
QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

void drawText(QPainter& painter, QPointF centre, const QString& label, const QFont& font, const QColor& colour) {
    QFontMetricsF metrics(font);
    double width = metrics.horizontalAdvance(label);
    // The frame has exactly the size of the text, so the other overload centres it both ways.
    drawText(painter, centredRect(centre, width, metrics.height()), label, font, colour, Qt::AlignHCenter);
}

void drawText(QPainter& painter, const QRectF& frame, const QString& label, const QFont& font, const QColor& colour,
              Qt::Alignment alignment) {
    if (colour.alpha() == 0 || label.isEmpty()) return;
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    QFontMetricsF metrics(font);
    double width = metrics.horizontalAdvance(label);
    // Leading is the default. Text wider than the frame spills over, since nothing here clips or
    // shortens it.
    double x = frame.left();
    if (alignment & Qt::AlignHCenter) x = frame.center().x() - width / 2;
    if (alignment & Qt::AlignRight) x = frame.right() - width;
    // QPainter places text by its baseline, so the line is centred and the ascent added: centre
    // 20, height 16 and ascent 12 give 20 - 8 + 12 = 24.
    double baseline = frame.center().y() - metrics.height() / 2 + metrics.ascent();
    painter.drawText(QPointF(x, baseline), label);
    painter.restore();
}

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    // Capped at half the shorter side so that corners cannot overlap: radius 8 on a 40 by 10
    // rectangle becomes 5.
    double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath capsule(const QRectF& rect) { return rounded(rect, std::min(rect.width(), rect.height()) / 2); }

QRectF centredRect(QPointF centre, double width, double height) {
    return QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
}

void fill(QPainter& painter, const QPainterPath& path, const QColor& colour) {
    if (colour.alpha() == 0) return;
    painter.fillPath(path, colour);
}

void stroke(QPainter& painter, const QPainterPath& path, const QColor& colour, double width) {
    if (colour.alpha() == 0 || width <= 0) return;
    painter.strokePath(path, QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

void shadow(QPainter& painter, const QRectF& bounds, const std::function<void(QPainter&)>& draw, const QColor& colour,
            double radius, QPointF offset) {
    if (colour.alpha() == 0 || painter.opacity() <= 0) return;
    // Soft by nature, so drawn at one pixel per point: the mask of what `draw` paints, blurred by
    // three box passes each way (close to a Gaussian of the given radius), in `colour`.
    const QRectF area = bounds.adjusted(-2 * radius - 1, -2 * radius - 1, 2 * radius + 1, 2 * radius + 1);
    // The margin leaves room for the blur: radius 6 gives a box of 3, whose three passes spread 9
    // pixels, within the 13 added. What `draw` paints must lie inside `bounds`, or the blur can be
    // cut off.
    const int width = std::max(1, static_cast<int>(std::ceil(area.width())));
    const int height = std::max(1, static_cast<int>(std::ceil(area.height())));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The block ends this painter before the pixels are read. It starts with fresh state, so
        // `draw` must set its own font and pen.
        QPainter inner(&image);
        inner.setRenderHint(QPainter::Antialiasing);
        inner.translate(-area.topLeft());
        draw(inner);
    }
    std::vector<int> mask(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) mask[static_cast<std::size_t>(y * width + x)] = qAlpha(line[x]);
    }
    const int box = static_cast<int>(std::lround(radius / 2));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(mask, width, height, box, true);
        boxBlur(mask, width, height, box, false);
    }
    const QRgb tint = colour.rgba();
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Scales the tint's alpha by the coverage: a mask of 128 with a tint alpha of 51 gives
            // 25.
            const int a = mask[static_cast<std::size_t>(y * width + x)] * qAlpha(tint) / 255;
            line[x] = qPremultiply(qRgba(qRed(tint), qGreen(tint), qBlue(tint), a));
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The offset moves the finished image, so the margin need not allow for it. The caller's
    // transform and opacity take effect here.
    painter.drawImage(QRectF(area.topLeft() + offset, QSizeF(width, height)), image);
    painter.restore();
}

// Nested layers multiply: 0.5 inside 0.5 draws at 0.25. The opacity applies to each drawing call
// by itself, so overlapping shapes show through one another. Saved states form a stack, so layers
// must end in reverse order of creation.
Layer::Layer(QPainter& painter, double opacity) : painter_(painter) {
    painter_.save();
    painter_.setOpacity(painter_.opacity() * std::clamp(opacity, 0.0, 1.0));
}

Layer::~Layer() { painter_.restore(); }

void scaleAbout(QPainter& painter, QPointF centre, double scaleX, double scaleY) {
    // The transforms act on a point from the last call to the first: with centre (10, 10) and
    // scale 2, (12, 10) lands on (14, 10).
    painter.translate(centre);
    painter.scale(scaleX, scaleY);
    painter.translate(-centre);
}

}  // namespace kestrune::TourDrawing
