#pragma once

#include <string>

namespace kestrune {

// The shortcut editor's toolbar and page frame: the search box's texts and width, the four button
// styles as opacities (of the primary label colour unless said otherwise), the hover surface, and
// the list panel's border and top fade.
struct ShortcutToolbarStyle {
    // The search box.
    static constexpr const char* kSearchPlaceholder = "Search by key or command\u2026";
    static constexpr const char* kCapturePlaceholder = "Press a key combination\u2026";
    static constexpr const char* kSearchTitle = "Find a command or key";
    static constexpr const char* kCaptureToolTip = "Search by pressing a key combination (or press \u2318 + a key while typing here)";
    static constexpr const char* kCaptureLabel = "Search by pressing keys";
    static constexpr const char* kCaptureHint = "Search by pressing a key combination";
    static constexpr const char* kClearSearch = "Clear search";
    static constexpr double kSearchMinimumWidth = 230;
    static constexpr double kSearchIdealWidth = 260;
    static constexpr double kSearchMaximumWidth = 290;
    static constexpr double kSearchHeight = 24;
    static std::string searchPlaceholder(bool capturing) { return capturing ? kCapturePlaceholder : kSearchPlaceholder; }
    // The search box's width in a toolbar row that leaves it `room` points.
    static double searchWidth(double room);
    static double searchBorder(bool focused) { return focused ? 0.26 : 0; }

    enum class Label { white, accent, primary, secondary };

    // The search box's key-capture button: its background is of the accent colour while active.
    struct MiniIcon {
        double background = 0;
        bool accentBackground = false;
        Label label = Label::secondary;
    };
    static MiniIcon miniIcon(bool active, bool pressed, bool hot);

    // Filter, undo, redo and more: a neutral circle of the primary colour and a blue one.
    struct Round {
        Label label = Label::secondary;
        double neutral = 0;
        double blue = 0;
        double opacity = 1;  // 0.4 while disabled
    };
    // A disabled button is neither hot nor pressed.
    static Round round(bool active, bool pressed, bool hot, bool enabled = true);

    // The Configured/All segments: a selected one is raised (control background with a shadow).
    struct Mode {
        Label label = Label::secondary;
        bool raised = false;
        double fill = 0;
    };
    static Mode mode(bool selected, bool pressed, bool hovered);

    static double hoverFill(bool hovering, bool enabled) { return hovering && enabled ? 0.07 : 0; }
    static double toolbarButtonOpacity(bool pressed) { return pressed ? 0.66 : 1; }

    // The list panel.
    static constexpr double kPanelRadius = 10;
    static constexpr double kPanelBorder = 0.1;
    static constexpr double kTopFadeHeight = 10;
    static constexpr double kRevealSeconds = 0.3;  // also under reduce motion
    static double borderWidth(double displayScale) { return displayScale > 0 ? 1 / displayScale : 1; }
};

}  // namespace kestrune
