#pragma once

namespace kestrune {

// Whether the settings window is on screen, asked without a reference to its controller. Main
// thread: it reads the application's window list.
struct SettingsWindowState {
    // The user-interface identifier the settings window carries.
    static constexpr const char* identifier = "KestruneSettingsWindow";
    // One of the application's windows carries `identifier`, is visible and is not miniaturised.
    static bool isVisible();
};

}  // namespace kestrune
