#pragma once

namespace kestrune {

// True only while the user drags one of the application's floating panels by its drag handle:
// the widget's position save and visibility rule pause, and the shared event tap lets every event
// pass untouched. Process-wide; false whenever a platform is installed. Main thread.
struct WidgetDragSession {
    static bool active();
    static void setActive(bool active);
};

}  // namespace kestrune
