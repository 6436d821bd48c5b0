#pragma once

#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Platform/NotificationCenter.hpp"

#include <QWidget>

#include <string>

namespace kestrune {

class AnalyticsService;
class ErrorReportRows;
class KestruneLocalization;
class SettingsCard;
class SettingsLinkRow;
class SettingsSwitchRow;

// What the usage-analytics row of the privacy card shows and does, over the analytics service.
class UsageAnalyticsSettingsModel {
public:
    static constexpr const char* kCardTitle = "Privacy";
    static constexpr const char* kCardSymbol = "hand.raised.fill";
    static constexpr const char* kTitle = "Help improve Kestrune setup and use";
    static constexpr const char* kConfiguredDetail =
        "With your permission, Kestrune sends setup steps, versions and the sync result to PostHog EU under a "
        "random ID kept for 30 days. Photos, the catalog, screen recordings and keystrokes are not sent. "
        "You can turn this off at any time; unsent events are deleted.";
    static constexpr const char* kUnconfiguredDetail = "Analytics is not connected yet.";
    static constexpr const char* kLinkTitle = "About usage analytics\u2026";

    explicit UsageAnalyticsSettingsModel(AnalyticsService& analytics) : analytics_(analytics) {}

    std::string detail() const;
    // The row is usable only when the build carries an analytics configuration.
    bool isEnabled() const;
    bool isOn() const;
    // Stores the consent in the standard user defaults at the current time, then has the service
    // apply it.
    void setOn(bool on);

private:
    AnalyticsService& analytics_;
};

// The "Privacy" card of the settings window's General page: the usage-analytics switch, the link
// to its privacy text, a divider and the error-report rows.
class UsageAnalyticsSettings : public QWidget {
public:
    UsageAnalyticsSettings(AnalyticsService& analytics, KestruneLocalization& localization, QWidget* parent = nullptr);

    // Opens the usage-analytics privacy text in the shared interface language (also for the
    // first-run consent window).
    static void openDetails();

    SettingsCard* card() const { return card_; }
    SettingsSwitchRow* switchRow() const { return switchRow_; }
    SettingsLinkRow* linkRow() const { return linkRow_; }
    ErrorReportRows* errorReportRows() const { return errorRows_; }

private:
    void refresh();

    UsageAnalyticsSettingsModel model_;
    SettingsCard* card_ = nullptr;
    SettingsSwitchRow* switchRow_ = nullptr;
    SettingsLinkRow* linkRow_ = nullptr;
    ErrorReportRows* errorRows_ = nullptr;
    NextTurnRefresh refresher_{[this] { refresh(); }};
    ObserverHandle subscription_;
};

}  // namespace kestrune
