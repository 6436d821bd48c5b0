#pragma once

#include "Kestrune/Tour/TourTime.hpp"

#include <optional>
#include <string>
#include <vector>

class QPainter;
class QPainterPath;
class QRectF;

namespace kestrune {

// The pin-shaped slider knob of the panel mock-up: a round bottom the full width of its frame with
// a point at the top centre.
struct LRKnob {
    static QPainterPath path(const QRectF& rect);
};

// A Lightroom Develop panel with slider rows: name, track with knob, value. The marked row's name
// lights up with hover and a click flash.
struct LRPanelMock {
    struct Row {
        std::string name;
        double knob = 0.5;  // along the track; not clamped
        std::string value;
    };
    enum class Track { plain, temperature, tint };

    std::vector<Row> rows;
    std::optional<int> marked;
    double hover = 0;
    double flash = 0;
    double width = 172;

    static constexpr double kRowHeight = 18;
    static constexpr double kTrackLength = 58;
    double height() const { return static_cast<double>(rows.size()) * kRowHeight + 10; }
    // The white opacity behind row `index`'s name.
    double highlight(std::size_t index) const;
    // Only the exact names "Temp" and "Tint" get colour tracks.
    static Track track(const std::string& name);
    // The knob's point and the name's highlight, from the panel's top-left corner.
    CanvasPoint knobTip(std::size_t index) const;
    CanvasPoint nameLeading(std::size_t index) const;

    void paint(QPainter& painter, CanvasPoint centre) const;
};

}  // namespace kestrune
