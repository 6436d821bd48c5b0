#pragma once

#include "Platform/UserDefaults.hpp"

namespace kestrune {

// Which copy the widget's main button starts: the recorded edits ("widgetPrimaryRecorded" true or
// absent) or all settings (false).
struct WidgetPrimaryActionPreference {
    static constexpr const char* kKey = "widgetPrimaryRecorded";

    static bool recorded(const UserDefaults& defaults) {
        return defaults.contains(kKey) ? defaults.boolean(kKey) : true;
    }
};

}  // namespace kestrune
