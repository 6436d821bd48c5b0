/*
 * Builds the widget's context menu and opens it on a right click anywhere in the widget. An event
 * filter on the widget and its children catches the press, asks for a new menu and pops it up at
 * the click. Item states and check marks are thus read from the services at each opening and stay
 * fixed while that menu is open. Each item finds its action by an index into a list shared with
 * the menu's object.
 */
#include "Kestrune/Widget/WidgetContextMenu.hpp"

#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Kestrune/Sync/SyncExclusionsWindow.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Platform.hpp"

#include <QChildEvent>
#include <QMouseEvent>
#include <QWidget>

namespace kestrune {

MenuItem WidgetNativeMenu::command(const std::string& title, bool enabled, std::function<void()> action) {
    // The tag is the index the action is about to get, so it must be taken before the push. The
    // list may only grow, or tags already given out would point to other actions.
    const int tag = static_cast<int>(actions->size());
    actions->push_back(std::move(action));
    MenuItem item;
    item.title = title;
    item.action = "performAction:";
    item.enabled = enabled;
    // The menu runs the action through the tag; the action list outlives the menu's own object.
    item.perform = [list = actions, tag] {
        if (tag >= 0 && tag < static_cast<int>(list->size())) (*list)[static_cast<std::size_t>(tag)]();
    };
    return item;
}

// The actions hold references to both services, which must therefore outlive the menu and its
// items.
WidgetNativeMenu::WidgetNativeMenu(LightroomMenuService& service, TrackedEditsService& tracked)
    : menu(std::make_shared<Menu>()) {
    menu->autoenablesItems = false;
    auto& items = menu->items;
    auto post = [](const char* name) { return [name] { Platform::current().notifications.post(name); }; };

    items.push_back(command("Recorded edits\u2026", true, [&tracked] { tracked.showRecordedEdits(); }));
    // Copied when the menu is built, so the clear action names the photo the menu was opened for,
    // even if the current photo changes while it is open.
    const std::string owner = tracked.currentPhotoIdentity;
    MenuItem clear = command("Clear recorded edits",
                             tracked.canClearRecordedEdits() && !owner.empty() && !service.isUpdatingAI,
                             [&tracked, owner] { tracked.clearRecordedEdits(owner); });
    clear.toolTip = kClearToolTip;
    items.push_back(std::move(clear));
    items.push_back(MenuItem::separatorItem());
    items.push_back(command("Settings\u2026", true, post(ShellNotifications::kestruneSettings)));
    items.push_back(MenuItem::separatorItem());

    // The check mark the user sees is the value that gets flipped.
    const bool locked = UserDefaults::standard().boolean("widgetPositionLocked");
    MenuItem lock = command("Lock widget position", true, [locked] { UserDefaults::standard().set("widgetPositionLocked", !locked); });
    lock.checked = locked;
    items.push_back(std::move(lock));
    items.push_back(command("Hide widget", true, post(ShellNotifications::kestruneToggleWidget)));
    items.push_back(MenuItem::separatorItem());

    const bool idle = !tracked.busy && !tracked.initiating && !tracked.dispatchPending;
    items.push_back(command("Edit Exclusions\u2026", idle, [&tracked] {
        // Showing the window is handed to the main loop, so the menu's action returns without
        // waiting for it.
        Platform::current().mainLoop.async([&tracked] { tracked.exclusionsWindow().show(); });
    }));
    auto more = std::make_shared<Menu>();
    more->title = "More";
    more->autoenablesItems = false;
    const bool developReady = tracked.developModuleAvailable && !tracked.busy && !service.isUpdatingAI;
    more->items.push_back(command("Auto exposure", developReady,
                                  [&service] { service.perform(LightroomMenuService::Command::autoExposure); }));
    more->items.push_back(command("Update AI settings", developReady, [&service] { service.updateAISettings(); }));
    MenuItem moreItem = MenuItem::submenuItem("More", more);
    moreItem.enabled = true;
    items.push_back(std::move(moreItem));
    items.push_back(MenuItem::separatorItem());
    items.push_back(command("Quit Kestrune", true, [] { Platform::current().application.terminate(); }));
}

// A tag outside the list does nothing, the same rule the items' own closures follow.
void WidgetNativeMenu::performAction(int tag) const {
    if (tag < 0 || tag >= static_cast<int>(actions->size())) return;
    (*actions)[static_cast<std::size_t>(tag)]();
}

WidgetMenuView::WidgetMenuView(QWidget& widget) : QObject(&widget), widget_(widget) {}

// The right and bottom edges lie outside: in a width of 100, x = 99.5 hits and x = 100 does not.
bool WidgetMenuView::hits(Event event, Point point, Size bounds) {
    return event == Event::rightMouseDown && point.x >= 0 && point.y >= 0 && point.x < bounds.width &&
           point.y < bounds.height;
}

// Without a menu factory, or when it returns null, the click opens nothing.
void WidgetMenuView::rightMouseDown(Point location) {
    if (!makeMenu) return;
    auto native = makeMenu();
    if (!native) return;
    // The menu's object lives while the menu is open.
    Platform::current().menus.popUp(native->menu, location, [native] {});
}

// Sees the events of the widget and of each child it is installed on. Returning false lets an
// event go on to its target, so left clicks still reach the controls; true consumes the right
// click that opened the menu.
bool WidgetMenuView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        // Children added later get the filter too, and through it their own new children are
        // noticed in turn.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) child->installEventFilter(this);
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType()) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The press may have arrived at a child with its own origin, so the position is converted from
    // global coordinates to the widget's before the bounds test.
    const QPointF local = widget_.mapFromGlobal(mouse->globalPosition());
    const auto kind = mouse->button() == Qt::RightButton ? Event::rightMouseDown : Event::other;
    if (!hits(kind, Point{local.x(), local.y()}, Size{static_cast<double>(widget_.width()), static_cast<double>(widget_.height())})) {
        return false;
    }
    const QPointF global = mouse->globalPosition();
    rightMouseDown(FloatingPanel::sessionPoint(global.x(), global.y()));
    return true;
}

std::shared_ptr<WidgetNativeMenu> WidgetContextMenu::makeMenu() const {
    return std::make_shared<WidgetNativeMenu>(service_, tracked_);
}

// The filter object is a child of the widget and is deleted with it. Its factory captures this, so
// this object must live as long as the widget can receive clicks.
void WidgetContextMenu::install(QWidget& widget) {
    view_ = new WidgetMenuView(widget);
    view_->makeMenu = [this] { return makeMenu(); };
    widget.installEventFilter(view_);
    // findChildren searches the whole tree below the widget by default, so nested children present
    // now are covered as well.
    for (auto* child : widget.findChildren<QWidget*>()) child->installEventFilter(view_);
}

}  // namespace kestrune
