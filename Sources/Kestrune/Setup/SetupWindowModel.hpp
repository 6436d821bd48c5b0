#pragma once

#include "Kestrune/Setup/FirstRunGuidance.hpp"
#include "Kestrune/Setup/SetupFlow.hpp"

#include <functional>
#include <optional>
#include <string>

namespace kestrune {

// What the setup window shows, apart from drawing: step titles and details, the panel of the open
// step, the wait line and the part of a guidance that counts as its status. Pure.
struct SetupWindowModel {
    // The part of a guidance whose change the window paces; the wait counters are not part of it.
    struct StatusKey {
        FirstRunGuidance::Level level = FirstRunGuidance::Level::idle;
        std::string title;
        std::string detail;
        std::optional<FirstRunAction> primary;
        std::optional<FirstRunAction> secondary;
        bool operator==(const StatusKey&) const = default;

        static StatusKey of(const FirstRunGuidance& guidance);
    };

    // The panel of the detail area.
    enum class Panel { plugin, accessibility, accessibilityRefused, lightroom, complete };

    // "Waiting… n of m s" under a bar of `value` of `total`.
    using WaitLine = FirstRunGuidance::WaitProgress;

    static std::string stepTitle(SetupStep step);
    // The line under a step's title: none unless the step is done.
    static std::optional<std::string> detail(SetupStep step, SetupFlow::State state,
                                             const std::optional<double>& pluginInstalledAt,
                                             const std::function<std::string(double)>& timeOfDay);
    // The panel for the flow's open step; the live guidance tells the refused permission apart.
    static Panel panel(const SetupFlow& flow, const FirstRunGuidance& liveGuidance);
    // The step's symbol on the guidance panel.
    static std::string guidanceSymbol(Panel panel);
    // Only with both counters.
    static std::optional<WaitLine> waitLine(const FirstRunGuidance& guidance) { return guidance.waitProgress(); }

    static constexpr double kSidebarWidth = 236;
    static constexpr double kCompletionWait = 8.0;
};

}  // namespace kestrune
