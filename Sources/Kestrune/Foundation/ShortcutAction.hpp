#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kestrune {

// The application's four own key actions. Their text forms are the ids of the matching built-in
// commands; older versions kept each one's key under "shortcut." followed by the text form.
enum class ShortcutAction { widget, uprightAuto, uprightOff, autoExposure };

inline constexpr std::array<ShortcutAction, 4> kAllShortcutActions = {
    ShortcutAction::widget, ShortcutAction::uprightAuto, ShortcutAction::uprightOff, ShortcutAction::autoExposure};

constexpr std::string_view toString(ShortcutAction action) {
    switch (action) {
    case ShortcutAction::widget: return "widget";
    case ShortcutAction::uprightAuto: return "uprightAuto";
    case ShortcutAction::uprightOff: return "uprightOff";
    case ShortcutAction::autoExposure: return "autoExposure";
    }
    return "widget";
}

// The action whose text form equals `text` exactly, otherwise none.
constexpr std::optional<ShortcutAction> shortcutActionFromString(std::string_view text) {
    for (auto action : kAllShortcutActions) {
        if (toString(action) == text) return action;
    }
    return std::nullopt;
}

}  // namespace kestrune
