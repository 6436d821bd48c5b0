#pragma once

#include "Platform/ApplicationHost.hpp"
#include "Platform/Geometry.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace kestrune {

// The target of a menu item of the editor's menus: choosing the item runs the handler on the next
// turn of the main queue, never inside the menu's own handling of the choice.
class ShortcutMenuAction {
public:
    explicit ShortcutMenuAction(std::function<void()> handler) : handler_(std::move(handler)) {}
    void fire();

private:
    std::function<void()> handler_;
};

// Where a control's pop-up menu opens: the control's screen rectangle (origin at the bottom left),
// none while the control is gone or lies in no window.
struct ShortcutMenuAnchor {
    static constexpr double kGap = 4;  // between the control's bottom edge and the menu's top

    std::function<std::optional<Rect>()> screenFrame;

    // Where the menu's top-left corner goes: 4 pt below the control, flush with its leading edge, or
    // with its trailing edge when `trailing` (given the menu's width). None without a frame.
    std::optional<Point> menuLocation(bool trailing = false, double menuWidth = 0) const;
    // Pops the menu up there; false (nothing shown) without a frame.
    bool popUp(std::shared_ptr<Menu> menu, bool trailing = false, double menuWidth = 0) const;
};

// The toolbar's "More actions" menu: its one item resets the keyboard shortcuts on the next turn.
struct ShortcutMoreButton {
    static constexpr const char* kTitle = "More actions";
    static constexpr const char* kResetItem = "Reset Keyboard Shortcuts\u2026";
    static std::shared_ptr<Menu> makeMenu(std::function<void()> reset);
};

}  // namespace kestrune
