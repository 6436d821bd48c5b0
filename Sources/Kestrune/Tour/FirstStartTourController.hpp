#pragma once

#include "Kestrune/Tour/FirstStartTour.hpp"
#include "Platform/Geometry.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace kestrune {

// The first-start tour's controller, as the shell starts it and the status menu's "Show tips"
// restarts the tour.
//
// Stand-in until the tour is built: records its start and every presentation.
class FirstStartTourController {
public:
    static FirstStartTourController& shared();

    struct Environment {
        // The widget panel's frame (bottom-left coordinates) while it is visible, else none.
        std::function<std::optional<Rect>()> widgetFrame;
        // Whether Lightroom's Develop module is open.
        std::function<bool()> developOpen = [] { return false; };
    };
    Environment environment;
    std::optional<FirstStartTour> tour;

    void start() { started_ = true; }
    // Shows the current card at a widget frame when the tour runs (the tour controller decides).
    void present(std::optional<Rect> widget) { presentations_.push_back(widget); }

    bool isStarted() const { return started_; }
    const std::vector<std::optional<Rect>>& presentations() const { return presentations_; }

private:
    bool started_ = false;
    std::vector<std::optional<Rect>> presentations_;
};

}  // namespace kestrune
