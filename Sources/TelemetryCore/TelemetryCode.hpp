#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kestrune {

// The kind of an error-report event. The text form (stored, sent, logged) is its raw value.
enum class TelemetryCode {
    syncError,             // "sync_error"
    syncUnsupported,       // "sync_unsupported": keeps `unsupported`
    syncDispatchRejected,  // "sync_dispatch_rejected"
    aiUpdateFailed,        // "ai_update_failed"
    correctionError,       // "correction_error"
    connectionLost,        // "connection_lost"
    nativeCrash,           // "native_crash": keeps `crash`
    manualReport,          // "manual_report": keeps `note` and `recentEvents`
    testEvent,             // "test_event"
    stateChange,           // "state_change"
};

// Every code, in declaration order.
const std::array<TelemetryCode, 10>& allTelemetryCodes();
std::string_view toString(TelemetryCode code);
std::optional<TelemetryCode> telemetryCodeFromString(std::string_view text);

// A breadcrumb: a short mark of what happened, kept in order in the journal.
enum class TelemetryCrumb {
    syncBusy,              // "sync_busy"
    syncIdle,              // "sync_idle"
    recorderReady,         // "recorder_ready"
    recorderWaiting,       // "recorder_waiting"
    aiRunning,             // "ai_running"
    aiDone,                // "ai_done"
    aiFailed,              // "ai_failed"
    correctionReady,       // "correction_ready"
    correctionActive,      // "correction_active"
    correctionPaused,      // "correction_paused"
    correctionBlocked,     // "correction_blocked"
    correctionError,       // "correction_error"
    syncError,             // "sync_error"
    syncUnsupported,       // "sync_unsupported"
    syncDispatchRejected,  // "sync_dispatch_rejected"
    connectionLost,        // "connection_lost"
    nativeCrash,           // "native_crash"
};

std::string_view toString(TelemetryCrumb crumb);
std::optional<TelemetryCrumb> telemetryCrumbFromString(std::string_view text);
// The breadcrumb whose raw value is the code's, if there is one.
std::optional<TelemetryCrumb> crumbNamedLike(TelemetryCode code);

}  // namespace kestrune
