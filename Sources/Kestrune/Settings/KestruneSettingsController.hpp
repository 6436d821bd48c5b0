#pragma once

#include <memory>

namespace kestrune {

// The settings window as the shell drives it.
//
// Minimal stand-in until the settings window exists: it keeps the window's visible state,
// activates the application and announces "KestruneSettingsShown", which is all the shell
// relies on.
class KestruneSettingsController {
public:
    struct Window {
        bool visible = false;
        bool miniaturized = false;
        void orderOut() { visible = false; }
    };

    void show();
    // The window once it was shown the first time, else null.
    Window* window() { return window_.get(); }
    void restoreWorkflowFocus();
    bool keepsLightroomWorkflowVisible() const;

    int showCount() const { return showCount_; }
    int focusRestoreCount() const { return focusRestores_; }

private:
    std::unique_ptr<Window> window_;
    int showCount_ = 0;
    int focusRestores_ = 0;
};

}  // namespace kestrune
