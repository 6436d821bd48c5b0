/*
 * Runs usage analytics from launch to termination. start loads the stored state, applies the
 * consent and then installs the observers and the timer that drive the rest. Milestones go through
 * record, which builds an event, offers it to state_ and persists the state if the event was
 * accepted; tick renews, samples, prunes and finally calls flush. running(), which needs both
 * consent and configuration, is the gate in front of recording, writing and ticking.
 * applyPreference is the one place here that moves between on and off, and it also renews an
 * expired flow.
 */
#include "Kestrune/Analytics/AnalyticsService.hpp"

#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Kestrune/Foundation/KestruneLocalization.hpp"
#include "Platform/ApplicationHost.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/UserDefaults.hpp"

#include <sys/stat.h>

#include <cmath>

namespace kestrune {

// Minus infinity makes the first connection sample due at once, whatever the uptime is, unless
// applyPreference has already taken one.
AnalyticsService::AnalyticsService() : lastSample_(-INFINITY), retryAfter_(-INFINITY) {
    Platform& platform = Platform::current();
    UserDefaults& defaults = UserDefaults::standard();
    enabled = AnalyticsConsent::enabled(defaults);
    consentDecided = AnalyticsConsent::hasDecision(defaults);
    root_ = platform.home.pluginExchange();
    directory_ = platform.home.applicationSupport() / "Analytics";
    if (auto resource = platform.mainBundle.resource(AnalyticsConfiguration::kResourceName, "json")) {
        if (auto bytes = read(*resource, kConfigurationLimit)) {
            auto configuration = AnalyticsConfiguration::decode(*bytes);
            // A configuration without a batch URL is dropped here, which leaves configured() false
            // for the life of the service.
            if (configuration && configuration->batchURL()) configuration_ = std::move(configuration);
        }
    }
}

AnalyticsService::~AnalyticsService() {
    if (timer_) timer_->cancel();
    cancelUpload();
}

AnalyticsService& AnalyticsService::shared() {
    static SharedInstance<AnalyticsService> instance;
    return instance.get([] { return std::make_shared<AnalyticsService>(); });
}

std::optional<std::string> AnalyticsService::read(const std::filesystem::path& file, std::size_t limit) const {
    return Files::readRegularFile(file, limit);
}

void AnalyticsService::start() {
    if (started_) return;
    started_ = true;
    Platform& platform = Platform::current();
    UserDefaults& defaults = UserDefaults::standard();
    // The migration comes before the two reads below, so that an adopted legacy answer already
    // counts in this launch.
    if (auto identifier = platform.mainBundle.bundleIdentifier()) AnalyticsConsent::migrateLegacyChoice(defaults, *identifier);
    enabled = AnalyticsConsent::enabled(defaults);
    consentDecided = AnalyticsConsent::hasDecision(defaults);
    if (running()) {
        if (auto bytes = read(directory_ / kStateFile, kStateLimit)) {
            if (auto stored = AnalyticsState::decode(*bytes)) state_ = std::move(*stored);
        }
    }
    // Runs after the state is loaded, so that a stored flow can be continued instead of being
    // replaced by a new one.
    applyPreference();

    // The callbacks hold a weak reference, since the service keeps their handles and a strong one
    // could keep it alive for good. This needs an instance owned by a shared_ptr, as shared()
    // makes it.
    std::weak_ptr<AnalyticsService> weak = weak_from_this();
    observer_ = platform.notifications.addObserver(kUserDefaultsDidChangeNotification, &defaults, DeliveryQueue::main,
                                                  [weak](const Notification&) {
                                                      if (auto self = weak.lock()) self->applyPreference();
                                                  });
    termination_ = platform.notifications.addObserver(kApplicationWillTerminateNotification, nullptr, DeliveryQueue::main,
                                                     [weak](const Notification&) {
                                                         if (auto self = weak.lock()) self->terminate();
                                                     });
    timer_ = platform.mainLoop.scheduleTimer(kTickInterval, true, RunLoopMode::defaultMode, [weak] {
        if (auto self = weak.lock()) self->tick();
    });
    logger_.info("Usage analytics ready; configured: %{bool,public}d; consent: %{bool,public}d",
                 {configured(), enabled.get()});
}

void AnalyticsService::applyPreference() {
    Platform& platform = Platform::current();
    UserDefaults& defaults = UserDefaults::standard();
    consentDecided = AnalyticsConsent::hasDecision(defaults);
    const bool on = AnalyticsConsent::enabled(defaults);
    const double now = platform.clock.now();
    // A flow whose start lies ahead of the clock (set back meanwhile) is as expired as an old one.
    const bool expired = on && state_.created() && !AnalyticsState::isLive(*state_.created(), now);
    // User defaults notifications also arrive for unrelated keys, so an unchanged choice stops
    // here. The first call must get through although start has already set enabled to the same
    // value, hence preferenceApplied_.
    if (preferenceApplied_ && !expired && on == enabled) return;
    preferenceApplied_ = true;
    enabled = on;

    if (running()) {
        const AnalyticsCohort cohort =
            defaults.boolean("setupCompleted") ? AnalyticsCohort::previouslyConfigured : AnalyticsCohort::firstObserved;
        const bool renewed = state_.enable(cohort, now);
        // A new flow starts without the old one's progress: the opening and the setup step are
        // recorded again, and a sync begun under the old flow is dropped without a result.
        if (renewed) {
            opened_ = false;
            lastStep_.reset();
            pending_.reset();
        }
        ConnectionSnapshot snapshot = ConnectionDiagnostics::capture();
        // Stored before the first record, which takes the application, plug-in and Lightroom
        // versions from snapshot_; without it the event would carry the version 0.0.
        snapshot_ = snapshot;
        lastSample_ = platform.clock.uptime();
        record(AnalyticsName::started, std::nullopt, AnalyticsOutcome::none, AnalyticsAction::none, std::nullopt, true);
        if (!opened_) {
            opened_ = true;
            record(AnalyticsName::opened, std::nullopt, AnalyticsOutcome::none, AnalyticsAction::none, std::nullopt, false);
        }
        // A setup page that is already open gets an opening in the new flow, and its time is
        // counted from now, so the closing event does not include time from before the renewal.
        if (renewed && setupVisible_) {
            setupSince_ = platform.clock.uptime();
            record(AnalyticsName::setupOpened, std::nullopt, AnalyticsOutcome::none, AnalyticsAction::none, std::nullopt,
                   false);
        }
        observe(snapshot);
        return;
    }
    cancelUpload();
    pending_.reset();
    // The state in memory is cleared along with the file, so a later persist has no old events to
    // write back.
    state_.revoke();
    opened_ = false;
    lastStep_.reset();
    snapshot_.reset();
    removeStateFile();
}

void AnalyticsService::removeStateFile() {
    // With an error code the removal does not throw on a file system error, and a missing file is
    // no error at all.
    std::error_code error;
    std::filesystem::remove(directory_ / kStateFile, error);
}

void AnalyticsService::record(AnalyticsName name, std::optional<AnalyticsStep> step, AnalyticsOutcome outcome,
                              AnalyticsAction action, std::optional<double> duration, bool once) {
    if (!running() || !state_.flow()) return;
    Platform& platform = Platform::current();
    const double now = platform.clock.now();
    // Searching backwards from position 0 tests the prefix alone: "/Applications/Kestrune.app"
    // matches, while an Applications folder inside a home directory does not.
    const bool inApplications = platform.mainBundle.bundlePath().string().rfind("/Applications/", 0) == 0;
    AnalyticsEnvironment environment(
        snapshot_ ? std::string_view(snapshot_->appVersion) : std::string_view("0.0"),
        snapshot_ && snapshot_->pluginVersion ? std::optional<std::string_view>(*snapshot_->pluginVersion) : std::nullopt,
        snapshot_ && snapshot_->lightroomVersion ? std::optional<std::string_view>(*snapshot_->lightroomVersion) : std::nullopt,
        KestruneLocalization::shared().language.get(), state_.cohort().value_or(AnalyticsCohort::firstObserved),
        inApplications);
    AnalyticsEvent event(name, *state_.flow(), sessionID_, std::move(environment),
                         step ? *step : lastStep_.value_or(AnalyticsStep::unknown), outcome, action, duration, now);
    // A refused event leaves the state file as it is and writes no log line.
    if (!state_.enqueue(event, once, now)) return;
    persist();
    logger_.debug("Product milestone queued: %{public}s", {std::string(rawValue(name))});
}

void AnalyticsService::persist() {
    if (!running() || !state_.flow()) return;
    auto bytes = state_.encoded();
    // State that cannot be encoded or is too large is not written, and the previous file stays in
    // place.
    if (!bytes || bytes->size() > kStateLimit) return;
    const auto path = directory_ / kStateFile;
    // The chain stops at the first failing step. The explicit chmod calls also bring a folder that
    // already existed to the wanted mode. A failure is just logged, and the events stay queued in
    // memory.
    bool written = Files::createDirectory(directory_, 0700) && ::chmod(directory_.c_str(), 0700) == 0 &&
                   Files::writeAtomically(path, *bytes, 0600, Files::WriteDurability::unsynced) &&
                   ::chmod(path.c_str(), 0600) == 0;
    if (!written) logger_.debug("Local analytics queue unavailable");
}

void AnalyticsService::tick() {
    if (!running()) return;
    Platform& platform = Platform::current();
    // Renewal comes first, so that a sample or sync result recorded by this tick belongs to the
    // new flow. applyPreference samples the connection itself and sets lastSample_, which spares a
    // second sample right below.
    if (state_.created() && !AnalyticsState::isLive(*state_.created(), platform.clock.now())) applyPreference();
    if (platform.clock.uptime() - lastSample_ >= kSampleInterval) {
        observe(ConnectionDiagnostics::capture());
        lastSample_ = platform.clock.uptime();
    }
    // resolvePendingSync reads pending_ without checking it, so this test is its precondition.
    if (pending_) resolvePendingSync();
    const std::size_t queued = state_.queue().size();
    state_.prune(platform.clock.now());
    // Comparing the sizes avoids rewriting the file every 2 s when nothing was pruned.
    if (state_.queue().size() != queued) persist();
    flush();
}

void AnalyticsService::terminate() {
    // The page is closed first, while events can still be recorded, so that its closing is part of
    // the state written at the end.
    setSetupVisible(false);
    if (timer_) timer_->cancel();
    timer_.reset();
    cancelUpload();
    persist();
}

}  // namespace kestrune
