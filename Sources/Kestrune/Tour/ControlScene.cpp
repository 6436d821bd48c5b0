/*
 * Shows one shared change applied to three photos that start from different values. frame()
 * derives a single delta from the time and adds it to each start(), and paint() draws the photos,
 * their badges and then the key and mouse bar on top. The only input besides the time is the list
 * of starting values, which neither method changes.
 */
#include "Kestrune/Tour/ControlScene.hpp"

#include "Kestrune/Tour/SamplePhoto.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"
#include "Kestrune/Tour/TourScene.hpp"

#include <algorithm>

namespace kestrune {

double ControlScene::start(std::size_t index) const {
    // The tour passes three positive values; anything shorter or below 0 starts from 0.
    return index < before.size() ? std::max(before[index], 0.0) : 0.0;
}

ControlScene::Frame ControlScene::frame(double t) const {
    const TourTime at{t};
    Frame f;
    f.delta = 0.5 * at.ramp(1.6, 3.6);
    const double pop = at.ramp(1.3, 1.7);
    for (std::size_t i = 0; i < f.cells.size(); ++i) {
        // The plus sign is literal text in the format, which works because start() is never below
        // 0 and delta only adds to it. With the default values the badges end at +0.8, +1.3 and
        // +1.9, while each photo brightens by the same 0.28 * 0.5 = 0.14.
        f.cells[i] = {0.28 * f.delta, formatNumber("+%.1f", start(i) + f.delta), pop, 0.85 + 0.15 * pop};
    }
    f.bar.axis = QuickInputBar::Axis::horizontal;
    f.bar.stacked = false;
    // This is the same ramp as delta's, so the bar's movement and the rising badges stay in step;
    // change both together.
    f.bar.x = at.ramp(1.6, 3.6);
    f.bar.y = 0;
    f.bar.blend = 0;
    f.bar.morph = at.ramp(0.5, 0.9);
    f.bar.press = at.ramp(1.0, 1.3);
    f.bar.label = "⌃";
    f.bar.keyWidth = 30;
    f.bar.appear = at.ramp(0.2, 0.5);
    f.bar.light = false;
    f.bar.bare = true;
    f.bar.up = 24;
    return f;
}

void ControlScene::paint(QPainter& painter, double t) const {
    using namespace TourDrawing;
    const Frame f = frame(t);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont badge = font(11, QFont::DemiBold, true);
    for (std::size_t i = 0; i < f.cells.size(); ++i) {
        const Cell& cell = f.cells[i];
        // Photos 84 wide at steps of 94 leave gaps of 10, with centres at 50, 144 and 238.
        const QPointF centre(8 + 42 + 94.0 * static_cast<double>(i), 62);
        {
            // The clip is limited to this save and restore, so the rounded corners cut the photo
            // but not the badge drawn after it.
            painter.save();
            painter.setClipPath(rounded(centredRect(centre, 84, 108), 8), Qt::IntersectClip);
            SamplePhoto photo;
            photo.kind = static_cast<int>(i);
            photo.width = 84;
            photo.height = 108;
            photo.brightness = cell.brightness;
            photo.paint(painter, {centre.x(), centre.y()});
            painter.restore();
        }
        if (cell.badgeOpacity > 0) {
            Layer layer(painter, cell.badgeOpacity);
            const QPointF at = centre - QPointF(0, 4);
            scaleAbout(painter, at, cell.badgeScale, cell.badgeScale);
            const QString label = text(cell.badge);
            fill(painter, capsule(centredRect(at, textWidth(badge, label) + 16, 20)), black(0.4));
            drawText(painter, at, label, badge, Qt::white);
        }
    }
    f.bar.paint(painter, {144, 98});
    painter.restore();
}

}  // namespace kestrune
