/*
 * Sorts the input events that arrive during a hold into motion, navigation, pass-through and
 * exits, without keeping any state. The key tests share one modifier check, so a navigation key
 * pressed with a modifier ends the hold.
 */
#include "CorrectionCore/ScrubInputPolicy.hpp"

#include <algorithm>

namespace kestrune {

bool ScrubInputPolicy::isNavigationKey(std::int64_t key) {
    // Out-of-range codes land on 0 or 65535, neither of which is a navigation key: 70000 becomes
    // 65535.
    key = std::clamp<std::int64_t>(key, 0, 65535);
    return std::find(navigationKeys.begin(), navigationKeys.end(), key) != navigationKeys.end();
}

bool ScrubInputPolicy::isNavigation(std::int64_t key, std::uint64_t flags) {
    return isNavigationKey(key) && !hasShortcutModifier(flags);
}

ScrubInputPolicy::DuringModeAction ScrubInputPolicy::duringMode(std::uint32_t type, std::int64_t key, std::uint64_t flags) {
    switch (type) {
        case 1:
        case 3:
        case 25:
            return DuringModeAction::exitAndConsumeClick;
        case 5:
            return DuringModeAction::motion;
        case 10:
            return isNavigation(key, flags) ? DuringModeAction::navigation : DuringModeAction::exitAndPass;
        case 11:
            // The key-up of a navigation key passes without counting as a second navigation.
            return isNavigation(key, flags) ? DuringModeAction::pass : DuringModeAction::exitAndPass;
        case 12:
            return std::clamp<std::int64_t>(key, 0, 65535) == kFunctionKey && !hasShortcutModifier(flags)
                       ? DuringModeAction::pass
                       : DuringModeAction::exitAndPass;
        default:
            return DuringModeAction::exitAndPass;
    }
}

bool ScrubInputPolicy::incompatibleContext(const std::optional<ScrubStatus>& status) {
    // An absent record does not count as incompatible.
    return status && status->inputMode == "blocked";
}

}  // namespace kestrune
