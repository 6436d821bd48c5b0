/*
 * Translates the event enumerations to their stored texts and back. Each enumeration has one
 * table, searched by value for writing and by text for reading, so the two directions cannot drift
 * apart. The public functions only pick the table. A new enumerator needs a row here as well, or
 * it is written as an empty text.
 */
#include "AnalyticsCore/AnalyticsEnumerations.hpp"

#include <array>
#include <utility>

namespace kestrune {
namespace {

template <class E, std::size_t N>
using Table = std::array<std::pair<E, std::string_view>, N>;

// The texts are not always the enumerators' names (permissionOpened is
// "kestrune_accessibility_opened"), so they cannot be derived from them. Changing one makes events
// already stored with the old text unreadable as that name. The row count is part of the type: one
// row too many does not compile, but one too few leaves a pair of the first enumerator and an
// empty text, and parsing "" would then succeed.
constexpr Table<AnalyticsName, 16> kNames{{
    {AnalyticsName::started, "kestrune_analytics_started"},
    {AnalyticsName::opened, "kestrune_app_opened"},
    {AnalyticsName::setupOpened, "kestrune_setup_opened"},
    {AnalyticsName::setupClosed, "kestrune_setup_closed"},
    {AnalyticsName::stepChanged, "kestrune_setup_step_changed"},
    {AnalyticsName::pluginInstallStarted, "kestrune_plugin_install_started"},
    {AnalyticsName::pluginInstallFinished, "kestrune_plugin_install_finished"},
    {AnalyticsName::permissionOpened, "kestrune_accessibility_opened"},
    {AnalyticsName::permissionGranted, "kestrune_accessibility_granted"},
    {AnalyticsName::lightroomRequested, "kestrune_lightroom_open_requested"},
    {AnalyticsName::connected, "kestrune_plugin_connected"},
    {AnalyticsName::setupCompleted, "kestrune_setup_completed"},
    {AnalyticsName::helpOpened, "kestrune_help_opened"},
    {AnalyticsName::syncAttempted, "kestrune_sync_attempted"},
    {AnalyticsName::syncStarted, "kestrune_sync_started"},
    {AnalyticsName::syncResult, "kestrune_sync_result"},
}};

constexpr Table<AnalyticsStep, 11> kSteps{{
    {AnalyticsStep::unknown, "unknown"},
    {AnalyticsStep::lightroomMissing, "lightroomMissing"},
    {AnalyticsStep::unsupportedLightroom, "unsupportedLightroom"},
    {AnalyticsStep::pluginMissing, "pluginMissing"},
    {AnalyticsStep::pluginOutdated, "pluginOutdated"},
    {AnalyticsStep::pluginNewer, "pluginNewer"},
    {AnalyticsStep::bundleUnavailable, "bundleUnavailable"},
    {AnalyticsStep::lightroomClosed, "lightroomClosed"},
    {AnalyticsStep::permissionMissing, "permissionMissing"},
    {AnalyticsStep::waitingForPlugin, "waitingForPlugin"},
    {AnalyticsStep::ready, "ready"},
}};

// "none" is also a text of kActions; the tables stay apart, so each reader finds the value of its
// own type.
constexpr Table<AnalyticsOutcome, 8> kOutcomes{{
    {AnalyticsOutcome::none, "none"},
    {AnalyticsOutcome::started, "started"},
    {AnalyticsOutcome::succeeded, "succeeded"},
    {AnalyticsOutcome::failed, "failed"},
    {AnalyticsOutcome::blocked, "blocked"},
    {AnalyticsOutcome::cancelled, "cancelled"},
    {AnalyticsOutcome::partial, "partial"},
    {AnalyticsOutcome::unconfirmed, "unconfirmed"},
}};

constexpr Table<AnalyticsAction, 7> kActions{{
    {AnalyticsAction::none, "none"},
    {AnalyticsAction::pluginInstall, "pluginInstall"},
    {AnalyticsAction::recordedSync, "recordedSync"},
    {AnalyticsAction::allSync, "allSync"},
    {AnalyticsAction::guide, "guide"},
    {AnalyticsAction::connectionHelp, "connectionHelp"},
    {AnalyticsAction::report, "report"},
}};

constexpr Table<AnalyticsCohort, 2> kCohorts{{
    {AnalyticsCohort::firstObserved, "firstObserved"},
    {AnalyticsCohort::previouslyConfigured, "previouslyConfigured"},
}};

// The view points at a string literal and stays valid for the whole run. A value without a row
// gives an empty view, not an error.
template <class E, std::size_t N>
std::string_view text(const Table<E, N>& table, E value) {
    for (const auto& [entry, raw] : table) {
        if (entry == value) return raw;
    }
    return {};
}

// The first matching row wins. No text occurs twice within a table, so reading back what `text`
// gave for a listed value returns that value. "Ready" finds nothing among the steps, as only
// "ready" is there.
template <class E, std::size_t N>
std::optional<E> parse(const Table<E, N>& table, std::string_view raw) {
    for (const auto& [entry, candidate] : table) {
        if (candidate == raw) return entry;
    }
    return std::nullopt;
}

}  // namespace

// The argument's type selects the overload and with it the table.
std::string_view rawValue(AnalyticsName value) { return text(kNames, value); }
std::string_view rawValue(AnalyticsStep value) { return text(kSteps, value); }
std::string_view rawValue(AnalyticsOutcome value) { return text(kOutcomes, value); }
std::string_view rawValue(AnalyticsAction value) { return text(kActions, value); }
std::string_view rawValue(AnalyticsCohort value) { return text(kCohorts, value); }

// Functions cannot be overloaded on the return type alone, so each reader has a name of its own.
std::optional<AnalyticsName> analyticsNameFromRawValue(std::string_view raw) { return parse(kNames, raw); }
std::optional<AnalyticsStep> analyticsStepFromRawValue(std::string_view raw) { return parse(kSteps, raw); }
std::optional<AnalyticsOutcome> analyticsOutcomeFromRawValue(std::string_view raw) { return parse(kOutcomes, raw); }
std::optional<AnalyticsAction> analyticsActionFromRawValue(std::string_view raw) { return parse(kActions, raw); }
std::optional<AnalyticsCohort> analyticsCohortFromRawValue(std::string_view raw) { return parse(kCohorts, raw); }

}  // namespace kestrune
