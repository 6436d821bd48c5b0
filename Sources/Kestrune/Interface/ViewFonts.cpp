#include "Kestrune/Interface/ViewFonts.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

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

QString ViewFonts::family() {
    static const QString chosen = QFontDatabase::hasFamily(kFamily)
                                      ? QString(kFamily)
                                      : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return chosen;
}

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

QFont ViewFonts::menuFont(bool bold, bool monospacedDigits) {
    QFont font = system(13, bold ? QFont::Bold : QFont::Normal);
    // Fixed-width digits: tabular figures where the font has them.
    if (monospacedDigits) font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    return font;
}

QFont ViewFonts::title3() { return system(15, QFont::Bold); }
QFont ViewFonts::body() { return system(13); }
QFont ViewFonts::callout() { return system(12); }
QFont ViewFonts::subheadline() { return system(11, QFont::DemiBold); }
QFont ViewFonts::caption() { return system(10); }
QFont ViewFonts::caption2() { return system(10); }

void ViewFonts::useForApplication() { QApplication::setFont(body()); }

}  // namespace kestrune
