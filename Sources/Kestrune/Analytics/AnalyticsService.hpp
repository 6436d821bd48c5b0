#pragma once

#include "AnalyticsCore/AnalyticsConfiguration.hpp"
#include "AnalyticsCore/AnalyticsConsent.hpp"
#include "AnalyticsCore/AnalyticsState.hpp"
#include "AnalyticsCore/AnalyticsTransport.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Platform/Logger.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/RunLoop.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

namespace kestrune {

// Usage analytics of the running application. With the user's consent and a valid analytics
// configuration among the bundle's resources it turns product milestones into events of the
// current flow, keeps them in "state.json" in Library/Application Support/Kestrune/Analytics
// (folder 0700, file 0600, written whole and atomically) and sends them in batches of at most 20,
// one upload at a time, backing off after failures. Without consent or configuration it records,
// writes and sends nothing, and going off deletes the file.
//
// Main thread only. Waits and durations (the retry time, the 10 s connection sample, the setup
// page's time, a pending sync's age) run on the uptime clock, so a wall clock set back stalls
// nothing; event times, the flow's age and the daily quota use the wall clock.
class AnalyticsService final : public ObservableObject, public std::enable_shared_from_this<AnalyticsService> {
public:
    static constexpr const char* kStateFile = "state.json";
    static constexpr std::size_t kStateLimit = 524288;
    static constexpr std::size_t kConfigurationLimit = 1024;
    static constexpr const char* kGenerationFile = "Kestrune.tracked-generation";
    static constexpr std::size_t kGenerationLimit = 64;
    static constexpr double kTickInterval = 2;
    static constexpr double kSampleInterval = 10;
    static constexpr double kPendingSyncLimit = 125;
    static constexpr std::size_t kBatchSize = 20;
    static constexpr int kMaximumFailures = 7;

    AnalyticsService();
    ~AnalyticsService() override;
    AnalyticsService(const AnalyticsService&) = delete;
    AnalyticsService& operator=(const AnalyticsService&) = delete;

    static AnalyticsService& shared();

    // The stored consent allows analytics (whether or not the build is configured).
    PublishedIfChanged<bool> enabled{*this, false};
    // A consent decision of the current version is stored.
    PublishedIfChanged<bool> consentDecided{*this, false};
    // The bundle carries a configuration with a batch URL (read once, when the service is made).
    bool configured() const { return configuration_ && configuration_->batchURL(); }

    // Once, at launch: adopts a legacy answer, loads "state.json" (when analytics runs), applies
    // the consent, observes the user defaults and termination and starts the 2 s tick.
    void start();
    // Brings the service in line with the stored consent: a running preference continues the
    // stored flow (or starts a new one) and queues the opening milestones; an off one cancels the
    // upload, forgets everything and deletes "state.json".
    void applyPreference();
    // Builds one event of the current flow and queues it (within the state's limits); `step`
    // defaults to the last step seen. Nothing unless analytics runs.
    void record(AnalyticsName name, std::optional<AnalyticsStep> step, AnalyticsOutcome outcome, AnalyticsAction action,
                std::optional<double> duration, bool once);
    // Writes "state.json" (not when its JSON exceeds 524288 bytes).
    void persist();
    // The 2 s tick: a flow past its time is renewed, the connection sampled every 10 s, a pending
    // sync resolved, the queue pruned, and the next batch sent when due.
    void tick();
    // Starts the upload of the oldest 20 events when sending is allowed and due.
    void flush();
    // The application will terminate: the setup page counts as closed, the tick stops, an upload
    // is cancelled (its events stay queued) and the state is written.
    void terminate();
    // A regular file's bytes when it holds at most `limit` bytes; none otherwise.
    std::optional<std::string> read(const std::filesystem::path& file, std::size_t limit) const;

    // Whether the setup page is visible; records its opening and closing while analytics runs.
    void setSetupVisible(bool visible);
    // A connection check's result: the setup step, Accessibility, the plug-in's answer, setup done.
    void observe(const ConnectionSnapshot& snapshot);
    // A single user action (opening Lightroom, the permission, help).
    void action(AnalyticsName name, AnalyticsAction action, AnalyticsOutcome outcome);
    // The tracked-edits service wrote a "dispatch-v1" request (its whole text): it becomes the
    // pending sync, whose end the tick reads from the plug-in's result record.
    void syncStarted(const std::string& request, bool all);

    // What the service holds, for views and tests.
    const AnalyticsState& state() const { return state_; }
    const std::optional<AnalyticsConfiguration>& configuration() const { return configuration_; }
    const Uuid& sessionID() const { return sessionID_; }
    const std::optional<ConnectionSnapshot>& snapshot() const { return snapshot_; }
    const std::optional<AnalyticsStep>& lastStep() const { return lastStep_; }
    bool setupVisible() const { return setupVisible_; }
    bool hasPendingSync() const { return pending_.has_value(); }
    int failures() const { return failures_; }
    double retryAfter() const { return retryAfter_; }  // on the uptime clock
    bool uploading() const { return upload_ != nullptr; }
    bool isStarted() const { return started_; }
    const std::filesystem::path& directory() const { return directory_; }
    const std::filesystem::path& root() const { return root_; }

private:
    struct PendingSync {
        Uuid id;
        std::string generation;
        AnalyticsAction action = AnalyticsAction::recordedSync;
        double time = 0;  // uptime
    };
    struct Upload {
        std::shared_ptr<HttpsTask> task;
        bool cancelled = false;
    };

    bool running() const { return enabled && configured(); }
    void cancelUpload();
    void finishUpload(const Uuid& flow, const std::unordered_set<Uuid>& ids, bool accepted);
    void resolvePendingSync();
    void endPendingSync(AnalyticsOutcome outcome);
    void removeStateFile();

    Logger logger_{"com.kestrune.app", "UsageAnalytics"};
    AnalyticsState state_;
    Uuid sessionID_ = Uuid::random();
    TimerHandle timer_;
    ObserverHandle observer_;
    ObserverHandle termination_;
    std::shared_ptr<Upload> upload_;
    bool started_ = false;
    bool preferenceApplied_ = false;
    bool opened_ = false;
    bool setupVisible_ = false;
    std::optional<double> setupSince_;  // uptime
    std::optional<AnalyticsStep> lastStep_;
    std::optional<ConnectionSnapshot> snapshot_;
    double lastSample_;   // uptime
    double retryAfter_;   // uptime
    int failures_ = 0;
    std::optional<PendingSync> pending_;
    AnalyticsTransport transport_;
    std::filesystem::path root_;
    std::filesystem::path directory_;
    std::optional<AnalyticsConfiguration> configuration_;
};

}  // namespace kestrune
