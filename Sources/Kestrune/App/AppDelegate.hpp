#pragma once

#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Settings/KestruneSettingsController.hpp"
#include "Kestrune/App/ShellServices.hpp"
#include "Kestrune/App/StatusMenuController.hpp"
#include "Kestrune/App/WidgetPanelController.hpp"
#include "Kestrune/App/WidgetVisibilityRule.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/RunLoop.hpp"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

// The application's one delegate: start-up in its fixed order, the shell's notification
// routing, the launch decision and termination. Every entry point runs on the main thread.
class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
public:
    explicit AppDelegate(ShellServices services = ShellServices::live());
    static std::shared_ptr<AppDelegate> make(ShellServices services = ShellServices::live());

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    // Answers whether the platform should go on with its own reopen handling.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

    void installTextEditingMenu();
    // Whether the settings window may open at launch: not with "--background", not after a
    // launch as login item or service item.
    static bool backgroundLaunchAllowsSettings();

    // Shell notification handling and actions.
    void finishSetup();
    void showSettings();
    void showConnectionSettings();
    void toggleWidget();
    void centerWidget();

    // The status item and its menu, the widget panel and its visibility.
    void installStatusMenu();
    void updateVisibility();
    void menuBeganTracking(const Notification& notification);
    void menuEndedTracking(const Notification& notification);

    KestruneSettingsController& settingsController() { return settingsController_; }
    LightroomMenuService& service() { return service_; }
    TrackedEditsService& tracked() { return tracked_; }
    ShiftClickSyncMonitor* shiftClickMonitor() { return shiftClickMonitor_.get(); }
    bool showSettingsAtLaunch() const { return showSettingsAtLaunch_; }
    const TimerHandle& visibilityTimer() const { return visibilityTimer_; }
    int visibilityUpdates() const { return visibilityUpdates_; }
    int statusMenuInstalls() const { return statusMenuInstalls_; }
    int statusItemUpdateRequests() const { return statusItemUpdateRequests_; }
    const std::set<const void*>& menuTracking() const { return visibility_->menuTracking(); }
    StatusMenuController* statusMenu() const { return statusMenu_.get(); }
    WidgetPanelController& widgetPanel() { return *widgetPanel_; }
    WidgetVisibilityRule& visibilityRule() { return *visibility_; }

private:
    void requireMainThread(const char* entry) const;
    void installObservers();
    void connectWidgetServices();
    void startEventMonitor();
    void decideLaunch();
    SetupCallbacks setupCallbacks();
    void scheduleStatusItemVisibilityUpdate();
    // Ends the timers, subscriptions and observers the shell started.
    void endShellWork();

    ShellServices services_;

    KestruneSettingsController settingsController_;
    ObserverHandle statusPreferenceObserver_;
    bool showSettingsAtLaunch_ = true;
    TimerHandle visibilityTimer_;
    LightroomMenuService service_;
    TrackedEditsService tracked_;
    std::shared_ptr<ShiftClickSyncMonitor> shiftClickMonitor_;
    std::shared_ptr<StatusMenuController> statusMenu_;
    std::shared_ptr<WidgetPanelController> widgetPanel_ = std::make_shared<WidgetPanelController>();
    std::shared_ptr<WidgetVisibilityRule> visibility_;

    // Observers that live as long as the process (the delegate holds them).
    std::vector<ObserverHandle> observers_;
    int visibilityUpdates_ = 0;
    int statusMenuInstalls_ = 0;
    int statusItemUpdateRequests_ = 0;
};

}  // namespace kestrune
