/*
 * Works out where an editor menu opens, pops it up there, and runs a chosen item's handler on a
 * later turn of the main loop.
 */
#include "Kestrune/ShortcutEditor/ShortcutMenuAnchor.hpp"

#include "Platform/Menus.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {

void ShortcutMenuAction::fire() {
    // The queued call takes its own copy of the handler, so it still runs if this action is
    // destroyed before that turn.
    Platform::current().mainLoop.async([handler = handler_] {
        if (handler) handler();
    });
}

std::optional<Point> ShortcutMenuAnchor::menuLocation(bool trailing, double menuWidth) const {
    auto frame = screenFrame ? screenFrame() : std::nullopt;
    if (!frame) return std::nullopt;
    const double x = trailing ? frame->maxX() - menuWidth : frame->minX();
    // Screen y grows upwards, so the gap is subtracted: a control whose bottom edge is at 100
    // gives a menu top at 96.
    return Point{x, frame->minY() - kGap};
}

bool ShortcutMenuAnchor::popUp(std::shared_ptr<Menu> menu, bool trailing, double menuWidth) const {
    auto location = menuLocation(trailing, menuWidth);
    if (!location) return false;
    Platform::current().menus.popUp(std::move(menu), *location, [] {});
    return true;
}

std::shared_ptr<Menu> ShortcutMoreButton::makeMenu(std::function<void()> reset) {
    auto menu = std::make_shared<Menu>();
    menu->autoenablesItems = false;
    auto action = std::make_shared<ShortcutMenuAction>(std::move(reset));
    MenuItem item;
    item.title = kResetItem;
    // The item holds its action, so the action lives as long as the menu.
    item.perform = [action] { action->fire(); };
    menu->items.push_back(std::move(item));
    return menu;
}

}  // namespace kestrune
