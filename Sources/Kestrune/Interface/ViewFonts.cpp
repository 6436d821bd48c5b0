#include "Kestrune/Interface/ViewFonts.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

constexpr const char* kFamily = "Inter";

// Sets `font` to `size` points, one pixel each. The toolkit draws fonts in whole pixels only, so a
// size between two (9.5) is drawn at the nearer whole one (halves up), narrowed or widened to the
// width of its own size: texts are exactly as wide as the layouts measured them.
void setSize(QFont& font, double size) {
    const int whole = std::max(1, static_cast<int>(std::lround(size)));
    font.setPixelSize(whole);
    const int stretch = static_cast<int>(std::lround(100 * size / whole));
    font.setStretch(stretch == 100 ? QFont::AnyStretch : stretch);
}

}  // namespace

// Named, not looked up: asking the font database whether the family is there would read every
// font of the system at start, also when no window ever shows a text. Where it is not installed,
// the toolkit's font matching draws in the system's own family instead.
QString ViewFonts::family() { return QString(kFamily); }

QFont ViewFonts::system(double size, QFont::Weight weight) {
    QFont font(family());
    setSize(font, size);
    font.setWeight(weight);
    return font;
}

QFont ViewFonts::monospaced(double size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setSize(font, size);
    font.setWeight(weight);
    return font;
}

QFont ViewFonts::resized(QFont font, double size) {
    setSize(font, size);
    return font;
}

double ViewFonts::size(const QFont& font) {
    const double whole = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    return font.stretch() > 0 ? whole * font.stretch() / 100.0 : whole;
}

double ViewFonts::fittingScale(const QFont& font, const QString& text, double room, double minimum) {
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    if (width <= room || width <= 0) return 1;
    return std::max(minimum, room / width);
}

QFont ViewFonts::menuFont(bool bold, bool) { return system(13, bold ? QFont::Bold : QFont::Normal); }

namespace {

double digitCell(const QFontMetricsF& metrics) {
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

// Walks one line: runs of other characters at their own width, digits each in a cell.
template <class Place>
double walkTabular(const QFontMetricsF& metrics, const QString& line, Place place) {
    const double cell = digitCell(metrics);
    double x = 0;
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        if (end <= start) return;
        const QString run = line.mid(start, end - start);
        place(run, x);
        x += metrics.horizontalAdvance(run);
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (!line[i].isDigit()) continue;
        flush(i);
        place(QString(line[i]), x + (cell - metrics.horizontalAdvance(line[i])) / 2);
        x += cell;
        start = i + 1;
    }
    flush(line.size());
    return x;
}

}  // namespace

double ViewFonts::tabularWidth(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const QString& line : text.split('\n')) {
        widest = std::max(widest, walkTabular(metrics, line, [](const QString&, double) {}));
    }
    return widest;
}

void ViewFonts::drawTabular(QPainter& painter, const QRectF& frame, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    double baseline = frame.top() + metrics.ascent();
    for (const QString& line : text.split('\n')) {
        walkTabular(metrics, line, [&](const QString& run, double x) { painter.drawText(QPointF(frame.left() + x, baseline), run); });
        baseline += metrics.lineSpacing();
    }
}

QFont ViewFonts::title3() { return system(15, QFont::Bold); }
QFont ViewFonts::headline() { return system(13, QFont::DemiBold); }
QFont ViewFonts::body() { return system(13); }
QFont ViewFonts::callout() { return system(12); }
QFont ViewFonts::subheadline() { return system(11, QFont::DemiBold); }
QFont ViewFonts::caption() { return system(10); }
QFont ViewFonts::caption2() { return system(10); }

void ViewFonts::useForApplication() { QApplication::setFont(body()); }

}  // namespace kestrune
