/*
 * Maps setup's flow and guidance to the texts, panel and symbol that the window shows. The
 * functions keep no state: the view passes in the flow, the install time and a time formatter, and
 * compares status keys to decide when a new guidance may appear.
 */
#include "Kestrune/Setup/SetupWindowModel.hpp"

namespace kestrune {

SetupWindowModel::StatusKey SetupWindowModel::StatusKey::of(const FirstRunGuidance& guidance) {
    // Guidances that differ only in their wait counters give equal keys, so a ticking counter is
    // no change of status.
    return StatusKey{guidance.level, guidance.title, guidance.detail, guidance.primary, guidance.secondary};
}

std::string SetupWindowModel::stepTitle(SetupStep step) {
    switch (step) {
    case SetupStep::plugin: return "Kestrune in Lightroom";
    case SetupStep::accessibility: return "Accessibility";
    case SetupStep::lightroom: return "Open Lightroom";
    }
    return {};
}

std::optional<std::string> SetupWindowModel::detail(SetupStep step, SetupFlow::State state,
                                                    const std::optional<double>& pluginInstalledAt,
                                                    const std::function<std::string(double)>& timeOfDay) {
    if (state != SetupFlow::State::done) return std::nullopt;
    switch (step) {
    case SetupStep::plugin:
        // The step can be done without a known install time; its line is then left out.
        if (!pluginInstalledAt) return std::nullopt;
        // The time of day as plain text in place of the format's "%@".
        return "Installed " + timeOfDay(*pluginInstalledAt);
    case SetupStep::accessibility: return std::string("Allowed");
    case SetupStep::lightroom: return std::string("Connected and working");
    }
    return std::nullopt;
}

SetupWindowModel::Panel SetupWindowModel::panel(const SetupFlow& flow, const FirstRunGuidance& liveGuidance) {
    // No current step means that every step is done.
    if (!flow.current) return Panel::complete;
    switch (*flow.current) {
    case SetupStep::plugin: return Panel::plugin;
    case SetupStep::accessibility:
        // The refusal is recognised by the guidance's title, so the title must stay the same
        // constant that SetupFlow::make() compares with.
        return liveGuidance.title == FirstRunGuidance::kPermissionRefused ? Panel::accessibilityRefused
                                                                         : Panel::accessibility;
    case SetupStep::lightroom: return Panel::lightroom;
    }
    return Panel::complete;
}

std::string SetupWindowModel::guidanceSymbol(Panel panel) {
    return panel == Panel::lightroom ? "arrow.up.forward.app.fill" : "puzzlepiece.extension.fill";
}

}  // namespace kestrune
