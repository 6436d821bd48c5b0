/*
 * Builds the status-bar menu and keeps it in step with setup. Changes to the autopilot's snapshot
 * or guidance are queued on the main loop and end in applyGuidance, which decides the attention
 * entry, tint, tooltip and "setupCompleted" flag and passes the guidance to announce for the
 * plug-in hints. Menu entries are addressed by position, so the order in installStatusMenu, the
 * index constants and the title table must agree. Queued work holds weak references and checks
 * stopped_, so it does nothing once the controller is stopped or gone.
 */
#include "Kestrune/App/StatusMenuController.hpp"

#include "Kestrune/Observation/FrontmostApplication.hpp"
#include "Kestrune/Settings/KestruneSettingsController.hpp"
#include "Kestrune/Settings/KestruneSettingsView.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/Setup/SetupFlow.hpp"
#include "Kestrune/Interface/KestruneStatusIcon.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Kestrune/Interface/TopHintPanel.hpp"
#include "Kestrune/Tour/FirstStartTourController.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {
namespace {

// The fixed titles of entries 2 to 8 (the separator's is empty).
constexpr const char* kFixedTitles[] = {"Settings\u2026", "Show / hide widget", "Center Widget", "Check for Updates\u2026",
                                        "Show tips", "", "Quit Kestrune"};
// Position i in kFixedTitles belongs to menu entry i + 2: "Quit Kestrune" at position 6 is entry
// 8. A new entry must be added at the same place in the table and in installStatusMenu.
constexpr std::size_t kFirstFixedIndex = 2;

// The second search can begin at the start again because the first placeholder has already become
// digits: position 2 of 5 gives "Finish setting up Kestrune (2 of 5)…".
std::string progressTitle(int position, int count) {
    std::string text = StatusMenuController::kProgressFormat;
    auto first = text.find("%d");
    text.replace(first, 2, std::to_string(position));
    auto second = text.find("%d");
    text.replace(second, 2, std::to_string(count));
    return text;
}

// Read afresh on each call, because applyGuidance changes the flag midway and its later steps
// depend on the new value.
bool setupCompleted() { return UserDefaults::standard().boolean("setupCompleted"); }

}  // namespace

StatusMenuController::StatusMenuController(KestruneSettingsController& settings, Actions actions)
    : settings_(settings), actions_(std::move(actions)) {}

StatusMenuController::~StatusMenuController() { stop(); }

// Gives nullptr before the menu is installed or for an index past the end. The pointer leads into
// the items vector, so it must not be kept across a change to that vector.
MenuItem* StatusMenuController::item(std::size_t index) {
    if (!menu_ || index >= menu_->items.size()) return nullptr;
    return &menu_->items[index];
}

const MenuItem* StatusMenuController::attentionItem() const {
    return menu_ && menu_->items.size() > kAttentionIndex ? &menu_->items[kAttentionIndex] : nullptr;
}

const MenuItem* StatusMenuController::attentionSeparator() const {
    return menu_ && menu_->items.size() > kAttentionSeparatorIndex ? &menu_->items[kAttentionSeparatorIndex] : nullptr;
}

void StatusMenuController::installStatusMenu() {
    auto& platform = Platform::current();
    statusItem_ = platform.statusBar.addStatusItem(StatusBar::kSquareLength);
    statusItem_->setImage(KestruneStatusIcon::make());
    statusItem_->setToolTip("Kestrune");

    // The controller must already be owned by a shared_ptr here; otherwise this weak pointer is
    // empty, and the entries made by own() as well as both subscriptions silently do nothing.
    std::weak_ptr<StatusMenuController> weak = weak_from_this();
    auto own = [weak](void (StatusMenuController::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    auto entry = [](std::string title, std::string action, std::function<void()> perform, std::string key = "") {
        MenuItem item;
        item.title = std::move(title);
        item.action = std::move(action);
        item.perform = std::move(perform);
        item.keyEquivalent = std::move(key);
        return item;
    };
    MenuItem separator;
    separator.separator = true;

    menu_ = std::make_shared<Menu>();
    // The attention entry and its separator are created hidden and stay in the menu for good;
    // applyGuidance only toggles and retitles them, which keeps the positions of the entries below
    // fixed.
    MenuItem attention = entry("", "showConnectionSettings", actions_.showConnectionSettings);
    attention.hidden = true;
    MenuItem attentionSeparator = separator;
    attentionSeparator.hidden = true;
    menu_->items = {
        attention,
        attentionSeparator,
        entry(kFixedTitles[0], "showSettings", actions_.showSettings, ","),
        entry(kFixedTitles[1], "toggleWidget", actions_.toggleWidget),
        entry(kFixedTitles[2], "centerWidget", actions_.centerWidget),
        entry(kFixedTitles[3], "checkForUpdates", own(&StatusMenuController::checkForUpdates)),
        entry(kFixedTitles[4], "showTips", own(&StatusMenuController::showTips)),
        separator,
        entry(kFixedTitles[6], "quitApp", own(&StatusMenuController::quitApp), "q"),
    };
    statusItem_->setMenu(menu_);

    auto& autopilot = FirstRunAutopilot::shared();
    snapshotSubscription_ = autopilot.snapshot.subscribe([weak](const std::optional<ConnectionSnapshot>&) {
        // Guidance is read when the queued block runs, not when the snapshot changed, so the two
        // are applied in their current state together. The stopped_ check covers blocks queued
        // before stop().
        Platform::current().mainLoop.async([weak] {
            auto self = weak.lock();
            if (self && !self->stopped_) self->applyGuidance(FirstRunAutopilot::shared().guidance);
        });
    });
    guidanceSubscription_ = autopilot.guidance.subscribe([weak](const FirstRunGuidance& guidance) {
        // The guidance is captured by value, since the reference passed to the subscriber need not
        // outlive this callback.
        Platform::current().mainLoop.async([weak, guidance] {
            auto self = weak.lock();
            if (self && !self->stopped_) self->applyGuidance(guidance);
        });
    });
    updateStatusItemVisibility();
}

void StatusMenuController::updateStatusItemVisibility() {
    ++visibilityUpdates_;
    if (statusItem_) {
        auto& defaults = UserDefaults::standard();
        // A missing setting counts as "show", so the icon is hidden only by an explicit false.
        statusItem_->setVisible(!defaults.contains("showMenuBarIcon") || defaults.boolean("showMenuBarIcon"));
    }
    updateMenuLanguage();
}

void StatusMenuController::scheduleStatusItemVisibilityUpdate() { statusItemUpdate_.schedule(); }

void StatusMenuController::updateMenuLanguage() {
    for (std::size_t i = 0; i < std::size(kFixedTitles); ++i) {
        // Position 5 is the separator, which has no title to restore.
        if (*kFixedTitles[i] == '\0') continue;
        if (auto* entry = item(kFirstFixedIndex + i)) entry->title = kFixedTitles[i];
    }
    applyGuidance(FirstRunAutopilot::shared().guidance);
}

void StatusMenuController::applyGuidance(const FirstRunGuidance& guidance) {
    auto& autopilot = FirstRunAutopilot::shared();
    auto& defaults = UserDefaults::standard();
    auto flow = SetupFlow::make(autopilot.snapshot.get(), guidance);

    const auto& snapshot = autopilot.snapshot.get();
    // An outdated plug-in counts only if it is installed and its version really differs from the
    // required one; with equal versions no update is asked for.
    bool updateNeeded = snapshot && snapshot->issue() == ConnectionSnapshot::Issue::pluginOutdated &&
                        snapshot->pluginInstalled && snapshot->pluginVersion != snapshot->requiredPluginVersion;
    if (setupCompleted()) {
        if (updateNeeded && !pluginUpdateShown_) {
            // The flag opens the window once per outdated spell: later passes with the same
            // problem skip this, and it is cleared as soon as no update is needed. Clearing
            // "setupCompleted" also lets the steps below treat setup as unfinished within this
            // same pass.
            pluginUpdateShown_ = true;
            defaults.set("setupCompleted", false);
            settings_.show();
            Platform::current().notifications.post(ShellNotifications::kestruneSelectConnection);
        } else if (!updateNeeded) {
            pluginUpdateShown_ = false;
        }
    } else if (!updateNeeded) {
        pluginUpdateShown_ = false;
    }

    // Setup is marked complete only when a snapshot exists, no step is left and the settings
    // window is closed. While the window is open the flag stays false, and a later pass sets it.
    if (!setupCompleted() && !flow.current && autopilot.snapshot.get() && !SettingsWindowState::isVisible()) {
        defaults.set("setupCompleted", true);
    }
    // The flag is read again after the possible change above. The plug-in step shows no progress
    // title of its own.
    bool progress = !setupCompleted() && flow.current && *flow.current != SetupStep::plugin &&
                    autopilot.snapshot.get().has_value();

    using Level = FirstRunGuidance::Level;
    std::optional<std::string> title;
    // Guidance that calls for action or attention takes precedence over the progress title; with
    // neither, title stays empty and the entry is hidden.
    if (guidance.level == Level::action || guidance.level == Level::attention) {
        title = guidance.title;
    } else if (progress) {
        title = progressTitle(SetupFlow::position(*flow.current), static_cast<int>(SetupFlow::order().size()));
    }

    if (auto* attention = item(kAttentionIndex)) attention->hidden = !title;
    // Runs on each pass, with or without a title, because the announcer has to see every change of
    // state to know what was lost or regained.
    announce(guidance);
    if (auto* attention = item(kAttentionIndex)) attention->title = title.value_or("");
    if (auto* separator = item(kAttentionSeparatorIndex)) separator->hidden = !title;

    bool tinted = false;
    if (guidance.level == Level::action) {
        tinted = true;
    } else if (guidance.level == Level::attention) {
        tinted = true;
        // With the icon hidden, the orange tint would go unseen, so the settings window opens
        // instead, once. Switching between attention and action keeps the flag; only another level
        // clears it and allows a new opening.
        if (statusItem_ && !statusItem_->isVisible() && !surfacedWithoutIcon_) {
            surfacedWithoutIcon_ = true;
            settings_.show();
            Platform::current().notifications.post(ShellNotifications::kestruneSelectConnection);
        }
    } else {
        surfacedWithoutIcon_ = false;
        tinted = progress;
    }
    if (statusItem_) {
        statusItem_->setContentTintColor(tinted ? std::optional<Color>(Color::systemOrange()) : std::nullopt);
        statusItem_->setToolTip(title.value_or("Kestrune"));
    }
    if (menu_) Platform::current().menus.menuChanged(*menu_);
}

void StatusMenuController::announce(const FirstRunGuidance& guidance) {
    const auto& snapshot = FirstRunAutopilot::shared().snapshot.get();
    if (!snapshot) {
        // Without a snapshot the history is forgotten, so the plug-in must be ready once more
        // before its loss can be announced.
        pluginAnnouncer_ = PluginAnnouncer{};
        return;
    }
    std::optional<std::string> hint;
    auto& a = pluginAnnouncer_;
    switch (snapshot->issue()) {
    case ConnectionSnapshot::Issue::waitingForPlugin:
        // Stages are told apart by comparing titles with the guidance constants, so a title worded
        // differently would match neither of the first two branches.
        if (guidance.title == FirstRunGuidance::kTurningPluginOn) {
            if (!a.saidTurningOn) {
                // Lost only what once answered: a plug-in switched on for the first time does not
                // come back "working again".
                a.lost = a.lost || a.wasReady;
                a.wasReady = false;
                a.saidTurningOn = true;
                hint = "Reloading the Kestrune plug-in in Plug-in Manager. The window closes by itself.";
            }
        } else if (guidance.title == FirstRunGuidance::kWaitingForPlugin && !a.warned && guidance.waited &&
                   guidance.waitLimit && *guidance.waitLimit - *guidance.waited <= 8) {
            // Reached when at most 8 remain of the wait: with a limit of 30, a wait of 22 warns,
            // while 21 leaves 9 and does not.
            a.lost = a.lost || a.wasReady;
            a.wasReady = false;
            a.warned = true;
            hint = "In a moment Kestrune will open Plug-in Manager to reload its plug-in. You do not need to do anything.";
        } else if (a.wasReady && !a.lost && (!guidance.waited || *guidance.waited >= 4)) {
            // A plug-in that was ready gets a short grace: a wait of 3 stays silent, 4 or an
            // unknown wait gives the hint. Setting lost stops a repeat and lets the next ready
            // state report the recovery.
            a.wasReady = false;
            a.lost = true;
            hint = "The Kestrune plug-in stopped answering. Click the mark on the widget for details.";
        }
        break;
    case ConnectionSnapshot::Issue::ready:
        if (a.lost) hint = "The Kestrune plug-in is working again.";
        // Only wasReady stays set, so a repeated ready state says nothing and a later loss can be
        // announced anew.
        a = PluginAnnouncer{true, false, false, false};
        break;
    default:
        a = PluginAnnouncer{};
        break;
    }
    // The announcer's state has already moved on at this point, so a hint that arrives while
    // Lightroom is not in front is dropped, not kept for later.
    if (hint && FrontmostApplication::shared().isLightroom()) {
        TopHintPanel::shared().show(*hint, kHintSeconds);
    }
}

void StatusMenuController::checkForUpdates() {
    auto& updater = KestruneUpdater::shared();
    updater.checkForUpdates(nullptr);
    // When the updater can check, it has taken over; otherwise the settings window opens to
    // explain. The view may be null, hence the test below.
    if (updater.canCheck) return;
    settings_.show();
    // The Updates card on the General page says why no check ran (a build without an update
    // service, an updater still getting ready).
    if (auto* view = settings_.view()) view->showUpdates();
}

void StatusMenuController::showTips() {
    FirstStartTourController::shared().restart();
}

void StatusMenuController::quitApp() { Platform::current().application.terminate(); }

void StatusMenuController::stop() {
    // Set first so that blocks already queued on the main loop turn into no-ops; resetting the
    // handles then ends further notifications. A second call, such as the destructor's, changes
    // nothing.
    stopped_ = true;
    snapshotSubscription_.reset();
    guidanceSubscription_.reset();
}

}  // namespace kestrune
