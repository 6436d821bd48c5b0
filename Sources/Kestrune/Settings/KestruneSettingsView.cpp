/*
 * Hosts the settings tabs and keeps them in step with the application's state. pages describes the
 * tabs, makeTabs puts them in a container, and every change of tab goes through selectionChanged,
 * followed by an update of the container. Notifications, a repeating timer and show events lead to
 * updateStatus, which compares fresh readings with the cached ones and redraws only on a
 * difference. The setup-completed flag decides whether the Setup tab exists, and a change of it
 * rebuilds the container. Deferred callbacks reach the view through weak references.
 */
#include "Kestrune/Settings/KestruneSettingsView.hpp"

#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Kestrune/Setup/ConnectionSetupView.hpp"
#include "Kestrune/Connection/PluginUpdateCoordinator.hpp"
#include "Kestrune/Corrections/CorrectionService.hpp"
#include "Kestrune/Keyboard/KeyboardPresetController.hpp"
#include "Kestrune/Recorder/KestruneDialogHost.hpp"
#include "Kestrune/Settings/InterfaceSettingsPage.hpp"
#include "Kestrune/Settings/PluginSettingsSection.hpp"
#include "Kestrune/Settings/QuickEditSettingsPage.hpp"
#include "Kestrune/Interface/SettingsCards.hpp"
#include "Kestrune/Settings/SettingsLastPage.hpp"
#include "Kestrune/Setup/SettingsPointer.hpp"
#include "Kestrune/Foundation/SettingsWindowState.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/Keyboard/KestruneDefaultSettings.hpp"
#include "Kestrune/Foundation/KestruneLocalization.hpp"
#include "Kestrune/Settings/SettingsBackupSection.hpp"
#include "Kestrune/Settings/SettingsBackupSectionModel.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"
#include "Kestrune/ShortcutEditor/ShortcutEditorPage.hpp"
#include "Kestrune/Foundation/ShortcutReveal.hpp"
#include "Kestrune/Support/AboutView.hpp"
#include "Kestrune/Analytics/UsageAnalyticsSettings.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "Kestrune/Updates/UpdateSettingsSection.hpp"
#include "Platform/Platform.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace kestrune {
namespace {

using Issue = ConnectionSnapshot::Issue;

// A closed Lightroom is an ordinary state and not a problem to report, so it gives no badge, just
// like a ready connection.
bool aboutBadged(const ConnectionSnapshot& connection) {
    const Issue issue = connection.issue();
    return issue != Issue::lightroomClosed && issue != Issue::ready;
}

bool setupCompletedNow() { return UserDefaults::standard().boolean(SettingsLastPage::kSetupCompletedKey); }

}  // namespace

// The tabs for which the timer polls the status; while another tab is selected, or the window is
// not visible, a tick does nothing.
const std::set<std::string>& KestruneSettingsView::statusTabs() {
    static const std::set<std::string> tabs{"general", "about", "setup"};
    return tabs;
}

KestruneSettingsView::KestruneSettingsView(QWidget* parent)
    : QWidget(parent),
      setupCompleted_(setupCompletedNow()),
      selectedTab_(SettingsLastPage::initial(UserDefaults::standard())),
      connection_(ConnectionDiagnostics::capture()),
      dialogState_(std::make_unique<DialogState>()),
      self_(std::make_shared<KestruneSettingsView*>(this)) {
    auto* layout = new QVBoxLayout(this);
    // The pages reach up to the title band; 12 on the other edges.
    layout->setContentsMargins(12, 0, 12, 12);
    // The container must exist before the observers and the timer below are set up, as their
    // handlers update it.
    makeTabs();
    dialogHost_ = std::make_unique<KestruneDialogHost>(dialogState_->confirmation, this);

    auto& center = Platform::current().notifications;
    std::weak_ptr<KestruneSettingsView*> weak = self_;
    // Registers one handler and keeps its handle in observers_. The captured this serves only to
    // store the handle while the constructor runs; the handler itself finds the view through weak
    // and does nothing once it is gone.
    auto on = [&center, weak, this](const char* name, std::function<void(KestruneSettingsView&, const Notification&)> act) {
        observers_.push_back(center.addObserver(name, nullptr, DeliveryQueue::main,
                                                [weak, act = std::move(act)](const Notification& notification) {
                                                    if (auto self = weak.lock()) act(**self, notification);
                                                }));
    };
    on(ShellNotifications::kestruneSettingsShown, [](KestruneSettingsView& view, const Notification&) {
        view.updateStatus();
        view.reportSetupVisibility();
    });
    on(ShellNotifications::kestruneSelectConnection,
       [](KestruneSettingsView& view, const Notification&) { view.selectConnection(); });
    on(ShellNotifications::kestruneSelectCorrection,
       [](KestruneSettingsView& view, const Notification& notification) { view.selectCorrection(notification); });
    on(ShortcutReveal::shortcutRevealRequested,
       [](KestruneSettingsView& view, const Notification&) { view.select("shortcuts"); });
    on(kUserDefaultsDidChangeNotification, [](KestruneSettingsView& view, const Notification&) { view.followDefaults(); });

    // Common mode keeps the timer firing while the run loop tracks the mouse or a menu, so the
    // status does not freeze then.
    refresh_ = Platform::current().mainLoop.scheduleTimer(kRefreshInterval, true, RunLoopMode::common, [weak] {
        auto self = weak.lock();
        if (!self) return;
        KestruneSettingsView& view = **self;
        if (SettingsWindowState::isVisible() && statusTabs().count(view.selectedTab_)) view.updateStatus();
    });
}

KestruneSettingsView::~KestruneSettingsView() {
    if (refresh_) refresh_->cancel();
}

// The order must match pages, which lists the same identifiers. With setup unfinished there are
// six, starting with "setup"; afterwards five, starting with "shortcuts".
std::vector<std::string> KestruneSettingsView::tabIDs() const {
    std::vector<std::string> ids;
    if (!setupCompleted_) ids.push_back("setup");
    for (const char* id : {"shortcuts", "correction", "interface", "general", "about"}) ids.push_back(id);
    return ids;
}

// Describes the tabs afresh on each call, from the current state: tabs_->update gets a new list,
// and with it a new About badge, each time. The widgets are made by the factory functions, not
// here. Those capture this directly, which holds because the container is a child of the view.
std::vector<ClassicSettingsPage> KestruneSettingsView::pages() {
    std::vector<ClassicSettingsPage> list;
    if (!setupCompleted_) {
        list.push_back({"setup", "Setup", [] { return new ConnectionSetupView(true, FirstRunAutopilot::shared()); }, {},
                        false});
    }
    // The editor over the configured commands, with an empty search.
    list.push_back({"shortcuts", "Shortcuts",
                    [] { return new ShortcutEditorPage(KeyboardAssignmentsModel::make("", false)); }, {}, false});
    // The page starts from correctionTab_, so a focus requested before the page existed is not
    // lost.
    list.push_back({"correction", "Quick Edit",
                    [this] {
                        quickEdit_ = new QuickEditSettingsPage(correctionTab_);
                        return static_cast<QWidget*>(quickEdit_.data());
                    },
                    {}, false});
    list.push_back({"interface", "Interface", [] { return new InterfaceSettingsPage(); }, {}, false});
    // The second function brings an existing page up to date. It ignores the widget it is given,
    // since redrawGeneral works on the remembered row pointers.
    list.push_back({"general", "General", [this] { return makeGeneralPage(); }, [this](QWidget*) { redrawGeneral(); },
                    false});
    list.push_back({"about", "About",
                    [this] {
                        about_ = new AboutView(connection_, accessibility_);
                        return static_cast<QWidget*>(about_.data());
                    },
                    [this](QWidget*) {
                        if (about_) about_->update(connection_, accessibility_);
                    },
                    aboutBadged(connection_)});
    return list;
}

void KestruneSettingsView::makeTabs() {
    // The container keeps its pages for its life: a new one whenever the Setup tab comes or goes.
    ClassicSettingsTabs::Selection selection;
    std::weak_ptr<KestruneSettingsView*> weak = self_;
    // Gives an empty identifier once the view is gone.
    selection.get = [weak] {
        auto self = weak.lock();
        return self ? (*self)->selectedTab_ : std::string();
    };
    // A click in the strip: the view takes the new page, then brings the container (and with it
    // the strip) up to date.
    selection.set = [weak](const std::string& id) {
        auto self = weak.lock();
        if (!self) return;
        (*self)->selectionChanged(id);
        if ((*self)->tabs_) (*self)->tabs_->update((*self)->pages());
    };
    auto* old = tabs_;
    // The pages of the old container go with it (later: a click inside it may still be running).
    quickEdit_ = nullptr;
    about_ = nullptr;
    loginRow_ = nullptr;
    approvalRow_ = nullptr;
    approvalButton_ = nullptr;
    messageLabel_ = nullptr;
    backup_ = nullptr;
    tabs_ = new ClassicSettingsTabs(std::move(selection), pages(), this);
    if (old) {
        // The layout hands back the old container's item, which is ours to delete.
        delete layout()->replaceWidget(old, tabs_);
        // Made after the view came on screen: it shows only when told.
        tabs_->show();
        old->hide();
        old->deleteLater();
    } else {
        layout()->addWidget(tabs_);
    }
}

// The container is updated even if the tab stays the same, since selectionChanged returns early in
// that case.
void KestruneSettingsView::select(const std::string& id) {
    selectionChanged(id);
    tabs_->update(pages());
}

void KestruneSettingsView::showUpdates() {
    select("general");
    // Once the page is laid out, its scroll area brings the card up.
    QPointer<KestruneSettingsView> self(this);
    Platform::current().mainLoop.async([self] {
        if (!self || !self->updates_) return;
        // The card does not know its scroll area, so the walk climbs its parents to the nearest
        // one and asks for 16 pixels of vertical margin. Without such a parent nothing happens.
        for (QWidget* at = self->updates_->parentWidget(); at; at = at->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(at)) {
                scroll->ensureWidgetVisible(self->updates_, 0, 16);
                return;
            }
        }
    });
}

// The one place where selectedTab_ changes after construction. Choosing the current tab again has
// no effects: nothing is stored, posted or cleared.
void KestruneSettingsView::selectionChanged(const std::string& id) {
    if (id == selectedTab_) return;
    selectedTab_ = id;
    // Must follow the assignment above, as it reads selectedTab_.
    reportSetupVisibility();
    // Only the identifiers that SettingsLastPage lists are stored as the page to reopen; a visit
    // to another tab leaves the stored one alone.
    if (SettingsLastPage::pages().count(id)) UserDefaults::standard().set(SettingsLastPage::kKey, id);
    updateStatus();
    if (id != "shortcuts") Platform::current().notifications.post(ShellNotifications::shortcutsPanelDidClose);
    auto& pointer = SettingsPointer::shared();
    // A pointer survives only while its own tab is selected; moving to a different tab drops it.
    if (pointer.tab() && *pointer.tab() != id) pointer.clear();
}

// Looks at the tab and the flag, not at whether the window is on screen. The controller reports
// false when the window closes, so this has to run again on the shown notification and in
// showEvent.
void KestruneSettingsView::reportSetupVisibility() {
    AnalyticsService::shared().setSetupVisible(selectedTab_ == "setup" && !setupCompleted_);
}

// The notification comes for any changed key, so the flag is compared with the cached one first; a
// rebuild on every write would throw away the open pages.
void KestruneSettingsView::followDefaults() {
    const bool completed = setupCompletedNow();
    if (completed == setupCompleted_) return;
    setupCompleted_ = completed;
    makeTabs();
    // The selected tab has just vanished from the container, so another must be chosen. This comes
    // after makeTabs because select updates the container that tabs_ now points to. When the flag
    // goes back to false, the Setup tab returns but the selection stays.
    if (completed && selectedTab_ == "setup") select("shortcuts");
}

// The payload may be text or a Boolean: "crop" is taken as it stands, true means "whiteBalance"
// and false "exposure". A missing entry or one of another type also gives "exposure", since the
// pointer form of any_cast returns null on a mismatch and does not throw.
void KestruneSettingsView::selectCorrection(const Notification& notification) {
    std::string focus = "exposure";
    if (auto found = notification.userInfo.find(ShellNotifications::objectKey); found != notification.userInfo.end()) {
        if (const auto* text = std::any_cast<std::string>(&found->second)) {
            focus = *text;
        } else if (const auto* flag = std::any_cast<bool>(&found->second)) {
            focus = *flag ? "whiteBalance" : "exposure";
        }
    }
    correctionTab_ = focus;
    // Every request shows its edit, also one for the focus asked for last time.
    if (quickEdit_) quickEdit_->setFocus(focus);
    select("correction");
}

void KestruneSettingsView::selectConnection() {
    const SettingsDestination destination = SettingsDestination::current(setupCompletedNow());
    // Selecting first clears an older pointer at another tab through selectionChanged; the new
    // pointer is then set for the tab now in view.
    select(destination.tab);
    SettingsPointer::shared().point(destination);
}

// Compares the accessibility permission and the connection with their cached values and updates
// the container only on a difference, so that frequent polling does not redraw unchanged pages.
// The login status has its own comparison and is asked for on every call.
void KestruneSettingsView::updateStatus() {
    auto& platform = Platform::current();
    const bool trusted = platform.accessibility.isProcessTrusted();
    ConnectionSnapshot snapshot = ConnectionDiagnostics::capture();
    bool changed = false;
    if (trusted != accessibility_) {
        accessibility_ = trusted;
        changed = true;
    }
    if (!(snapshot == connection_)) {
        connection_ = std::move(snapshot);
        changed = true;
    }
    if (changed && tabs_) tabs_->update(pages());
    refreshLoginStatus();
}

// Goes from the main thread to a global queue and back. The weak reference is only carried through
// the queue and is locked on the main loop, so the view's members are touched there alone. If the
// view is gone by then, the answer is dropped.
void KestruneSettingsView::refreshLoginStatus() {
    auto& platform = Platform::current();
    std::weak_ptr<KestruneSettingsView*> weak = self_;
    LoginItems* items = &platform.loginItems;
    RunLoop* loop = &platform.mainLoop;
    // The system's answer may take a while: it is read off the main thread.
    platform.queues.global().async([weak, items, loop] {
        const LoginItemStatus status = items->status();
        loop->async([weak, status] {
            auto self = weak.lock();
            if (!self) return;
            KestruneSettingsView& view = **self;
            bool enabled = false;
            bool approval = false;
            std::string description = "Launch at login is disabled.";
            if (status == LoginItemStatus::enabled) {
                enabled = true;
                description = "Launch at login is enabled.";
            } else if (status == LoginItemStatus::requiresApproval) {
                // Waiting for approval counts as on: the switch stays on and the approval row
                // appears below it. Any status other than these two leaves both flags false.
                enabled = true;
                approval = true;
                description = "Approve launch at login in macOS Settings.";
            }
            // Worked out before the assignments below, which would otherwise make each comparison
            // equal.
            const bool changed = enabled != view.loginEnabled_ || approval != view.loginNeedsApproval_ ||
                                 description != view.loginDescription_;
            if (enabled != view.loginEnabled_) view.loginEnabled_ = enabled;
            if (approval != view.loginNeedsApproval_) view.loginNeedsApproval_ = approval;
            if (description != view.loginDescription_) view.loginDescription_ = description;
            if (changed) view.redrawGeneral();
        });
    });
}

// The calls return an error text on failure and nothing on success, so a success also clears the
// message of an earlier failure.
void KestruneSettingsView::setLaunchAtLogin(bool on) {
    auto& items = Platform::current().loginItems;
    const std::optional<std::string> error = on ? items.registerMainApplication() : items.unregisterMainApplication();
    message_ = error ? kLoginFailure + *error : std::string();
    redrawGeneral();
    // The switch shows what the system reports, not what was asked.
    updateStatus();
}

// Only raises the question, by placing it in the dialog state. Nothing is reset until confirm
// runs, and that does nothing if the view is gone.
void KestruneSettingsView::askReset() {
    ShortcutDialog question;
    question.id = Uuid::random();
    question.title = "Reset Kestrune settings?";
    question.detail = "The app settings will return to their default values.";
    question.confirmLabel = "Reset";
    question.cancelLabel = "Cancel";
    question.destructive = true;
    std::weak_ptr<KestruneSettingsView*> weak = self_;
    question.confirm = [weak] {
        if (auto self = weak.lock()) (*self)->restoreDefaults();
    };
    dialogState_->confirmation = question;
}

// The order matters: the three correction services are switched off, the defaults are written, and
// only then do the presets and the services load again, so that they pick up the new values and
// not the old ones.
void KestruneSettingsView::restoreDefaults() {
    for (auto* service : {&CorrectionService::shared(), &CorrectionService::whiteBalance(), &CorrectionService::crop()}) {
        service->setEnabled(false);
    }
    KestruneDefaultSettings::apply(UserDefaults::standard());
    auto& presets = KeyboardPresetController::shared();
    // The presets and the notice held in memory are dropped before load, so none of the former
    // ones are left over from before the reset.
    presets.userPresets = std::vector<KeyboardPreset>{};
    presets.notice = std::nullopt;
    presets.load();
    presets.syncWithLive();
    for (auto* service : {&CorrectionService::shared(), &CorrectionService::whiteBalance(), &CorrectionService::crop()}) {
        service->reloadPreferences();
    }
    auto& updater = KestruneUpdater::shared();
    if (updater.configured() && updater.controller) {
        const auto& info = Platform::current().mainBundle.infoDictionary();
        // Automatic checks go back to what the application's bundle declares. Without the entry,
        // or with one that is not a Boolean, they are turned on.
        bool automatic = true;
        if (auto found = info.find(UpdateFrameworkKeys::kAutomaticChecks); found != info.end()) {
            if (const bool* flag = found->second.boolValue()) automatic = *flag;
        }
        updater.controller->updater().setAutomaticallyChecksForUpdates(automatic);
    }
    // A failure text from an earlier login change goes away, and the flag makes redrawGeneral show
    // "Settings reset." in the backup section.
    message_.clear();
    defaultsRestored_ = true;
    redrawGeneral();
    updateStatus();
}

// Builds the General page and remembers the widgets that redrawGeneral changes later. Getters and
// setters that need the view hold it weakly, while the input source switch works on the user
// defaults alone.
QWidget* KestruneSettingsView::makeGeneralPage() {
    auto* page = new QWidget();
    auto* column = settingsPageColumn(page);
    auto* body = column->parentWidget();

    auto* general = new SettingsCard("gearshape.fill", QColor(142, 142, 147), "General", std::nullopt, body);
    std::weak_ptr<KestruneSettingsView*> weak = self_;
    loginRow_ = new SettingsSwitchRow(
        "Launch at login",
        "Starts Kestrune when you log in to macOS. You may need to approve it in Login Items settings.",
        [weak] {
            auto self = weak.lock();
            return self && (*self)->loginEnabled_;
        },
        [weak](bool on) {
            if (auto self = weak.lock()) (*self)->setLaunchAtLogin(on);
        },
        general);
    general->content()->addWidget(loginRow_);
    approvalRow_ = new SettingsRow(loginDescription_, "", general);
    approvalButton_ = new QPushButton("Allow in macOS Settings\u2026", approvalRow_);
    approvalRow_->trailing()->addWidget(approvalButton_);
    // With the page as context, Qt drops the connection when the page is destroyed.
    connect(approvalButton_.data(), &QPushButton::clicked, page,
            [] { Platform::current().loginItems.openSystemSettingsLoginItems(); });
    general->content()->addWidget(approvalRow_);
    general->content()->addWidget(new SettingsRowDivider(general));
    general->content()->addWidget(new SettingsSwitchRow(
        "Remember Lightroom input source",
        "Remembers the last input source selected in Lightroom and restores it after switching Spaces. Supports "
        "installed macOS input sources. Skips text fields and dialogs; other apps keep their input sources.",
        [] { return UserDefaults::standard().boolean(kRememberInputSourceKey); },
        [](bool on) { UserDefaults::standard().set(kRememberInputSourceKey, on); }, general));
    column->addWidget(general);

    column->addWidget(new PluginSettingsSection(FirstRunAutopilot::shared(), body));
    updates_ = new UpdateSettingsSection(KestruneUpdater::shared(), PluginUpdateCoordinator::shared(), body);
    column->addWidget(updates_);
    column->addWidget(new UsageAnalyticsSettings(AnalyticsService::shared(), KestruneLocalization::shared(), body));

    // Each new page gets a model of its own, whose reset request leads to the confirmation
    // question and not straight to the reset.
    backupModel_ = std::make_shared<SettingsBackupSectionModel>();
    backupModel_->onReset = [weak] {
        if (auto self = weak.lock()) (*self)->askReset();
    };
    backup_ = new SettingsBackupSection(backupModel_, body);
    column->addWidget(backup_);

    messageLabel_ = new QLabel(body);
    messageLabel_->setWordWrap(true);
    messageLabel_->setFont(ViewFonts::caption());
    QPalette red = messageLabel_->palette();
    red.setColor(QPalette::WindowText, QColor(255, 59, 48));
    messageLabel_->setPalette(red);
    column->addWidget(messageLabel_);
    column->addStretch(1);
    // Comes last because it uses the rows, the label and the model made above. It fills in the
    // texts and hides the approval row and the message when they have nothing to say.
    redrawGeneral();
    return page;
}

void KestruneSettingsView::redrawGeneral() {
    // The page may not have been made yet. loginRow_ stands for approvalRow_ and messageLabel_
    // too: makeTabs empties them together and makeGeneralPage sets them together, so nothing may
    // call this halfway through makeGeneralPage.
    if (!loginRow_) return;
    loginRow_->refresh();
    approvalRow_->titleLabel()->setText(QString::fromStdString(loginDescription_));
    approvalRow_->setVisible(loginNeedsApproval_);
    messageLabel_->setText(QString::fromStdString(message_));
    messageLabel_->setVisible(!message_.empty());
    if (backupModel_) {
        // The model is written before the section refreshes, so that the section draws the new
        // text.
        backupModel_->resetMessage = defaultsRestored_ ? "Settings reset." : "";
        if (backup_) backup_->refresh();
    }
}

// Status and setup visibility may have gone stale while the view was hidden, as the timer skips
// its work when the window is not visible.
void KestruneSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateStatus();
    reportSetupVisibility();
}

}  // namespace kestrune
