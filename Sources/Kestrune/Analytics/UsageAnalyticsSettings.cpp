/*
 * Builds the privacy card of the settings and ties its switch to the analytics service. The model
 * holds no state of its own: it reads the service each time and sends a change through the stored
 * consent. When the service announces a change, refresh() brings the row up to date on a later
 * turn.
 */
#include "Kestrune/Analytics/UsageAnalyticsSettings.hpp"

#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Kestrune/Interface/SettingsCards.hpp"
#include "Kestrune/Interface/SettingsHelp.hpp"
#include "Kestrune/Foundation/KestruneLocalization.hpp"
#include "Kestrune/Telemetry/ErrorReportRows.hpp"
#include "Kestrune/Telemetry/PrivacyText.hpp"
#include "Kestrune/Telemetry/TelemetryService.hpp"
#include "Platform/Platform.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrune {

std::string UsageAnalyticsSettingsModel::detail() const {
    return analytics_.configured() ? kConfiguredDetail : kUnconfiguredDetail;
}

bool UsageAnalyticsSettingsModel::isEnabled() const { return analytics_.configured(); }

bool UsageAnalyticsSettingsModel::isOn() const { return analytics_.enabled; }

void UsageAnalyticsSettingsModel::setOn(bool on) {
    // The consent is stored first, then applied, the same order as in the consent window.
    AnalyticsConsent::decide(on, UserDefaults::standard(), Platform::current().clock.now());
    analytics_.applyPreference();
}

UsageAnalyticsSettings::UsageAnalyticsSettings(AnalyticsService& analytics, KestruneLocalization& localization,
                                               QWidget* parent)
    : QWidget(parent), model_(analytics) {
    (void)localization;  // observed for its language; the link follows the shared one, as the consent window does
    // The row reads and writes through closures on model_, a member of this widget, so the row
    // must not outlive it.
    switchRow_ = new SettingsSwitchRow(
        UsageAnalyticsSettingsModel::kTitle, model_.detail(), [this] { return model_.isOn(); },
        [this](bool on) { model_.setOn(on); });
    linkRow_ = new SettingsLinkRow(UsageAnalyticsSettingsModel::kLinkTitle, [] { openDetails(); });
    errorRows_ = new ErrorReportRows(TelemetryService::shared(), KestruneLocalization::shared());
    card_ = new SettingsCard(UsageAnalyticsSettingsModel::kCardSymbol, QColor(48, 176, 199),
                             UsageAnalyticsSettingsModel::kCardTitle, std::nullopt, this);
    // The order of this list is the order of the rows on the card.
    for (QWidget* row : std::initializer_list<QWidget*>{switchRow_, linkRow_, new SettingsRowDivider(), errorRows_}) {
        card_->content()->addWidget(row);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card_);
    refresh();

    // The service announces a change before it makes it, so reading it at once would show the old
    // state.
    subscription_ = analytics.objectWillChange().subscribe([this] { refresher_.schedule(); });
}

void UsageAnalyticsSettings::refresh() {
    switchRow_->setEnabled(model_.isEnabled());
    // The text is set again as well as the enabled state because both depend on whether analytics
    // is configured.
    if (switchRow_->detailLabel()) switchRow_->detailLabel()->setText(QString::fromStdString(model_.detail()));
    switchRow_->refresh();
}

void UsageAnalyticsSettings::openDetails() {
    PrivacyText::open(PrivacyText::kAnalyticsPrefix, KestruneLocalization::shared().language);
}

}  // namespace kestrune
