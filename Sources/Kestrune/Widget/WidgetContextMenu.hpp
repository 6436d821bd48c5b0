#pragma once

#include "Platform/ApplicationHost.hpp"
#include "Platform/Geometry.hpp"

#include <memory>

namespace kestrune {

class LightroomMenuService;
class TrackedEditsService;

// The widget's right-click menu over the command service and the tracked-edits service.
//
// Stand-in until the widget's commands exist: the two items the shell relies on, "Lock widget
// position" (switches "widgetPositionLocked") and "Hide widget" (posts "Kestrune.toggleWidget").
class WidgetContextMenu {
public:
    WidgetContextMenu(LightroomMenuService& service, TrackedEditsService& tracked) : service_(service), tracked_(tracked) {}

    std::shared_ptr<Menu> makeMenu() const;
    // Opens the menu at a location (bottom-left coordinates).
    void show(Point location) const;

private:
    LightroomMenuService& service_;
    TrackedEditsService& tracked_;
};

}  // namespace kestrune
