#pragma once

#include "Kestrune/Tour/LRPanelMock.hpp"
#include "Kestrune/Tour/TourTime.hpp"
#include "Kestrune/Tour/TourWidget.hpp"

#include <array>
#include <optional>
#include <string>

class QPainter;

namespace kestrune {

// Copying edits to the other selected photos. With the widget (`changed`, `all`) the pointer
// presses it, the copied settings light up and the two targets get their badges; in `one` the
// pointer clicks the name of one slider row and only that setting goes to the targets. 7.4 s.
struct CopyScene {
    enum class Mode { changed, all, one };
    static constexpr double kDuration = 7.4;
    static constexpr std::array<const char*, 5> kChips{"Exposure", "Contrast", "Temp", "Tint", "Sharpen"};

    Mode mode = Mode::changed;

    struct Frame {
        CanvasPoint pointer;
        double pointerOpacity = 0;
        double second = 0;  // badges of the two target thumbnails
        double third = 0;
        std::optional<TourWidget> widget;  // modes changed and all
        std::array<double, 5> chips{};     // lit levels (modes changed and all)
        std::optional<LRPanelMock> panel;  // mode one
    };
    // The moment the copy happens: 2.9 s (changed), 3.6 s (all), 1.8 s (one).
    double copyMoment() const;
    Frame frame(double t) const;
    void paint(QPainter& painter, double t) const;
};

}  // namespace kestrune
