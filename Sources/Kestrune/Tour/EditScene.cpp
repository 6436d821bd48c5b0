/*
 * Pairs a slider panel with the widget's counter by driving both from the same two ramps, one for
 * each edit.
 */
#include "Kestrune/Tour/EditScene.hpp"

#include "Kestrune/Tour/TourScene.hpp"
#include "Kestrune/Tour/TourTime.hpp"
#include "Kestrune/Tour/TourWidget.hpp"

#include <algorithm>

namespace kestrune {

EditScene::Frame EditScene::frame(double t) {
    const TourTime at{t};
    const double e = at.ramp(0.6, 1.6);
    const double c = at.ramp(2.6, 3.4);
    Frame result;
    // An edit counts only once its ramp is complete, at 1.6 and 3.4 s, which is also when its pop
    // begins.
    result.count = (e >= 1 ? 1 : 0) + (c >= 1 ? 1 : 0);
    result.pop = std::max(at.bump(1.6, 0.7), at.bump(3.4, 0.7));
    result.panel.width = 172;
    result.panel.hover = 1;
    result.panel.flash = 0;
    result.panel.rows = {
        {"Temp", 0.5, "5200"},
        {"Exposure", 0.5 + 0.22 * e, formatNumber("%+.1f", e * 0.7)},
        {"Contrast", 0.5 + 0.09 * c, formatNumber("%+.0f", c * 18)},
    };
    return result;
}

void EditScene::paint(QPainter& painter, double t) {
    const Frame f = frame(t);
    // A row of the widget (65 wide) and the panel (172) with a gap of 22, centred.
    const double left = (TourScene::kWidth - (TourWidget::kWidth + 22 + f.panel.width)) / 2;
    TourWidget{f.count, false, false, f.pop, 0, false}.paint(painter, {left + TourWidget::kWidth / 2, 62});
    f.panel.paint(painter, {left + TourWidget::kWidth + 22 + f.panel.width / 2, 62});
}

}  // namespace kestrune
