// The plug-in state sampler of TelemetryService: once a second it reads Lightroom's process and a
// few small files of the plug-in exchange folder (from the disk only when they changed), keeps the
// context current, turns changes into breadcrumbs and events, journals a "state_change" when the
// context changed, and ends with `flush()`. It only reads the exchange folder.
#include "Kestrune/Telemetry/TelemetryService.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"

#include "CorrectionCore/ScrubStatus.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"
#include "TelemetryCore/TelemetryObservation.hpp"

namespace kestrune {
namespace {

constexpr std::size_t kAIStateLimit = 64;
constexpr std::size_t kGenerationLimit = 128;
constexpr std::size_t kStatusLimit = 2048;
constexpr double kConnectionRefreshInterval = 10;
constexpr double kOutageBeforeReport = 30;

// The unknown phase has no breadcrumb, so losing the status leaves no trace in the list.
std::optional<TelemetryCrumb> crumbForPhase(TelemetryPhase phase) {
    switch (phase) {
    case TelemetryPhase::ready: return TelemetryCrumb::correctionReady;
    case TelemetryPhase::active: return TelemetryCrumb::correctionActive;
    case TelemetryPhase::paused: return TelemetryCrumb::correctionPaused;
    case TelemetryPhase::blocked: return TelemetryCrumb::correctionBlocked;
    case TelemetryPhase::error: return TelemetryCrumb::correctionError;
    case TelemetryPhase::unknown: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// Compares each value with the one of the last tick and acts only on a difference, so a lasting
// state is noted once and not every second. The order matters: the observation, AI and correction
// steps fill the context, which is then compared as a whole.
void TelemetryService::sample() {
    Platform& platform = Platform::current();
    const double now = platform.clock.now();
    const double uptime = platform.clock.uptime();

    if (uptime - lastConnectionCheck_ >= kConnectionRefreshInterval) refreshConnection();

    auto running = platform.workspace.runningApplications(LightroomClassic::kBundleIdentifier);
    const bool lightroomRuns = !running.empty();
    const int pid = lightroomRuns ? running.front()->processIdentifier() : 0;

    std::optional<TelemetryObservation> observation;
    // A missing, empty, oversized or non-UTF-8 file gives no observation, which is handled like a
    // plug-in that does not answer.
    if (auto bytes = sampled(stateFile_, TelemetryObservation::kMaximumSize); bytes && Unicode::isValidUtf8(*bytes)) {
        observation = TelemetryObservation::parse(*bytes, now, platform.text);
    }

    if (lightroomRuns && observation) {
        context_.selected = observation->selected;
        context_.recorded = observation->recorded;
        context_.busy = observation->busy;
        // An empty lastReady_ differs from true as well, so the first good tick after launch also
        // leaves the breadcrumb.
        if (lastReady_ != true) {
            journal_.crumb(TelemetryCrumb::recorderReady);
            writeBoth();
        }
        lastReady_ = true;
        // lastBusy_ is empty after launch and after an outage, so the first observation notes its
        // state whether busy or idle.
        if (lastBusy_ != observation->busy) {
            journal_.crumb(observation->busy ? TelemetryCrumb::syncBusy : TelemetryCrumb::syncIdle);
            writeBoth();
        }
        lastBusy_ = observation->busy;
        // The same error seen on later ticks is not recorded again; once it has been absent for a
        // tick, its return counts as new.
        if (observation->error && observation->error != lastError_) record(*observation->error);
        lastError_ = observation->error;
        // The first observation only sets the baseline, because a rejection already in the file
        // may be old. If it shows A nothing is recorded; a later B is recorded once.
        if (rejectedBaseline_ && observation->rejected && observation->rejected != lastRejected_) {
            record(TelemetryCode::syncDispatchRejected);
        }
        lastRejected_ = observation->rejected;
        rejectedBaseline_ = true;
        // Remembers which process has answered, as only that one can later be reported as lost.
        connectedPID_ = pid;
        unavailableSince_.reset();
        connectionReported_ = false;
    } else {
        if (lastReady_ == true) {
            journal_.crumb(TelemetryCrumb::recorderWaiting);
            writeBoth();
        }
        lastReady_ = false;
        // Without an observation the old values would describe a state that no longer holds, so
        // the context and the comparison values start over.
        context_.selected = TelemetryBucket::zero;
        context_.recorded = TelemetryBucket::zero;
        context_.busy = false;
        lastError_.reset();
        lastRejected_.reset();
        lastBusy_.reset();
        rejectedBaseline_ = false;
        // Counts as an outage only while the process that once answered is still running; quitting
        // or restarting Lightroom goes to the other branch and resets it. If the first miss is at
        // uptime 100, a tick at 130 is not yet over the 30 seconds, while one at 131 records the
        // loss, once per outage.
        if (lightroomRuns && connectedPID_ == pid) {
            if (!unavailableSince_) unavailableSince_ = uptime;
            if (!connectionReported_ && uptime - *unavailableSince_ > kOutageBeforeReport) {
                record(TelemetryCode::connectionLost);
                connectionReported_ = true;
            }
        } else {
            connectedPID_.reset();
            unavailableSince_.reset();
            connectionReported_ = false;
        }
    }

    sampleAI();
    sampleCorrection(now);

    // The first tick finds no earlier context and so journals one. These events go to the journal
    // alone and are not queued for sending.
    if (lastJournalContext_ != context_) {
        lastJournalContext_ = context_;
        journal_.append(TelemetryEvent(TelemetryCode::stateChange, appVersion(), context_, journal_.breadcrumbs,
                                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, now),
                        now);
        writeBoth();
    }

    // Comes last, so an event recorded in this tick can be sent without waiting for the next.
    flush();
}

// The end of an update is noted only if it was seen running. A "done" or "failed" left in the file
// from before launch changes the context but adds no breadcrumb or event.
void TelemetryService::sampleAI() {
    std::string text;
    if (auto bytes = sampled(aiStateFile_, kAIStateLimit); bytes && Unicode::isValidUtf8(*bytes)) text = *bytes;
    // Missing or unfamiliar text becomes unknown.
    TelemetryAI state = telemetryAIFromString(text).value_or(TelemetryAI::unknown);
    context_.ai = state;
    if (state != lastAI_) {
        if (state == TelemetryAI::running) {
            journal_.crumb(TelemetryCrumb::aiRunning);
            writeBoth();
        } else if (lastAI_ == TelemetryAI::running && state == TelemetryAI::done) {
            journal_.crumb(TelemetryCrumb::aiDone);
            writeBoth();
        } else if (lastAI_ == TelemetryAI::running && state == TelemetryAI::failed) {
            journal_.crumb(TelemetryCrumb::aiFailed);
            writeBoth();
            record(TelemetryCode::aiUpdateFailed);
        }
    }
    lastAI_ = state;
}

// Picks the newest usable record from the two status files and takes its phase. With timestamps 50
// and 52 and matching generations the second wins; if only the first matches, it wins despite
// being older.
void TelemetryService::sampleCorrection(double now) {
    std::optional<std::string> generation;
    if (auto bytes = sampled(correctionGenerationFile_, kGenerationLimit); bytes && Unicode::isValidUtf8(*bytes)) {
        generation = std::move(bytes);
    }
    std::optional<std::pair<double, TelemetryPhase>> candidate;
    for (const auto& file : statusFiles_) {
        auto bytes = sampled(file, kStatusLimit);
        if (!bytes || !Unicode::isValidUtf8(*bytes)) continue;
        auto status = ScrubStatus::parse(*bytes, now);
        // A record of another generation belongs to an earlier run of the correction, and without
        // a readable generation file no record can be matched, so the phase becomes unknown.
        if (!status || !generation || status->generation != *generation) continue;
        auto phase = telemetryPhaseFromString(status->phase);
        if (!phase) continue;
        // On equal timestamps the file read first is kept.
        if (!candidate || status->timestamp > candidate->first) candidate = std::make_pair(status->timestamp, *phase);
    }
    TelemetryPhase phase = candidate ? candidate->second : TelemetryPhase::unknown;
    context_.correction = phase;
    if (phase != lastCorrection_) {
        if (auto crumb = crumbForPhase(phase)) {
            journal_.crumb(*crumb);
            writeBoth();
        }
        // Follows the breadcrumb and the context update, so the event carries both.
        if (phase == TelemetryPhase::error) record(TelemetryCode::correctionError);
    }
    lastCorrection_ = phase;
}

}  // namespace kestrune
