#pragma once

#include "Kestrune/Tour/TourTime.hpp"

#include <string>

class QPainter;

namespace kestrune {

// A key cap beside (wide) or above (tall) a mouse on a movement track: holding a key while
// moving the mouse. `bare` draws no panel, with white tracks and a dark halo for use over a photo.
struct QuickInputBar {
    enum class Axis { horizontal, vertical, sequence };

    Axis axis = Axis::horizontal;
    double x = 0;      // along the horizontal track, -1…1
    double y = 0;      // up the vertical track, -1…1 (positive is up)
    double blend = 0;  // with `sequence`: 0 horizontal track, 1 vertical track
    double morph = 0;
    double press = 0;
    std::string label;
    double keyWidth = 34;
    double appear = 1;
    bool light = false;
    bool stacked = false;
    bool bare = false;
    double up = 24;

    struct Size {
        double width = 0;
        double height = 0;
    };
    Size size() const { return stacked ? Size{52, 118} : Size{160, 38}; }
    // The opacity of the horizontal track and the weight of the vertical one (track opacity
    // 0.75 × v, mouse shrunk by 0.2 × v), by axis.
    double horizontalOpacity() const;
    double verticalWeight() const;
    // Whether the track lines are black (a light panel) rather than white.
    bool blackInk() const { return light && !bare; }
    double horizontalTrackLength() const { return 140 - keyWidth; }
    // Where the mouse's centre sits, from the centre of the track area (y down).
    CanvasPoint mouseOffset() const;
    double mouseScale() const { return stacked ? 1.0 : 1 - 0.2 * verticalWeight(); }
    // Centres of the key cap and the track area, from the bar's centre.
    CanvasPoint keycapOffset() const;
    CanvasPoint trackAreaOffset() const;

    void paint(QPainter& painter, CanvasPoint centre) const;
};

}  // namespace kestrune
