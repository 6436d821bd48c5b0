#pragma once

#include <cstdint>

namespace kestrune {

// What the widget's copy button draws, derived by the tracked-edits service from its own state,
// the plug-in's visual selection and Lightroom's Develop presentation.
struct WidgetVisualState {
    std::int64_t selected = 0;     // photos selected, as the widget shows it
    std::int64_t count = 0;        // recorded parameters to show
    bool autoSyncActive = false;   // Lightroom's Auto Sync counts as on
    bool allSettingsMode = false;  // the button copies all settings
    bool copyEnabled = false;      // a copy may start now

    bool operator==(const WidgetVisualState&) const = default;
};

}  // namespace kestrune
