#pragma once

#include "CorrectionFeature/NativeDevelopPresentationSample.hpp"
#include "Kestrune/Widget/WidgetVisualState.hpp"

#include <optional>
#include <string>

namespace kestrune {

// Holds a change of the widget's mode (one photo, several photos with Auto Sync, all settings)
// back until Lightroom has been seen presenting an editable Develop photo after the change, so
// that the widget does not change its look ahead of Lightroom. A plain value of the tracked-edits
// service; main thread.
struct WidgetVisualPresentationGate {
    // A sample counts as fresh for this long after it was observed.
    static constexpr double kFreshness = 0.4;

    struct Mode {
        std::string owner;
        bool single = false;    // exactly one photo selected
        bool autoSync = false;  // several photos with Auto Sync on
        bool all = false;       // all-settings mode
        bool operator==(const Mode&) const = default;
    };

    std::optional<WidgetVisualState> shown;
    std::optional<Mode> shownMode;
    std::string generation;
    bool supported = false;
    std::optional<Mode> pendingMode;
    std::optional<double> pendingAt;
    bool holding = false;

    static Mode mode(const WidgetVisualState& state, const std::string& owner);

    // The state to show for the incoming `state`; `now` and the sample's time are system uptime.
    WidgetVisualState project(const WidgetVisualState& state, const std::string& owner, const std::string& generation,
                              const std::optional<NativeDevelopPresentationSample>& sample, bool bypass, double now);

private:
    void dropPending() {
        pendingMode.reset();
        pendingAt.reset();
    }
    WidgetVisualState pass(const WidgetVisualState& state, const Mode& incoming) {
        shown = state;
        shownMode = incoming;
        return state;
    }
};

}  // namespace kestrune
