#pragma once

namespace kestrune {

// Application-wide notification names. All are posted on the process's default notification
// centre, on the main thread, with no object unless said otherwise.
struct ShellNotifications {
    // A notice that carries a value (a text or a Boolean) carries it in its user info under this
    // key, as a std::string or a bool.
    static constexpr const char* objectKey = "object";
    // Posted by the settings window on every show.
    static constexpr const char* kestruneSettingsShown = "KestruneSettingsShown";
    // Opens the settings' Quick Edit page; the value is a correction id (text) or a Boolean
    // (true: white balance).
    static constexpr const char* kestruneSelectCorrection = "KestruneSelectCorrection";
    // Shows the settings window (observed by the application delegate).
    static constexpr const char* kestruneSettings = "Kestrune.showSettings";
    // Orders the settings window out without closing it.
    static constexpr const char* kestruneStepAside = "Kestrune.stepAside";
    // Ends setup and brings Lightroom to the front.
    static constexpr const char* kestruneFinishSetup = "Kestrune.finishSetup";
    // Flips "widgetHidden" and re-evaluates the widget's visibility.
    static constexpr const char* kestruneToggleWidget = "Kestrune.toggleWidget";
    // Opens the settings window on its connection page (observed by the settings window).
    static constexpr const char* kestruneSelectConnection = "Kestrune.selectConnection";
    // The shortcut editor page was left or its window closed.
    static constexpr const char* shortcutsPanelDidClose = "Kestrune.shortcutsPanelDidClose";
    // A key was taken from another assignment, or that assignment moved to another key.
    static constexpr const char* didReplaceShortcut = "Kestrune.didReplaceShortcut";
};

}  // namespace kestrune
