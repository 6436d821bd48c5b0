// AnalyticsService's product milestones: the setup page, the connection check's steps, single user
// actions and the outcome of dispatched syncs.
#include "Kestrune/Analytics/AnalyticsService.hpp"

#include "AnalyticsCore/AnalyticsSyncResult.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"

namespace kestrune {

// Repeated calls with the same value do nothing. The flag is kept even while analytics is off,
// because applyPreference uses it to record the opening of a page that was already visible when a
// flow starts.
void AnalyticsService::setSetupVisible(bool visible) {
    if (visible == setupVisible_) return;
    setupVisible_ = visible;
    if (!running()) return;
    const double uptime = Platform::current().clock.uptime();
    if (visible) {
        setupSince_ = uptime;
        record(AnalyticsName::setupOpened, std::nullopt, AnalyticsOutcome::none, AnalyticsAction::none, std::nullopt, false);
        return;
    }
    std::optional<double> duration;
    // Without a known start the closing event goes out with no duration.
    if (setupSince_) duration = uptime - *setupSince_;
    record(AnalyticsName::setupClosed, std::nullopt, AnalyticsOutcome::none, AnalyticsAction::none, duration, false);
    setupSince_.reset();
}

void AnalyticsService::observe(const ConnectionSnapshot& snapshot) {
    if (!running()) return;
    // Stored before the events below, whose environment record builds from this snapshot.
    snapshot_ = snapshot;
    const auto issue = snapshot.issue();
    const AnalyticsStep step = analyticsStepFromRawValue(toString(issue)).value_or(AnalyticsStep::unknown);
    // A step event is recorded on a change alone: samples that give the same issue every 10 s add
    // none, while the first one after a reset does, as lastStep_ is then empty.
    if (lastStep_ != step) {
        lastStep_ = step;
        record(AnalyticsName::stepChanged, step, AnalyticsOutcome::none, AnalyticsAction::none, std::nullopt, false);
    }
    // This and the following milestones are offered on every matching sample; the final true marks
    // them as once, which leaves it to the state to turn repeats away.
    if (snapshot.accessibilityGranted) {
        record(AnalyticsName::permissionGranted, std::nullopt, AnalyticsOutcome::none, AnalyticsAction::none, std::nullopt,
               true);
    }
    if (snapshot.heartbeatFresh) {
        record(AnalyticsName::connected, std::nullopt, AnalyticsOutcome::none, AnalyticsAction::none, std::nullopt, true);
    }
    if (issue == ConnectionSnapshot::Issue::ready) {
        record(AnalyticsName::setupCompleted, AnalyticsStep::ready, AnalyticsOutcome::none, AnalyticsAction::none,
               std::nullopt, true);
    }
}

void AnalyticsService::action(AnalyticsName name, AnalyticsAction action, AnalyticsOutcome outcome) {
    record(name, std::nullopt, outcome, action, std::nullopt, false);
}

void AnalyticsService::syncStarted(const std::string& request, bool all) {
    if (!running()) return;
    const auto parts = Unicode::splitAtLineFeeds(request);
    // The request is checked in full before pending_ is touched, so a malformed one leaves the
    // current sync waiting. The second line is the sync's identifier and the third the plug-in's
    // generation.
    if (parts.size() <= 3 || parts[0] != "dispatch-v1") return;
    auto id = Uuid::parse(parts[1]);
    if (!id || !Uuid::parse(parts[2])) return;
    // There is room for one pending sync, so an unfinished one is closed before it is overwritten.
    if (pending_) endPendingSync(AnalyticsOutcome::unconfirmed);
    const AnalyticsAction action = all ? AnalyticsAction::allSync : AnalyticsAction::recordedSync;
    pending_ = PendingSync{*id, std::string(parts[2]), action, Platform::current().clock.uptime()};
    record(AnalyticsName::syncStarted, std::nullopt, AnalyticsOutcome::started, action, std::nullopt, false);
}

// Needs a pending sync. It is copied and cleared before recording; one started at uptime 100 and
// ended at 107 is reported with a duration of 7 s.
void AnalyticsService::endPendingSync(AnalyticsOutcome outcome) {
    PendingSync sync = *pending_;
    pending_.reset();
    record(AnalyticsName::syncResult, std::nullopt, outcome, sync.action, Platform::current().clock.uptime() - sync.time,
           false);
}

void AnalyticsService::resolvePendingSync() {
    Platform& platform = Platform::current();
    auto generation = read(root_ / kGenerationFile, kGenerationLimit);
    // The generation is checked before the result, so that a result is read only while the plug-in
    // that got the request is still the current one.
    if (!generation || !Unicode::isValidUtf8(*generation) || Unicode::trimmed(*generation) != pending_->generation) {
        // The plug-in started again, or is gone: the sync's end will never be reported.
        endPendingSync(AnalyticsOutcome::unconfirmed);
        return;
    }
    const std::string current = Unicode::trimmed(*generation);
    if (auto text = read(root_ / AnalyticsSyncResult::kFileName, AnalyticsSyncResult::kMaximumSize);
        text && Unicode::isValidUtf8(*text)) {
        if (auto result = AnalyticsSyncResult::parse(*text, current, pending_->id, platform.clock.now())) {
            endPendingSync(result->outcome);
            return;
        }
    }
    // The limit comes after the result check, so a result found late still counts. A sync started
    // at uptime 1000 keeps waiting at 1125 and is given up at the first tick after that.
    if (platform.clock.uptime() - pending_->time > kPendingSyncLimit) endPendingSync(AnalyticsOutcome::unconfirmed);
}

}  // namespace kestrune
