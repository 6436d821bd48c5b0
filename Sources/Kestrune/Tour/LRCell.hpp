#pragma once

#include "Kestrune/Tour/TourTime.hpp"

class QPainter;

namespace kestrune {

// A filmstrip cell holding a small sample photo, with an edit badge in its lower right corner.
struct LRCell {
    enum class State { selected, active };

    int kind = 0;
    State state = State::selected;
    double badge = 0;  // 0 hidden, 1 full size
    double width = 38;
    double height = 32;
    double brightness = 0;

    double cellGrey() const { return state == State::active ? 0.93 : 0.64; }
    double badgeScale() const { return 0.3 + 0.7 * badge; }

    void paint(QPainter& painter, CanvasPoint centre) const;
};

}  // namespace kestrune
