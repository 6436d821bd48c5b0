#pragma once

#include <optional>
#include <string_view>

namespace kestrune {

// The text-backed values of one usage-analytics event. Each raw value is the value's stored and
// wire form; parsing compares exactly (letter case included) and gives none for any other text.

// What happened.
enum class AnalyticsName {
    started,
    opened,
    setupOpened,
    setupClosed,
    stepChanged,
    pluginInstallStarted,
    pluginInstallFinished,
    permissionOpened,
    permissionGranted,
    lightroomRequested,
    connected,
    setupCompleted,
    helpOpened,
    syncAttempted,
    syncStarted,
    syncResult,
};

// The setup step the user was at: the connection check's issue, or `unknown`.
enum class AnalyticsStep {
    unknown,
    lightroomMissing,
    unsupportedLightroom,
    pluginMissing,
    pluginOutdated,
    pluginNewer,
    bundleUnavailable,
    lightroomClosed,
    permissionMissing,
    waitingForPlugin,
    ready,
};

// How the recorded action ended.
enum class AnalyticsOutcome { none, started, succeeded, failed, blocked, cancelled, partial, unconfirmed };

// Which user action the event belongs to.
enum class AnalyticsAction { none, pluginInstall, recordedSync, allSync, guide, connectionHelp, report };

// Whether setup had been completed when the flow began.
enum class AnalyticsCohort { firstObserved, previouslyConfigured };

std::string_view rawValue(AnalyticsName value);
std::string_view rawValue(AnalyticsStep value);
std::string_view rawValue(AnalyticsOutcome value);
std::string_view rawValue(AnalyticsAction value);
std::string_view rawValue(AnalyticsCohort value);

std::optional<AnalyticsName> analyticsNameFromRawValue(std::string_view text);
std::optional<AnalyticsStep> analyticsStepFromRawValue(std::string_view text);
std::optional<AnalyticsOutcome> analyticsOutcomeFromRawValue(std::string_view text);
std::optional<AnalyticsAction> analyticsActionFromRawValue(std::string_view text);
std::optional<AnalyticsCohort> analyticsCohortFromRawValue(std::string_view text);

}  // namespace kestrune
