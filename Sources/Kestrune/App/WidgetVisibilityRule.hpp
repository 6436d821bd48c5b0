#pragma once

#include "Kestrune/Observation/CatalogWindowReadiness.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/Panels.hpp"
#include "Platform/PlistValue.hpp"
#include "Platform/WindowServer.hpp"
#include "Platform/Workspace.hpp"

#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

class KestruneSettingsController;
class UserDefaults;
class TrackedEditsService;

// Whether the widget is on screen: only while the user works in Lightroom, Lightroom shows a
// window on some screen and its catalog window is open, and the user has not hidden the widget.
// The update orders the widget panel (and the recorded-edits list that travels with it) in or
// out; it runs on the main thread every 0.25 s, at every activation and after menus close.
class WidgetVisibilityRule : public std::enable_shared_from_this<WidgetVisibilityRule> {
public:
    static constexpr const char* kTraceSwitch = "diagnoseWidgetVisibility";
    static constexpr const char* kTraceFileName = "Kestrune-widget-visibility.txt";
    static constexpr std::uintmax_t kTraceRestartAbove = 200000;
    static constexpr double kCatalogReadInterval = 0.25;
    static constexpr float kMessagingTimeout = 0.2f;

    WidgetVisibilityRule(KestruneSettingsController& settings, TrackedEditsService& tracked);

    void setPanel(std::shared_ptr<Panel> panel) { panel_ = std::move(panel); }
    const std::shared_ptr<Panel>& panel() const { return panel_; }

    // The visibility update.
    void update();
    // Whether the catalog window of the process is open (true), minimised (false) or unknown.
    // Runs off the main thread.
    static std::optional<bool> readCatalogReadiness(int pid);
    // How many window titles the reads checked for a catalog's (a title seen lately is not
    // checked again).
    static int catalogTitleChecks();
    // Whether one window-list entry counts as a Lightroom window on screen.
    static bool qualifies(const PlistValue& entry, int pid, const std::vector<Rect>& displays);

    void menuBeganTracking(const Notification& notification);
    void menuEndedTracking(const Notification& notification);

    // The trace file in the temporary folder.
    static std::filesystem::path traceFile();

    // State, for the tests.
    const std::set<const void*>& menuTracking() const { return menuTracking_; }
    const std::string& lastVisibilityDiagnostic() const { return lastVisibilityDiagnostic_; }
    int catalogReadPID() const { return catalogReadPID_; }
    bool catalogReady() const { return catalogReadiness_.ready; }
    bool catalogReadPending() const { return catalogReadPending_; }
    int catalogReadsStarted() const { return catalogReadsStarted_; }
    // How many window-list snapshots were looked through for Lightroom's windows.
    int windowListScans() const { return windowListScans_; }

    // Ends the rule's work: later updates and answers of reads in flight do nothing.
    void stop() { stopped_ = true; }

private:
    bool cachedCatalogReady(int pid);
    // Finds the process's windows in the list and whether one of them counts as on screen on
    // `displays_`, unless the same list was looked through for the same process and displays
    // last time.
    void scanWindows(const WindowList& list, int pid);
    void trace(const std::string& front, bool eligible, bool onScreen, bool shown,
               const std::vector<const PlistValue*>& windows);

    KestruneSettingsController& settings_;
    TrackedEditsService& tracked_;
    // The standard user defaults, read at every update.
    const UserDefaults& defaults_;
    std::shared_ptr<Panel> panel_;
    std::set<const void*> menuTracking_;
    std::string lastVisibilityDiagnostic_;
    int catalogReadPID_ = 0;
    CatalogWindowReadiness catalogReadiness_;
    bool catalogReadPending_ = false;
    double catalogReadAt_ = -std::numeric_limits<double>::infinity();  // system uptime
    int catalogReadsStarted_ = 0;
    // The last window-list snapshot looked through (kept, so that its entries stay) and what
    // was found in it.
    struct WindowScan {
        WindowList list;
        int pid = 0;
        std::vector<Rect> displays;
        std::vector<const PlistValue*> windows;
        bool onScreen = false;
    };
    WindowScan scan_;
    // The displays of this update (kept, so that its storage stays from one update to the next).
    std::vector<Rect> displays_;
    // Whether the update's candidate is Lightroom.
    LightroomClassic::Recognizer isLightroom_;
    int windowListScans_ = 0;
    bool stopped_ = false;
};

}  // namespace kestrune
