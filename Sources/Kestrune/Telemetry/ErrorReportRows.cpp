/*
 * Connects a switch row and a link row to the telemetry service through a small model. A change of
 * the switch is stored and then applied by the service, whose announcement schedules a redraw that
 * reads the state back.
 */
#include "Kestrune/Telemetry/ErrorReportRows.hpp"

#include "Kestrune/Interface/SettingsCards.hpp"
#include "Kestrune/Interface/SettingsHelp.hpp"
#include "Kestrune/Foundation/KestruneLocalization.hpp"
#include "Kestrune/Telemetry/PrivacyText.hpp"
#include "Kestrune/Telemetry/TelemetryService.hpp"
#include "Platform/Platform.hpp"
#include "TelemetryCore/TelemetryPreference.hpp"

#include <QVBoxLayout>

namespace kestrune {

bool ErrorReportRowsModel::isOn() const { return telemetry_.automatic; }

void ErrorReportRowsModel::setOn(bool on) {
    // Stored before the service is told, as applyPreference() is handed no value.
    TelemetryPreference::decide(on, UserDefaults::standard(), Platform::current().clock.now());
    telemetry_.applyPreference();
}

void ErrorReportRowsModel::openDetails() const { PrivacyText::open(PrivacyText::kTelemetryPrefix, localization_.language); }

// switchRow_ is still null when switchRefresh_ receives its callback. The subscription that
// schedules it is made last, once the rows exist.
ErrorReportRows::ErrorReportRows(TelemetryService& telemetry, KestruneLocalization& localization, QWidget* parent)
    : QWidget(parent), model_(telemetry, localization), switchRefresh_([this] { switchRow_->refresh(); }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    switchRow_ = new SettingsSwitchRow(
        ErrorReportRowsModel::kTitle, std::string(ErrorReportRowsModel::kDetail), [this] { return model_.isOn(); },
        [this](bool on) { model_.setOn(on); }, this);
    linkRow_ = new SettingsLinkRow(ErrorReportRowsModel::kLinkTitle, [this] { model_.openDetails(); }, this);
    layout->addWidget(switchRow_);
    layout->addWidget(linkRow_);

    // The service announces before it changes: the switch is redrawn on the next turn.
    subscription_ = telemetry.objectWillChange().subscribe([this] { switchRefresh_.schedule(); });
}

}  // namespace kestrune
