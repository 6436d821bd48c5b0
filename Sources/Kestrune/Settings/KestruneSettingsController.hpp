#pragma once

#include "Kestrune/Settings/KestruneSettingsWindow.hpp"
#include "Kestrune/Foundation/SettingsWindowState.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/Workspace.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace kestrune {
class KestruneSettingsView;
}

namespace kestrune {

// The one settings window and the focus around it: the window is built at the first `show`
// and kept for the process; the controller remembers whether the user came from Lightroom and
// hands activation back to it when the window closes, is miniaturised or is hidden at the end of
// setup; while the window stands in front of Lightroom's workflow the widget stays visible; every
// focus decision goes to a small trace file in the temporary folder. Main thread.
class KestruneSettingsController {
public:
    static constexpr const char* kTraceFileName = "Kestrune-settings-focus.log";
    // A trace of more than this many bytes starts afresh.
    static constexpr std::uintmax_t kTraceRestartAbove = 64000;
    static constexpr double kHandoffResultDelay = 0.3;

    // `makeContent` builds the window's pages and `makeBand` its tab strip, once, at the first
    // `show` (none: the settings view and the tab strip over SettingsTabsModel).
    KestruneSettingsController(std::function<QWidget*()> makeContent = {}, std::function<QWidget*()> makeBand = {});
    ~KestruneSettingsController();
    KestruneSettingsController(const KestruneSettingsController&) = delete;
    KestruneSettingsController& operator=(const KestruneSettingsController&) = delete;

    // Builds the window on first use, brings it to the front, activates this application and
    // posts "KestruneSettingsShown".
    void show();
    // The end of setup: the shortcut editor's page is left, the window ordered out (not closed),
    // the setup page reported hidden, and activation handed back.
    void hide();
    void restoreWorkflowFocus();
    // The window is up, not miniaturised, and will hand activation back to Lightroom.
    bool keepsLightroomWorkflowVisible() const;

    // The window once it was shown the first time, else null.
    KestruneSettingsWindow* window() { return window_.get(); }
    // The settings view in the window, once built (none when another content was given).
    KestruneSettingsView* view() const;
    // Lightroom while it is where activation goes back to; else none.
    RunningApplicationPtr returnApplication;
    RunningApplicationPtr lastExternalApplication() const { return lastExternal_; }
    // How many times `show` ran.
    int showCount() const { return showCount_; }

    // The window's notices.
    void windowWillClose();
    void windowDidMiniaturize();

    // Lightroom, when its window is the topmost sizeable window of another application.
    static RunningApplicationPtr lightroomOnTop();
    static std::filesystem::path traceFile();

private:
    void rememberExternal(const RunningApplicationPtr& application);
    void buildWindow();
    void handOff(const RunningApplicationPtr& target);
    void trace(const std::string& message) const;

    std::function<QWidget*()> makeContent_;
    std::function<QWidget*()> makeBand_;
    std::unique_ptr<KestruneSettingsWindow> window_;
    RunningApplicationPtr lastExternal_;
    ObserverHandle activationObserver_;
    bool building_ = false;
    int showCount_ = 0;
    // Deferred work holds this weakly: it does nothing once the controller is gone.
    std::shared_ptr<KestruneSettingsController*> self_;
};

}  // namespace kestrune
