#pragma once

#include <QFont>

namespace kestrune {

// The fonts of the application's views, from the system font.
struct ViewFonts {
    // The system font at a point size and weight.
    static QFont system(double pointSize, QFont::Weight weight = QFont::Normal);
    // The standard menu font: bold for a title; fixed-width digits for a countdown.
    static QFont menuFont(bool bold, bool monospacedDigits);
    // Text styles of the settings pages.
    static QFont title3();
    static QFont body();
    static QFont callout();
    static QFont subheadline();
    static QFont caption();
    static QFont caption2();
};

}  // namespace kestrune
