#include "Kestrune/Widget/WidgetContextMenu.hpp"

#include "Kestrune/Shell/ShellNotifications.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {

std::shared_ptr<Menu> WidgetContextMenu::makeMenu() const {
    auto menu = std::make_shared<Menu>();
    bool locked = UserDefaults::standard().boolean("widgetPositionLocked");
    MenuItem lock;
    lock.title = "Lock widget position";
    lock.checked = locked;
    lock.perform = [] {
        auto& defaults = UserDefaults::standard();
        defaults.set("widgetPositionLocked", !defaults.boolean("widgetPositionLocked"));
    };
    MenuItem hide;
    hide.title = "Hide widget";
    hide.perform = [] { Platform::current().notifications.post(ShellNotifications::kestruneToggleWidget); };
    menu->items = {lock, hide};
    return menu;
}

void WidgetContextMenu::show(Point location) const { Platform::current().menus.popUp(makeMenu(), location, nullptr); }

}  // namespace kestrune
