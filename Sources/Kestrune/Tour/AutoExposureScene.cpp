/*
 * Turns a time in seconds into one picture of a menu choice and its result. frame() works out the
 * opacities, positions and texts from t alone, and paint() draws that Frame, handing t itself only
 * to the widget stage. Nothing is kept between calls, so times may come in any order. The menu
 * layer and the results overlap from 4.9 to 5.0 s, which gives a short cross-fade.
 */
#include "Kestrune/Tour/AutoExposureScene.hpp"

#include "Kestrune/Tour/LRCell.hpp"
#include "Kestrune/Tour/MacCursor.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"
#include "Kestrune/Tour/TourScene.hpp"

#include <cmath>

namespace kestrune {

WidgetMenuKit::Panel AutoExposureScene::menu(double hoverMore) {
    using K = WidgetMenuKit;
    return K::panel(112, {K::row("Recorded edits…"), K::row("Settings…"), K::hairline(), K::row("Edit Exclusions…"),
                          K::row("More", std::nullopt, hoverMore, 0, true), K::hairline(), K::row("Quit Kestrune")});
}

WidgetMenuKit::Panel AutoExposureScene::submenu(double hoverAuto, double flash) {
    using K = WidgetMenuKit;
    return K::panel(118, {K::row("Auto exposure", std::nullopt, hoverAuto, flash), K::row("Update AI settings")});
}

std::string AutoExposureScene::valueText(double v) {
    // Without this return, zero would print as "+0.0" and a small negative such as -0.04 as
    // "-0.0".
    if (std::abs(v) < 0.05) return "0.0";
    return formatNumber("%+.1f", v);
}

AutoExposureScene::Frame AutoExposureScene::frame(double t) {
    const TourTime at{t};
    Frame f;
    f.menuLayerOpacity = 1 - at.ramp(4.6, 5.0);
    f.menusOpacity = at.ramp(1.2, 1.6);
    f.menusGrowth = 0.92 + 0.08 * at.ramp(1.2, 1.6);
    f.hoverMore = at.ramp(2.6, 2.8);
    f.submenuOpacity = at.ramp(3.0, 3.3);
    f.hoverAuto = at.ramp(4.0, 4.2);
    f.flash = at.bump(4.3, 0.3);
    // Each leg ends before the next begins, so a leg starts from a pointer at rest. The pointer is
    // drawn outside the menus' scaling, so the last two targets are menu points converted to the
    // canvas: 32 + 0.78 * 96 = 106.88 and 13.64 + 0.78 * 80 = 76.04. A change to kMenuScale or
    // kMenuOffset means working them out again.
    f.pointer = CanvasPoint{210, 112}
                    .towards({44, 70}, at.ramp(0.3, 1.0))
                    .towards({106.88, 76.04}, at.ramp(2.0, 2.6))
                    .towards({184.88, 69.02}, at.ramp(3.5, 4.1));
    f.pointerOpacity = at.ramp(0.1, 0.4) * (1 - at.ramp(4.6, 4.9));
    f.resultOpacity = at.ramp(4.9, 5.4);
    const double x = at.ramp(5.8, 7.4);
    for (std::size_t i = 0; i < f.cells.size(); ++i) {
        const double index = static_cast<double>(i);
        Cell& cell = f.cells[i];
        cell.kind = static_cast<int>(i < 3 ? i : i - 3);
        // The fifth badge runs from 5.4 to 5.8 s, so all of them are in place when x starts the
        // count.
        cell.badge = at.ramp(5.0 + 0.1 * index, 5.4 + 0.1 * index);
        cell.brightness = (1 - x) * kBefore[i];
        cell.value = valueText(x * kAfter[i]);
        // One threshold on x recolours the five values together, while their texts leave "0.0" one
        // by one: 1.3 needs x near 0.04, 0.5 needs 0.1.
        cell.primaryValue = x > 0.02;
    }
    return f;
}

void AutoExposureScene::paint(QPainter& painter, double t) {
    using namespace TourDrawing;
    const Frame f = frame(t);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (f.menuLayerOpacity > 0) {
        Layer menuLayer(painter, f.menuLayerOpacity);
        WidgetMenuStage::widget(painter, t);
        if (f.menusOpacity > 0) {
            Layer menus(painter, f.menusOpacity);
            // Moving before scaling keeps the offset itself unscaled: a point p lands at offset +
            // scale * p.
            painter.translate(kMenuOffset.x, kMenuOffset.y);
            painter.scale(kMenuScale * f.menusGrowth, kMenuScale * f.menusGrowth);
            menu(f.hoverMore).paint(painter, {100, 62});
            Layer sub(painter, f.submenuOpacity);
            submenu(f.hoverAuto, f.flash).paint(painter, {214, 76});
        }
        Layer pointer(painter, f.pointerOpacity);
        MacCursor{f.pointer}.paint(painter);
    }
    if (f.resultOpacity > 0) {
        Layer result(painter, f.resultOpacity);
        const QFont caption = font(9.5, QFont::Medium);
        const QFont value = font(10, QFont::Medium, true);
        const double captionHeight = textHeight(caption);
        const double valueHeight = textHeight(value);
        const double total = captionHeight + 5 + 42 + 4 + valueHeight;
        const double top = TourScene::kHeight / 2 - total / 2;
        drawText(painter, QPointF(144, top + captionHeight / 2), "Exposure", caption, secondary());
        const double cellsTop = top + captionHeight + 5;
        // Five cells of 48 with four gaps of 6 take 264, so left is 12 and the centres are 36, 90,
        // 144, 198 and 252.
        const double left = 144 - (5 * 48 + 4 * 6) / 2.0;
        for (std::size_t i = 0; i < f.cells.size(); ++i) {
            const Cell& cell = f.cells[i];
            const double cx = left + 24 + static_cast<double>(i) * 54;
            LRCell{cell.kind, LRCell::State::selected, cell.badge, 48, 42, cell.brightness}.paint(painter,
                                                                                               {cx, cellsTop + 21});
            drawText(painter, QPointF(cx, cellsTop + 42 + 4 + valueHeight / 2), text(cell.value), value,
                     cell.primaryValue ? primary(0.85) : secondary());
        }
    }
    painter.restore();
}

}  // namespace kestrune
