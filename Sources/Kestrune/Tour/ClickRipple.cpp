#include "Kestrune/Tour/ClickRipple.hpp"

#include "Kestrune/Tour/TourDrawing.hpp"

#include <algorithm>

namespace kestrune {

ClickRipple::Ring ClickRipple::ring(double q) {
    double opacity = q > 0 && q < 1 ? 0.9 * (1 - q) : 0.0;
    return {8 + 36 * q, opacity};
}

std::array<ClickRipple::Ring, 2> ClickRipple::rings() const {
    // A progress outside 0…1 would ask for a ring smaller than its start or past its end.
    double p = std::clamp(progress, 0.0, 1.0);
    return {ring(p), ring(std::max(p - 0.22, 0.0) / 0.78)};
}

void ClickRipple::paint(QPainter& painter, CanvasPoint centre) const {
    using namespace TourDrawing;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Ring& r : rings()) {
        if (r.opacity <= 0) continue;
        QPainterPath circle;
        circle.addEllipse(centredRect({centre.x, centre.y}, r.diameter, r.diameter));
        stroke(painter, circle, accent(r.opacity), 2.2);
    }
    painter.restore();
}

}  // namespace kestrune
