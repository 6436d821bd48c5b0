#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "Platform/Panels.hpp"

#include <memory>

namespace kestrune {

struct WidgetEditingFadeConfiguration {
    bool enabled = false;
    double delay = 0;          // seconds
    double transparency = 0;   // the widget is drawn at 1 - transparency while faded
    bool operator==(const WidgetEditingFadeConfiguration&) const = default;
};

// The widget's fading while the user edits, as the shell starts it, the visibility rule
// refreshes it and the widget draws it.
//
// Stand-in until the fade exists: `faded` and `configuration` are set by whoever drives it;
// it records its start, its refreshes and the panel attached to it.
class WidgetEditingFadeController : public ObservableObject {
public:
    static WidgetEditingFadeController& shared();

    PublishedIfChanged<bool> faded{*this, false};
    PublishedIfChanged<WidgetEditingFadeConfiguration> configuration{*this, WidgetEditingFadeConfiguration{}};

    void start() { started = true; }
    void refresh() { ++refreshCount; }
    void attachShadow(const std::shared_ptr<Panel>& panel) { attached = panel; }

    bool started = false;
    int refreshCount = 0;
    std::weak_ptr<Panel> attached;
};

}  // namespace kestrune
