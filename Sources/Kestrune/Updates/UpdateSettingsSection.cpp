/*
 * Builds the settings card for updates and keeps it in step with the updater and the plug-in
 * coordinator. The constructor creates every row once, and refresh then fills in texts, visibility
 * and enabled states from one model snapshot. User actions go straight to the updater or its
 * framework controller, and change notices from either object schedule another refresh. No state
 * is decided in the widgets themselves.
 */
#include "Kestrune/Updates/UpdateSettingsSection.hpp"

#include "Kestrune/Connection/PluginUpdateCoordinator.hpp"
#include "Kestrune/Interface/SettingsCards.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace kestrune {
namespace {

QString sectionText(const std::string& value) { return QString::fromStdString(value); }

// Both segments share one fixed width, and two of 75 fill the picker's 150 exactly, as the
// picker's layout has no margins or spacing.
QPushButton* segmentButton(const char* title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setCheckable(true);
    button->setFixedWidth(75);
    return button;
}

}  // namespace

UpdateSettingsSection::UpdateSettingsSection(KestruneUpdater& updater, PluginUpdateCoordinator& plugins, QWidget* parent)
    : QWidget(parent), updater_(updater), plugins_(plugins) {
    // Widgets made here get a Qt parent, which deletes them along with itself, so the plain
    // pointers kept as members need no delete.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    card_ = new SettingsCard(UpdateSettingsSectionModel::kSymbol, QColor(52, 199, 89), kTitle, std::nullopt, this);
    outer->addWidget(card_);
    auto* content = card_->content();

    // Holds the rows that make sense only with updates configured, so refresh can disable them
    // together. The check row and the plug-in row hang on the card instead and stay outside that
    // switch.
    group_ = new QWidget(card_);
    auto* rows = new QVBoxLayout(group_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    content->addWidget(group_);

    auto* installedRow = new SettingsRow("Installed version", "", group_);
    installed_ = new QLabel(installedRow);
    installed_->setForegroundRole(QPalette::PlaceholderText);
    installedRow->trailing()->addWidget(installed_);
    rows->addWidget(installedRow);
    rows->addWidget(new SettingsRowDivider(group_));

    channelRow_ = new SettingsRow("Updates to show", "", group_);
    auto* picker = new QWidget(channelRow_);
    picker->setAccessibleName("Updates to show");
    picker->setFixedWidth(150);
    auto* pickerLayout = new QHBoxLayout(picker);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->setSpacing(0);
    stable_ = segmentButton("Stable", picker);
    beta_ = segmentButton("Beta", picker);
    pickerLayout->addWidget(stable_);
    pickerLayout->addWidget(beta_);
    segments_ = new QButtonGroup(picker);
    // Exclusive means that checking one segment unchecks the other, so refresh has to check only
    // the preferred one.
    segments_->setExclusive(true);
    segments_->addButton(stable_);
    segments_->addButton(beta_);
    channelRow_->trailing()->addWidget(picker);
    rows->addWidget(channelRow_);
    const auto choose = [this](KestruneReleaseChannel channel) {
        updater_.setPreferredChannel(channel);
        // The picker shows what the updater holds, also when it refused the choice.
        refresh();
    };
    // Connected to clicked, which Qt emits for user clicks but not for setChecked; the setChecked
    // in refresh therefore cannot call back into choose.
    connect(stable_, &QPushButton::clicked, this, [choose] { choose(KestruneReleaseChannel::stable); });
    connect(beta_, &QPushButton::clicked, this, [choose] { choose(KestruneReleaseChannel::beta); });

    // Kept as a member because it must be hidden together with the switch row; otherwise two
    // dividers would meet.
    switchDivider_ = new SettingsRowDivider(group_);
    rows->addWidget(switchDivider_);
    // The title stays empty here, as does the button's text, because both depend on the model and
    // are set in refresh.
    switchRow_ = new SettingsRow("", UpdateSettingsSectionModel::kSwitchDetail, group_);
    switchButton_ = new QPushButton(switchRow_);
    switchRow_->trailing()->addWidget(switchButton_);
    rows->addWidget(switchRow_);
    connect(switchButton_, &QPushButton::clicked, this, [this] { updater_.installOtherChannel(); });

    rows->addWidget(new SettingsRowDivider(group_));
    // The row reads its position from the updater's published value but writes to the framework's
    // updater, so the switch shows what the updater publishes rather than what was last clicked.
    checksRow_ = new SettingsSwitchRow(
        UpdateSettingsSectionModel::kChecksTitle, std::string(UpdateSettingsSectionModel::kChecksDetail),
        [this] { return updater_.automaticChecks.get(); },
        [this](bool on) {
            // Without a controller there is nothing to set, and the change is dropped.
            if (updater_.controller) updater_.controller->updater().setAutomaticallyChecksForUpdates(on);
        },
        group_);
    rows->addWidget(checksRow_);
    rows->addWidget(new SettingsRowDivider(group_));
    updatesRow_ = new SettingsSwitchRow(
        UpdateSettingsSectionModel::kUpdatesTitle, std::string(UpdateSettingsSectionModel::kUpdatesDetail),
        [this] { return updater_.automaticUpdates.get(); },
        [this](bool on) {
            if (updater_.controller) updater_.controller->updater().setAutomaticallyDownloadsUpdates(on);
        },
        group_);
    rows->addWidget(updatesRow_);

    content->addWidget(new SettingsRowDivider(card_));
    checkRow_ = new SettingsRow("Check for updates", "", card_);
    checkButton_ = new QPushButton(checkRow_);
    checkRow_->trailing()->addWidget(checkButton_);
    content->addWidget(checkRow_);
    connect(checkButton_, &QPushButton::clicked, this, [this] { updater_.checkForUpdates(nullptr); });

    pluginDivider_ = new SettingsRowDivider(card_);
    content->addWidget(pluginDivider_);
    pluginRow_ = new SettingsRow("", "", card_);
    content->addWidget(pluginRow_);

    // Published values are stored after the notice: draw on the next turn.
    const auto schedule = [this] { refresher_.schedule(); };
    // One scheduled refresher serves both sources, and each run redraws the whole section, so it
    // does not matter which object changed.
    updaterSubscription_ = updater_.objectWillChange().subscribe(schedule);
    pluginsSubscription_ = plugins_.objectWillChange().subscribe(schedule);
    // The subscriptions report only later changes, so the first contents have to be drawn here.
    refresh();
}

QPushButton* UpdateSettingsSection::segment(KestruneReleaseChannel channel) const {
    return channel == KestruneReleaseChannel::beta ? beta_ : stable_;
}

void UpdateSettingsSection::refresh() {
    // All the lines below that use the model read this one snapshot, so texts and enabled states
    // cannot disagree within a pass.
    model_ = UpdateSettingsSectionModel::read(updater_, plugins_);
    // Qt keeps children of a disabled widget disabled, so the setEnabled calls on the segments,
    // switch button and updates row below take effect only while the group is enabled.
    group_->setEnabled(model_.configured);
    installed_->setText(sectionText(model_.installedText()));
    channelRow_->setDetail(model_.channelDetail());
    segment(model_.preferredChannel)->setChecked(true);
    stable_->setEnabled(model_.pickerEnabled());
    beta_->setEnabled(model_.pickerEnabled());
    switchDivider_->setVisible(model_.showsSwitchRow());
    switchRow_->setVisible(model_.showsSwitchRow());
    switchRow_->titleLabel()->setText(sectionText(model_.switchTitle()));
    switchButton_->setText(sectionText(model_.switchButtonTitle()));
    switchButton_->setEnabled(model_.switchEnabled());
    // The two switch rows take no value from the model; they read the updater again through the
    // getters given in the constructor.
    checksRow_->refresh();
    updatesRow_->refresh();
    updatesRow_->setEnabled(model_.updatesSwitchEnabled());
    checkRow_->setDetail(model_.message);
    checkButton_->setText(sectionText(model_.manualCheckTitle));
    checkButton_->setEnabled(model_.checkButtonEnabled());
    // The divider follows the row's visibility, so the card does not end in a stray line when
    // there is no plug-in message to show.
    pluginDivider_->setVisible(model_.showsPluginRow());
    pluginRow_->setVisible(model_.showsPluginRow());
    pluginRow_->titleLabel()->setText(sectionText(model_.pluginMessage));
}

}  // namespace kestrune
