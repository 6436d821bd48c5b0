#include "Kestrune/Interface/ViewFonts.hpp"

#include <QFontDatabase>

namespace kestrune {

QFont ViewFonts::system(double pointSize, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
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

}  // namespace kestrune
