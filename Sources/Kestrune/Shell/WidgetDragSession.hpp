#pragma once

#include "Platform/SharedInstances.hpp"

#include <memory>

namespace kestrune {

// Whether the user is dragging the widget by its drag handle; false with each new platform.
// Main thread only.
// Stand-in until the widget panel is built: nothing sets it but tests.
class WidgetDragSession {
public:
    static bool active() { return state().active_; }
    static void setActive(bool active) { state().active_ = active; }

private:
    static WidgetDragSession& state() {
        static SharedInstance<WidgetDragSession> instance;
        return instance.get([] { return std::make_shared<WidgetDragSession>(); });
    }
    bool active_ = false;
};

}  // namespace kestrune
