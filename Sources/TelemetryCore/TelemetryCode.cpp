/*
 * Converts event codes and breadcrumbs to and from text through two constant tables, one per enum,
 * and uses that same text to cross from a code to a breadcrumb.
 */
#include "TelemetryCore/TelemetryCode.hpp"

#include "TelemetryCore/TelemetryRawValues.hpp"

namespace kestrune {
namespace {

// The entries name no enumerator, so position alone ties a text to its code: this order must
// follow the enum's declaration.
constexpr TelemetryRawValues<TelemetryCode, 10> kCodes{{
    "sync_error", "sync_unsupported", "sync_dispatch_rejected", "ai_update_failed", "correction_error",
    "connection_lost", "native_crash", "manual_report", "test_event", "state_change",
}};

constexpr TelemetryRawValues<TelemetryCrumb, 17> kCrumbs{{
    "sync_busy", "sync_idle", "recorder_ready", "recorder_waiting", "ai_running", "ai_done", "ai_failed",
    "correction_ready", "correction_active", "correction_paused", "correction_blocked", "correction_error",
    "sync_error", "sync_unsupported", "sync_dispatch_rejected", "connection_lost", "native_crash",
}};

}  // namespace

const std::array<TelemetryCode, 10>& allTelemetryCodes() {
    // Static storage keeps the returned reference valid after the call.
    static const std::array<TelemetryCode, 10> codes{
        TelemetryCode::syncError,       TelemetryCode::syncUnsupported, TelemetryCode::syncDispatchRejected,
        TelemetryCode::aiUpdateFailed,  TelemetryCode::correctionError, TelemetryCode::connectionLost,
        TelemetryCode::nativeCrash,     TelemetryCode::manualReport,    TelemetryCode::testEvent,
        TelemetryCode::stateChange,
    };
    return codes;
}

std::string_view toString(TelemetryCode code) { return kCodes.name(code); }
std::optional<TelemetryCode> telemetryCodeFromString(std::string_view text) { return kCodes.parse(text); }
std::string_view toString(TelemetryCrumb crumb) { return kCrumbs.name(crumb); }
std::optional<TelemetryCrumb> telemetryCrumbFromString(std::string_view text) { return kCrumbs.parse(text); }
// Looks the code's text up among the breadcrumbs: syncError gives "sync_error", which is there,
// while aiUpdateFailed gives "ai_update_failed", which is not, so the result is empty.
std::optional<TelemetryCrumb> crumbNamedLike(TelemetryCode code) { return kCrumbs.parse(toString(code)); }

}  // namespace kestrune
