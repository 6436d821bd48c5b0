#pragma once

#include "Platform/NotificationCenter.hpp"

#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// The settings window as the shell drives it.
//
// Stand-in until the settings window exists: it keeps the window's visible state (listed among
// the application's own windows as "Kestrune Settings"), remembers the application to hand the
// focus back to, activates the application and announces "KestruneSettingsShown", and follows
// "Kestrune.selectConnection" by noting that its connection page is selected.
class KestruneSettingsController {
public:
    static constexpr const char* kWindowIdentifier = "Kestrune Settings";

    class Window {
    public:
        bool isVisible() const { return visible_; }
        bool isMiniaturized() const { return miniaturized_; }
        void orderOut();
        void setMiniaturized(bool miniaturized);
        // Read-only views of the state, for tests written against the plain fields.
        const bool& visible = visible_;
        const bool& miniaturized = miniaturized_;

    private:
        friend class KestruneSettingsController;
        void show();
        void sync();
        bool visible_ = false;
        bool miniaturized_ = false;
        int number_ = 0;
    };

    KestruneSettingsController();
    ~KestruneSettingsController();
    KestruneSettingsController(const KestruneSettingsController&) = delete;
    KestruneSettingsController& operator=(const KestruneSettingsController&) = delete;

    void show();
    // The window once it was shown the first time, else null.
    Window* window() { return window_.get(); }
    void restoreWorkflowFocus();
    // The window is up and not miniaturised, and it will hand the focus back to Lightroom.
    bool keepsLightroomWorkflowVisible() const;

    int showCount() const { return showCount_; }
    int focusRestoreCount() const { return focusRestores_; }
    // The bundle identifier of the application the focus goes back to, remembered at `show`.
    std::optional<std::string> returnApplication;
    // The page shown: empty until a page was selected, "connection" after "Kestrune.selectConnection".
    std::string selectedPage;

private:
    std::unique_ptr<Window> window_;
    ObserverHandle selectConnection_;
    int showCount_ = 0;
    int focusRestores_ = 0;
};

// Whether the settings window is on screen.
struct SettingsWindowState {
    // One of the application's windows is the settings window, visible and not miniaturised.
    static bool isVisible();
};

}  // namespace kestrune
