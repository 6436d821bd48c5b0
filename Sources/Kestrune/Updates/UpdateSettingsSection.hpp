#pragma once

#include "Kestrune/Updates/UpdateSettingsSectionModel.hpp"
#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Platform/NotificationCenter.hpp"

#include <QWidget>

class QButtonGroup;
class QLabel;
class QPushButton;

namespace kestrune {

class KestruneUpdater;
class PluginUpdateCoordinator;
class SettingsCard;
class SettingsRow;
class SettingsRowDivider;
class SettingsSwitchRow;

// The "Updates" card of the settings window's General page: the installed version and channel,
// the channel whose updates are offered, the other channel's build of this version, the automatic
// check and install switches, the manual check with the updater's status and the plug-in update's
// last message. It keeps no state: it shows the updater and the coordinator and calls the updater.
class UpdateSettingsSection final : public QWidget {
public:
    static constexpr const char* kTitle = UpdateSettingsSectionModel::kTitle;
    UpdateSettingsSection(KestruneUpdater& updater, PluginUpdateCoordinator& plugins, QWidget* parent = nullptr);

    // Shows the updater's and the coordinator's values now.
    void refresh();
    const UpdateSettingsSectionModel& model() const { return model_; }

    SettingsCard* card() const { return card_; }
    QWidget* group() const { return group_; }
    QLabel* installedLabel() const { return installed_; }
    SettingsRow* channelRow() const { return channelRow_; }
    QPushButton* segment(KestruneReleaseChannel channel) const;
    SettingsRow* switchRow() const { return switchRow_; }
    QPushButton* switchButton() const { return switchButton_; }
    SettingsSwitchRow* checksRow() const { return checksRow_; }
    SettingsSwitchRow* updatesRow() const { return updatesRow_; }
    SettingsRow* checkRow() const { return checkRow_; }
    QPushButton* checkButton() const { return checkButton_; }
    SettingsRow* pluginRow() const { return pluginRow_; }

private:
    KestruneUpdater& updater_;
    PluginUpdateCoordinator& plugins_;
    UpdateSettingsSectionModel model_;
    SettingsCard* card_;
    QWidget* group_;
    QLabel* installed_;
    SettingsRow* channelRow_;
    QButtonGroup* segments_;
    QPushButton* stable_;
    QPushButton* beta_;
    SettingsRowDivider* switchDivider_;
    SettingsRow* switchRow_;
    QPushButton* switchButton_;
    SettingsSwitchRow* checksRow_;
    SettingsSwitchRow* updatesRow_;
    SettingsRow* checkRow_;
    QPushButton* checkButton_;
    SettingsRowDivider* pluginDivider_;
    SettingsRow* pluginRow_;
    NextTurnRefresh refresher_{[this] { refresh(); }};
    ObserverHandle updaterSubscription_;
    ObserverHandle pluginsSubscription_;
};

}  // namespace kestrune
