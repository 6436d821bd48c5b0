/*
 * Turns a control's state flags into the label colour and opacities to paint it with; each
 * function is pure, holds no state and can be called in any order.
 */
#include "Kestrune/ShortcutEditor/ShortcutToolbarStyle.hpp"

#include <algorithm>

namespace kestrune {

double ShortcutToolbarStyle::searchWidth(double room) {
    return std::clamp(room, kSearchMinimumWidth, kSearchMaximumWidth);
}

ShortcutToolbarStyle::MiniIcon ShortcutToolbarStyle::miniIcon(bool active, bool pressed, bool hot) {
    if (active) return {pressed ? 0.26 : hot ? 0.2 : 0.14, true, Label::accent};
    if (pressed) return {0.16, false, hot ? Label::primary : Label::secondary};
    if (hot) return {0.1, false, Label::primary};
    return {0, false, Label::secondary};
}

ShortcutToolbarStyle::Round ShortcutToolbarStyle::round(bool active, bool pressed, bool hot, bool enabled) {
    // Cleared before any choice below, so a disabled active button gets blue 1.0 at opacity 0.4,
    // whatever else was passed.
    if (!enabled) {
        pressed = false;
        hot = false;
    }
    Round style;
    style.opacity = enabled ? 1 : 0.4;
    if (active) {
        style.label = Label::white;
        style.blue = pressed ? 0.82 : hot ? 0.94 : 1.0;
        return style;
    }
    if (pressed) {
        style.label = hot ? Label::primary : Label::secondary;
        style.neutral = 0.17;
    } else if (hot) {
        style.label = Label::primary;
        style.neutral = 0.13;
    } else {
        style.neutral = 0.05;
    }
    return style;
}

ShortcutToolbarStyle::Mode ShortcutToolbarStyle::mode(bool selected, bool pressed, bool hovered) {
    Mode style;
    style.label = selected || hovered ? Label::primary : Label::secondary;
    style.raised = selected;
    // A selected segment keeps fill 0 even while pressed.
    if (!selected) style.fill = pressed ? 0.12 : hovered ? 0.07 : 0;
    return style;
}

}  // namespace kestrune
