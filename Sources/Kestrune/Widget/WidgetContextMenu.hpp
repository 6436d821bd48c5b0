#pragma once

#include "Platform/ApplicationHost.hpp"
#include "Platform/Geometry.hpp"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace kestrune {

class LightroomMenuService;
class TrackedEditsService;

// The widget's right-click menu as built for one opening: the platform menu (its items enabled
// exactly as set here) and the actions its command items run, each item tagged with its action's
// index.
class WidgetNativeMenu {
public:
    static constexpr const char* kClearToolTip =
        "Clears the current photo's buffer. Photo settings and Lightroom history are preserved.";

    WidgetNativeMenu(LightroomMenuService& service, TrackedEditsService& tracked);

    // Runs the action at `tag`; a tag out of range does nothing.
    void performAction(int tag) const;

    std::shared_ptr<Menu> menu;
    std::shared_ptr<std::vector<std::function<void()>>> actions = std::make_shared<std::vector<std::function<void()>>>();

private:
    MenuItem command(const std::string& title, bool enabled, std::function<void()> action);
};

// Lies over the whole widget and takes only a right-mouse-down inside it, which opens the menu at
// the pointer; every other event reaches the widget's own controls beneath.
class WidgetMenuView final : public QObject {
public:
    enum class Event { leftMouseDown, leftMouseUp, rightMouseDown, rightMouseUp, other };

    explicit WidgetMenuView(QWidget& widget);

    // Builds the menu for each opening; the menu opens only while it is set.
    std::function<std::shared_ptr<WidgetNativeMenu>()> makeMenu;

    // Whether an event at `point` (the view's coordinates) lands on the menu view.
    static bool hits(Event event, Point point, Size bounds);
    // Opens the menu at `location` (global, bottom-left coordinates).
    void rightMouseDown(Point location);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& widget_;
};

// The widget's context menu over the command service and the tracked-edits service, built afresh
// at every right-click from their current state.
class WidgetContextMenu {
public:
    WidgetContextMenu(LightroomMenuService& service, TrackedEditsService& tracked) : service_(service), tracked_(tracked) {}

    std::shared_ptr<WidgetNativeMenu> makeMenu() const;
    // Lays the menu view over `widget` (and its children).
    void install(QWidget& widget);
    WidgetMenuView* view() const { return view_; }

private:
    LightroomMenuService& service_;
    TrackedEditsService& tracked_;
    WidgetMenuView* view_ = nullptr;
};

}  // namespace kestrune
