#pragma once

#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Kestrune/Setup/FirstRunNotice.hpp"
#include "Platform/Graphics.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// What the connection page shows, from setup's published state: the status block with the
// guidance, the four numbered steps and the notices. Pure; the page draws it.
struct ConnectionPageModel {
    struct Input {
        std::optional<ConnectionSnapshot> snapshot;
        FirstRunGuidance guidance;
        std::vector<FirstRunNotice> notices;
        std::optional<double> lastChecked;        // wall clock
        std::optional<double> pluginInstalledAt;  // wall clock
    };

    enum class TitleColour { primary, orange, green };
    enum class StepState { done, inProgress, actionNeeded };

    // The look of a step's state.
    struct StepStatus {
        std::string text;
        std::string symbol;
        enum class Colour { green, orange, secondary } colour = Colour::secondary;
        bool operator==(const StepStatus&) const = default;
    };
    static StepStatus stepStatus(StepState state);

    // The badge at the head of the status block.
    struct Badge {
        bool spinner = false;  // a grey ring with a small spinning indicator
        Color fill;
        std::string symbol;
        double symbolSize = 0;
        bool operator==(const Badge&) const = default;
    };
    static Badge statusBadge(FirstRunGuidance::Level level, double size);

    using Progress = FirstRunGuidance::WaitProgress;

    struct Button {
        enum class Kind { perform, openLightroom, showPluginFolder };
        Kind kind = Kind::perform;
        std::string title;
        std::optional<FirstRunAction> action;
        bool enabled = true;
        bool prominent = false;
        bool operator==(const Button&) const = default;
    };

    struct Status {
        FirstRunGuidance::Level level = FirstRunGuidance::Level::idle;
        std::string title;
        TitleColour titleColour = TitleColour::primary;
        std::optional<std::string> detail;
        std::optional<Progress> progress;
        std::vector<Button> buttons;
        std::optional<std::string> lastChecked;
        bool operator==(const Status&) const = default;
    };

    struct Step {
        std::string title;
        StepState state = StepState::actionNeeded;
        std::string rowTitle;
        std::string value;
        std::string explanation;
        std::optional<std::string> note;  // the line under the row
        std::optional<Button> button;
        bool operator==(const Step&) const = default;
    };

    struct Notice {
        std::string title;
        std::string detail;
        Button button;
        bool operator==(const Notice&) const = default;
    };

    Status status;
    bool showsSteps = false;
    std::vector<Step> steps;
    std::vector<Notice> notices;

    bool operator==(const ConnectionPageModel&) const = default;

    // `formatTime` formats a wall-clock time as the time of day alone, in the short style (false)
    // or the standard style with seconds (true); by default in the user's locale and time zone.
    static ConnectionPageModel make(const Input& input,
                                    const std::function<std::string(double, bool withSeconds)>& formatTime = {});
};

}  // namespace kestrune
