/*
 * Draws the right-click story from time alone: frame() computes the opacities and the pointer, and
 * paint() lays the menu and then the panel over the widget, with the pointer on top. The menu and
 * panel share one offset and scale, while the pointer is placed in canvas coordinates.
 */
#include "Kestrune/Tour/MenuExclusionsScene.hpp"

#include "Kestrune/Tour/MacCursor.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"

namespace kestrune {

WidgetMenuKit::Panel MenuExclusionsScene::menu(double hover, double flash) {
    using K = WidgetMenuKit;
    return K::panel(116, {K::row("Recorded edits…"), K::row("Settings…"), K::hairline(),
                          K::row("Edit Exclusions…", std::nullopt, hover, flash), K::row("More", std::nullopt, 0, 0, true)});
}

WidgetMenuKit::Panel MenuExclusionsScene::exclusions() {
    using K = WidgetMenuKit;
    return K::panel(158, {K::row("Sync Exclusions"), K::hairline(), K::row("Exposure", 1.0), K::row("Temperature", 1.0),
                          K::row("Tint", 0.0)});
}

MenuExclusionsScene::Frame MenuExclusionsScene::frame(double t) {
    const TourTime at{t};
    Frame f;
    f.menuLayerOpacity = at.ramp(1.2, 1.6);
    // The menu fades out over the same interval in which the panel fades in, and the pointer
    // leaves with the menu.
    f.menuOpacity = 1 - at.ramp(3.3, 3.55);
    f.panelOpacity = at.ramp(3.3, 3.55);
    f.hover = at.ramp(2.6, 2.8);
    f.flash = at.bump(3.3, 0.3);
    // The last stop is a point of the scaled menu layer: (100.04 - 47) / 0.78 = 68 and (62.78 -
    // 13.64) / 0.78 = 63. A change to kMenuOffset or kMenuScale needs a new target here.
    f.pointer = CanvasPoint{210, 112}.towards({44, 70}, at.ramp(0.3, 1.0)).towards({100.04, 62.78}, at.ramp(2.0, 2.6));
    f.pointerOpacity = at.ramp(0.1, 0.4) * (1 - at.ramp(3.3, 3.55));
    return f;
}

void MenuExclusionsScene::paint(QPainter& painter, double t) {
    using namespace TourDrawing;
    const Frame f = frame(t);
    painter.save();
    WidgetMenuStage::widget(painter, t);
    if (f.menuLayerOpacity > 0) {
        Layer layer(painter, f.menuLayerOpacity);
        painter.translate(kMenuOffset.x, kMenuOffset.y);
        painter.scale(kMenuScale, kMenuScale);
        {
            Layer menuLayer(painter, f.menuOpacity);
            if (painter.opacity() > 0) menu(f.hover, f.flash).paint(painter, {65, 62});
        }
        // Opened after the menu's own layer has closed, so the menu's fading opacity does not dim
        // the panel.
        Layer panel(painter, f.panelOpacity);
        if (painter.opacity() > 0) exclusions().paint(painter, {165, 68});
    }
    {
        Layer pointer(painter, f.pointerOpacity);
        if (painter.opacity() > 0) MacCursor{f.pointer}.paint(painter);
    }
    painter.restore();
}

}  // namespace kestrune
