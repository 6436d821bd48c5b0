#pragma once

#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Platform/NotificationCenter.hpp"

#include <QWidget>

#include <string>

namespace kestrune {

class KestruneLocalization;
class SettingsLinkRow;
class SettingsSwitchRow;
class TelemetryService;

// What the error-report rows of the privacy card show and do, over the error-report service.
class ErrorReportRowsModel {
public:
    static constexpr const char* kTitle = "Send technical error reports";
    static constexpr const char* kDetail =
        "Versions, error codes and a sanitized technical log help improve Kestrune. Photos, file and mask names "
        "and catalog paths are excluded. You can turn sending off. Reports are stored on the server for 14 days.";
    static constexpr const char* kLinkTitle = "What data is sent\u2026";

    ErrorReportRowsModel(TelemetryService& telemetry, KestruneLocalization& localization)
        : telemetry_(telemetry), localization_(localization) {}

    // The switch follows the service (not the stored decision) and is never disabled.
    bool isOn() const;
    // Stores the decision with its time in the standard user defaults, then has the service apply it.
    void setOn(bool on);
    // Opens "Privacy/Telemetry-<language>.txt".
    void openDetails() const;

    TelemetryService& telemetry() const { return telemetry_; }

private:
    TelemetryService& telemetry_;
    KestruneLocalization& localization_;
};

// The two error-report rows of the privacy card: the switch and the link to the privacy text.
class ErrorReportRows : public QWidget {
public:
    ErrorReportRows(TelemetryService& telemetry, KestruneLocalization& localization, QWidget* parent = nullptr);

    SettingsSwitchRow* switchRow() const { return switchRow_; }
    SettingsLinkRow* linkRow() const { return linkRow_; }
    const ErrorReportRowsModel& model() const { return model_; }

private:
    ErrorReportRowsModel model_;
    SettingsSwitchRow* switchRow_ = nullptr;
    SettingsLinkRow* linkRow_ = nullptr;
    NextTurnRefresh switchRefresh_;  // redraws switchRow_
    ObserverHandle subscription_;
};

}  // namespace kestrune
