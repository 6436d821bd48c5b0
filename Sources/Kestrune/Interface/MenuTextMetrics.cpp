#include "Kestrune/Interface/MenuTextMetrics.hpp"

#include "Kestrune/Interface/ViewFonts.hpp"

#include <QFontMetricsF>
#include <QString>

namespace kestrune {

Size menuTextSize(const std::string& text, bool bold, bool monospacedDigits) {
    QFontMetricsF metrics(ViewFonts::menuFont(bold, monospacedDigits));
    QRectF bounds = metrics.boundingRect(QRectF(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop,
                                         QString::fromStdString(text));
    return Size{bounds.width(), std::max(bounds.height(), metrics.height())};
}

}  // namespace kestrune
