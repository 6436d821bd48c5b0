#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedValue.hpp"
#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Kestrune/Recorder/ShortcutDialog.hpp"
#include "Kestrune/Settings/ClassicSettingsTabs.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Kestrune/Settings/QuickEditSettingsPage.hpp"
#include "Kestrune/Interface/SettingsCards.hpp"
#include "Kestrune/Settings/SettingsBackupSection.hpp"
#include "Kestrune/Support/AboutView.hpp"
#include "Kestrune/Updates/UpdateSettingsSection.hpp"
#include "Platform/RunLoop.hpp"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

class KestruneDialogHost;
class SettingsBackupSectionModel;

// The root of the settings window: which tabs exist and which one is selected, each tab's page,
// the General page (launch at login, the Lightroom input-source switch and the cards of other
// parts), the reset of all settings, the notices that point the window at a page, and a small
// status model (Accessibility trust, connection snapshot, login item) kept fresh every 2 s while
// a page that shows it is on screen. Made once with the window; main thread.
class KestruneSettingsView final : public QWidget {
public:
    static constexpr double kRefreshInterval = 2;
    static constexpr const char* kRememberInputSourceKey = "rememberLightroomInputSource";
    static constexpr const char* kLoginFailure = "Could not change launch at login: ";
    // The tabs whose pages show the status model.
    static const std::set<std::string>& statusTabs();

    explicit KestruneSettingsView(QWidget* parent = nullptr);
    ~KestruneSettingsView() override;

    const std::string& selectedTab() const { return selectedTab_; }
    // Selects a tab as the notices do (the container follows without writing back).
    void select(const std::string& id);
    // Selects the General page and brings its Updates card, with the updater's status, into view.
    void showUpdates();
    const std::string& correctionTab() const { return correctionTab_; }
    const std::string& message() const { return message_; }
    bool defaultsRestored() const { return defaultsRestored_; }
    bool loginEnabled() const { return loginEnabled_; }
    bool loginNeedsApproval() const { return loginNeedsApproval_; }
    const std::string& loginDescription() const { return loginDescription_; }
    bool accessibility() const { return accessibility_; }
    const ConnectionSnapshot& connection() const { return connection_; }
    // The ids of the tabs in order.
    std::vector<std::string> tabIDs() const;

    void updateStatus();
    void refreshLoginStatus();
    // Turns launch at login on or off, as the switch does.
    void setLaunchAtLogin(bool on);
    // Asks the reset question; confirming runs `restoreDefaults`.
    void askReset();
    void restoreDefaults();

    // The question shown over the page, while one is asked.
    PublishedValue<std::optional<ShortcutDialog>>& confirmation() { return dialogState_->confirmation; }
    KestruneDialogHost* dialogHost() const { return dialogHost_.get(); }

    ClassicSettingsTabs* tabs() const { return tabs_; }
    QuickEditSettingsPage* quickEditPage() const { return quickEdit_; }
    AboutView* aboutView() const { return about_; }
    // General page controls, once the page is built.
    SettingsSwitchRow* loginRow() const { return loginRow_; }
    SettingsRow* approvalRow() const { return approvalRow_; }
    QPushButton* approvalButton() const { return approvalButton_; }
    QLabel* messageLabel() const { return messageLabel_; }
    SettingsBackupSection* backupSection() const { return backup_; }
    UpdateSettingsSection* updatesSection() const { return updates_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct DialogState : ObservableObject {
        PublishedValue<std::optional<ShortcutDialog>> confirmation{*this, std::nullopt};
    };

    std::vector<ClassicSettingsPage> pages();
    void makeTabs();
    void selectionChanged(const std::string& id);
    void reportSetupVisibility();
    void followDefaults();
    void selectCorrection(const Notification& notification);
    void selectConnection();
    QWidget* makeGeneralPage();
    void redrawGeneral();

    bool setupCompleted_ = false;
    std::string correctionTab_ = "exposure";
    std::string selectedTab_;
    std::string message_;
    bool defaultsRestored_ = false;
    bool loginEnabled_ = false;
    bool loginNeedsApproval_ = false;
    std::string loginDescription_;
    bool accessibility_ = false;
    ConnectionSnapshot connection_;

    std::unique_ptr<DialogState> dialogState_;
    std::unique_ptr<KestruneDialogHost> dialogHost_;
    ClassicSettingsTabs* tabs_ = nullptr;
    QPointer<QuickEditSettingsPage> quickEdit_;
    QPointer<AboutView> about_;
    QPointer<SettingsSwitchRow> loginRow_;
    QPointer<SettingsRow> approvalRow_;
    QPointer<QPushButton> approvalButton_;
    QPointer<QLabel> messageLabel_;
    QPointer<SettingsBackupSection> backup_;
    QPointer<UpdateSettingsSection> updates_;
    std::shared_ptr<SettingsBackupSectionModel> backupModel_;
    TimerHandle refresh_;
    std::vector<ObserverHandle> observers_;
    std::shared_ptr<KestruneSettingsView*> self_;
};

}  // namespace kestrune
