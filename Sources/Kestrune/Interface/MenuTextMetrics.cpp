/*
 * Measures a menu label with Qt's font metrics and takes the width from ViewFonts::tabularWidth
 * when fixed-width digits are asked for.
 */
#include "Kestrune/Interface/MenuTextMetrics.hpp"

#include "Kestrune/Interface/ViewFonts.hpp"

#include <QFontMetricsF>
#include <QString>

namespace kestrune {

Size menuTextSize(const std::string& text, bool bold, bool monospacedDigits) {
    const QFont font = ViewFonts::menuFont(bold, monospacedDigits);
    QFontMetricsF metrics(font);
    QRectF bounds = metrics.boundingRect(QRectF(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop,
                                         QString::fromStdString(text));
    const double width = monospacedDigits ? ViewFonts::tabularWidth(font, QString::fromStdString(text)) : bounds.width();
    // An empty text still gets the font's full line height.
    return Size{width, std::max(bounds.height(), metrics.height())};
}

}  // namespace kestrune
