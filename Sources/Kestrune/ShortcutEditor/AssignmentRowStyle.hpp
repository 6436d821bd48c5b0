#pragma once

#include "Kestrune/Recorder/ShortcutRecorder.hpp"

#include <string>

namespace kestrune {

// The measures and fills of the shortcut editor's assignment lines: four columns (key, Lightroom,
// description, controls), the keycaps that show and record keys, and the rounded fill behind text
// fields. Fills and outlines are opacities of the primary label colour.
struct AssignmentRowStyle {
    static constexpr double kKeyColumn = 90;
    static constexpr double kLightroomColumn = 98;
    static constexpr double kControlsColumn = 86;
    static constexpr double kColumnGap = 24;
    static constexpr double kMinimumHeight = 32;
    static constexpr double kFontSize = 13;
    static constexpr double kKeycapWidth = 84;
    static constexpr double kKeycapHeight = 22;
    static constexpr double kCornerRadius = 5;
    static constexpr double kClearPadding = 13;  // room inside a keycap for its clear button
    static constexpr double kSwitchWidth = 30;
    static constexpr double kSwitchHeight = 24;
    static constexpr double kTrashSide = 24;
    static constexpr double kAnimation = 0.14;  // the standard ease-out, none under reduce motion

    // How a keycap stands: whether it records keys and is enabled, what its recorder reports, and
    // the pointer.
    struct Keycap {
        bool enabled = true;
        bool interactive = true;
        ShortcutRecorderAppearance state = ShortcutRecorderAppearance::idle;
        bool hovering = false;
        bool suppressHover = false;  // the pointer is over the clear button inside
        bool recessed = false;
    };
    static double keycapFill(const Keycap& keycap);
    // 0 draws no outline.
    static double keycapOutline(const Keycap& keycap);
    // The soft shadow inside the top edge of a recessed keycap, gone while it records.
    static bool keycapTopShadow(const Keycap& keycap);

    struct TextField {
        bool enabled = true;
        bool focused = false;
        bool hovering = false;
        bool suppressHover = false;
        bool quietWhenEmpty = false;
    };
    static double textFieldFill(const TextField& field);

    // The x of each column's leading edge in a line `width` wide, and the description's width.
    struct Columns {
        double key = 0;
        double lightroom = 0;
        double description = 0;
        double descriptionWidth = 0;
        double controls = 0;
    };
    static Columns columns(double width);

    // The tint behind a selectable row: the selected row, else the newest recent change.
    static double rowTint(bool selected, bool recent) { return selected ? 0.06 : recent ? 0.04 : 0; }
    // The show-more row's fill.
    static double showMoreFill(bool pressed, bool hovering) { return pressed ? 0.14 : hovering ? 0.09 : 0.05; }
    // The clash badge's tool tip and accessibility hint for the other owner of the key.
    static std::string clashToolTip(const std::string& other);
    static std::string clashAccessibilityHint(const std::string& other) { return "Also used by " + other; }
    static constexpr const char* kClashAccessibilityLabel = "Key conflict";
};

}  // namespace kestrune
