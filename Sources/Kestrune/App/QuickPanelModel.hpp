#pragma once

#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Kestrune/Setup/PluginStatusText.hpp"
#include "Kestrune/Setup/FirstRunGuidance.hpp"

#include <optional>
#include <string>

namespace kestrune {

// What the widget shows, from the services it observes and its settings: the look of its
// background, the status line under it, the badge at its top-right corner and its fading.
struct QuickPanelModel {
    struct Input {
        std::string status;
        bool statusIsError = false;
        std::optional<ConnectionSnapshot::Issue> issue;  // of setup's snapshot; none without one
        FirstRunGuidance guidance;
        bool positionLocked = false;
        bool darkBackground = true;
        double transparency = 0.04;  // "widgetTransparency" as stored
        bool faded = false;
        double fadeTransparency = 0;  // the fade configuration's transparency
        bool reduceMotion = false;
    };

    struct StatusLine {
        std::string text;
        bool error = false;  // red; otherwise the secondary label colour
        bool operator==(const StatusLine&) const = default;
    };

    struct Badge {
        enum class Kind { pluginStarting, pluginNotResponding, guidance };
        Kind kind = Kind::guidance;
        std::string symbol;
        double symbolPointSize = 0;
        double diameter = 0;  // the circle, also the click area
        double inset = 0;     // from the top and from the trailing edge
        std::string toolTip;
        std::optional<PluginWidgetState> pluginState;  // what the click opens, for the plug-in badges
        bool operator==(const Badge&) const = default;
    };

    static constexpr double kWidth = 66;
    static constexpr double kHeight = 56;
    static constexpr double kCornerRadius = 13;
    static constexpr double kInset = 6;
    static constexpr double kSpacing = 3;
    static constexpr double kHandleWidth = 10;
    static constexpr double kHandleHeight = 42;
    static constexpr double kStatusFontSize = 8;
    static constexpr double kStatusOffset = 13;
    static constexpr double kBorderOpacity = 0.14;

    bool darkScheme = true;
    double backgroundWhite = 0.12;
    double backgroundOpacity = 0.96;
    bool handleLocked = false;
    std::optional<StatusLine> statusLine;
    std::optional<Badge> badge;
    double groupOpacity = 1;
    // How long a change of the group opacity animates: fading, coming back; 0 with reduce motion.
    double fadeOutDuration = 0.15;
    double fadeInDuration = 0.08;

    bool operator==(const QuickPanelModel&) const = default;

    static QuickPanelModel make(const Input& input);
    // "widgetTransparency" as used: not finite counts as 0.04, clamped to 0 … 0.7.
    static double clampedTransparency(double stored);
};

}  // namespace kestrune
