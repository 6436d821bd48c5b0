#pragma once

#include "Platform/SharedInstances.hpp"

namespace kestrune {

class QWidgetPanel;

// The widget's fading while the user edits, as the shell starts it.
// Minimal stand-in until the fade exists: it records that it was started.
class WidgetEditingFadeController {
public:
    static WidgetEditingFadeController& shared() {
        static SharedInstance<WidgetEditingFadeController> instance;
        return instance.get([] { return std::make_shared<WidgetEditingFadeController>(); });
    }
    void start() { started = true; }
    bool started = false;
};

}  // namespace kestrune
