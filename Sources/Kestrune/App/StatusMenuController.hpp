#pragma once

#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Kestrune/Setup/FirstRunGuidance.hpp"
#include "Platform/Menus.hpp"
#include "Platform/NotificationCenter.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

class KestruneSettingsController;

// Which plug-in hints were shown, so that each is said once per state change.
struct PluginAnnouncer {
    bool wasReady = false;
    bool lost = false;
    bool warned = false;
    bool saidTurningOn = false;
    bool operator==(const PluginAnnouncer&) const = default;
};

// The status-bar item and its menu: the fixed entries, the attention entry that setup's guidance
// shows, the orange tint and tooltip, the plug-in hints at the top of the screen and the
// "setupCompleted" flag. Main thread only.
class StatusMenuController : public std::enable_shared_from_this<StatusMenuController> {
public:
    // The delegate's actions behind the fixed entries.
    struct Actions {
        std::function<void()> showSettings;
        std::function<void()> showConnectionSettings;
        std::function<void()> toggleWidget;
        std::function<void()> centerWidget;
    };

    static constexpr std::size_t kAttentionIndex = 0;
    static constexpr std::size_t kAttentionSeparatorIndex = 1;
    static constexpr const char* kProgressFormat = "Finish setting up Kestrune (%d of %d)\u2026";
    static constexpr double kHintSeconds = 6;

    StatusMenuController(KestruneSettingsController& settings, Actions actions);
    ~StatusMenuController();

    void installStatusMenu();
    void updateStatusItemVisibility();
    void scheduleStatusItemVisibilityUpdate();
    void updateMenuLanguage();
    void applyGuidance(const FirstRunGuidance& guidance);

    // Actions of the entries.
    void checkForUpdates();
    void showTips();
    void quitApp();

    // Ends the subscriptions; a scheduled update no longer runs.
    void stop();

    const std::shared_ptr<StatusItem>& statusItem() const { return statusItem_; }
    const std::shared_ptr<Menu>& menu() const { return menu_; }
    const MenuItem* attentionItem() const;
    const MenuItem* attentionSeparator() const;
    const PluginAnnouncer& pluginAnnouncer() const { return pluginAnnouncer_; }
    bool surfacedWithoutIcon() const { return surfacedWithoutIcon_; }
    bool pluginUpdateShown() const { return pluginUpdateShown_; }
    // How often the item's visibility was brought in line with the setting.
    int visibilityUpdates() const { return visibilityUpdates_; }

private:
    void announce(const FirstRunGuidance& guidance);
    MenuItem* item(std::size_t index);

    KestruneSettingsController& settings_;
    Actions actions_;
    std::shared_ptr<StatusItem> statusItem_;
    std::shared_ptr<Menu> menu_;
    PluginAnnouncer pluginAnnouncer_;
    bool surfacedWithoutIcon_ = false;
    bool pluginUpdateShown_ = false;
    ObserverHandle snapshotSubscription_;
    ObserverHandle guidanceSubscription_;
    bool stopped_ = false;
    NextTurnRefresh statusItemUpdate_{[this] {
        if (!stopped_) updateStatusItemVisibility();
    }};
    int visibilityUpdates_ = 0;
};

}  // namespace kestrune
