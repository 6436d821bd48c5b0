/*
 * Picks opacities and column positions for the editor's lines from plain values, with no state
 * kept between calls.
 */
#include "Kestrune/ShortcutEditor/AssignmentRowStyle.hpp"

#include <algorithm>

namespace kestrune {

// The first matching rule wins: a disabled or non-recording keycap stays at 0.032 even when
// focused or hovered.
double AssignmentRowStyle::keycapFill(const Keycap& keycap) {
    if (!keycap.interactive || !keycap.enabled) return 0.032;
    if (keycap.state == ShortcutRecorderAppearance::focused) return 0.13;
    if (keycap.state == ShortcutRecorderAppearance::recording) return 0.09;
    if (keycap.hovering && !keycap.suppressHover) return 0.1;
    return 0.055;
}

// Recording outranks focus here, though the focused fill is the stronger one.
double AssignmentRowStyle::keycapOutline(const Keycap& keycap) {
    if (keycap.state == ShortcutRecorderAppearance::recording) return 0.36;
    if (keycap.state == ShortcutRecorderAppearance::focused) return 0.27;
    if (keycap.recessed) return 0.2;
    return 0;
}

bool AssignmentRowStyle::keycapTopShadow(const Keycap& keycap) {
    return keycap.recessed && keycap.state != ShortcutRecorderAppearance::recording;
}

double AssignmentRowStyle::textFieldFill(const TextField& field) {
    if (!field.enabled) return 0.032;
    if (field.focused) return 0.13;
    if (field.hovering && !field.suppressHover) return 0.1;
    // No text is looked at here; the flag alone drops the fill, and only when the field is neither
    // focused nor showing hover.
    if (field.quietWhenEmpty) return 0;
    return 0.055;
}

// At width 600, lightroom starts at 114, description at 236 with width 254, and controls at 514,
// ending exactly at 600. Below 346 the description is 0 wide and the controls run past the line's
// end.
AssignmentRowStyle::Columns AssignmentRowStyle::columns(double width) {
    Columns c;
    c.key = 0;
    c.lightroom = kKeyColumn + kColumnGap;
    c.description = c.lightroom + kLightroomColumn + kColumnGap;
    // The fixed columns keep their widths however narrow the line; the description takes the rest.
    c.descriptionWidth = std::max(0.0, width - c.description - kColumnGap - kControlsColumn);
    c.controls = c.description + c.descriptionWidth + kColumnGap;
    return c;
}

std::string AssignmentRowStyle::clashToolTip(const std::string& other) {
    return "This key is also used by \u201c" + other + "\u201d. Neither works until one is changed. Click to resolve.";
}

}  // namespace kestrune
