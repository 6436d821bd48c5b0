#pragma once

#include "CorrectionCore/PublishedIfChanged.hpp"
#include "Platform/FileSnapshotCache.hpp"
#include "Platform/HttpsClient.hpp"
#include "Platform/Logger.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/RunLoop.hpp"
#include "TelemetryCore/TelemetryEvent.hpp"
#include "TelemetryCore/TelemetryJournal.hpp"
#include "TelemetryCore/TelemetryOutbox.hpp"
#include "TelemetryNative/NativeCrashRecorder.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The application's error reports: the journal of recent events and breadcrumbs and the outbox of
// events waiting to be sent, in memory and as "journal.json" and "outbox.json" in
// Library/Application Support/Kestrune/Diagnostics (folder 0700, files 0600, written whole and
// atomically); the current context every event carries; the native crash recorder; the 1 s sampler
// of the plug-in's state files; and delivery of the outbox, one event at a time, when the user
// allowed automatic reports and the bundle carries the configuration resource.
//
// Main thread only. Waits (the retry time, the 10 s connection refresh, the 30 s outage) run on the
// uptime clock, so a wall clock set back stalls nothing; event hours, quota days and the freshness
// of the plug-in's records use the wall clock.
class TelemetryService final : public ObservableObject, public std::enable_shared_from_this<TelemetryService> {
public:
    // The result of one upload.
    enum class Delivery { delivered, retry, rejected };

    static constexpr const char* kJournalFile = "journal.json";
    static constexpr const char* kOutboxFile = "outbox.json";
    static constexpr const char* kUnreadableSuffix = ".unreadable";
    static constexpr std::size_t kStoreLimit = 1048576;
    static constexpr std::size_t kReportLimit = 32768;
    static constexpr std::size_t kAnswerLimit = 1024;
    static constexpr std::size_t kConfigurationLimit = 1024;
    static constexpr const char* kEndpointPath = "/v1/events";
    static constexpr const char* kConfigurationResource = "KestruneTelemetry";

    TelemetryService();
    ~TelemetryService() override;

    static TelemetryService& shared();

    // Automatic error reports are on (the stored decision, as last applied).
    PublishedIfChanged<bool> automatic{*this, false};

    // Once, when launch completes: the folder, both stores, the connection, a crash of the earlier
    // run, the crash recorder, the observers and the 1 s sampler. A second call does nothing.
    void start();
    // At termination: the sampler stops, an upload in flight is cancelled, both files are written.
    void stop();
    // Re-reads the stored decision; a change switches queuing and sending on or off.
    void applyPreference();
    // The manual report of Report a Problem: the current context, the breadcrumbs, the note and the
    // last earlier events (up to 8), as many as keep its compact JSON within 32768 bytes.
    TelemetryEvent prepareReport(std::string_view note);
    // Journals an event of `code` (and queues it when automatic reports are on); writes both files.
    void record(TelemetryCode code, std::optional<TelemetryCrash> crash = std::nullopt,
                std::optional<std::string> version = std::nullopt);
    // Takes the connection check's issue and versions into the context.
    void refreshConnection();
    // The bundle's version when it matches the version pattern, else "0.0".
    std::string appVersion() const;
    // A regular file's bytes when it holds 1 to `limit` bytes; none otherwise.
    std::optional<std::string> read(const std::filesystem::path& file, std::size_t limit) const;
    // The same for the exchange files the sampler looks at every second: each is read from the disk
    // again only when it changed.
    std::optional<std::string> sampled(const std::filesystem::path& file, std::size_t limit);
    // Writes a store into the diagnostics folder (not when its JSON exceeds 1 MiB).
    void write(const TelemetryJournal& journal, const std::string& name);
    void write(const TelemetryOutbox& outbox, const std::string& name);

    // One tick of the plug-in state sampler (run by the 1 s timer).
    void sample();

    // The error-report endpoint: the built-in one, when the bundle's resource "KestruneTelemetry.json"
    // (at most 1024 bytes) confirms it exactly; none otherwise.
    std::optional<std::string> endpoint() const;
    // Starts the upload of the oldest queued event when sending is allowed and due.
    void flush();
    // Sends one event; `done` runs on the main thread with the result (never after the returned
    // task was cancelled). Changes no state of the service.
    std::shared_ptr<HttpsTask> post(const TelemetryEvent& event, const std::string& url,
                                    std::function<void(Delivery)> done) const;
    // What an answer means for the event with `id` sent to `url`.
    static Delivery delivery(const HttpsResult& result, const std::string& url, const Uuid& id);

    // The built-in endpoint: "https://" + the build's error-report host + "/v1/events"; none in a
    // build without a host (or with a host that is not one).
    static std::optional<std::string> builtInEndpoint();
    // Tests and the live session point the built-in endpoint at their own server.
    void overrideBuiltInEndpoint(std::optional<std::string> endpoint) { endpointOverride_ = std::move(endpoint); }

    // What the service holds, for views and tests.
    const TelemetryJournal& journal() const { return journal_; }
    const TelemetryOutbox& outbox() const { return outbox_; }
    const TelemetryContext& context() const { return context_; }
    int failures() const { return failures_; }
    double nextRetry() const { return nextRetry_; }  // on the uptime clock
    bool uploading() const { return upload_ != nullptr; }
    bool isStarted() const { return started_; }
    bool recorderRunning() const { return recorder_ != nullptr; }
    const std::filesystem::path& directory() const { return directory_; }
    const std::filesystem::path& root() const { return root_; }

private:
    struct Upload {
        std::shared_ptr<HttpsTask> request;
        bool cancelled = false;
    };

    template <class Store>
    void writeStore(const Store& store, const std::string& name);
    void writeBoth();
    template <class Store>
    std::optional<Store> load(const std::string& name);
    void startCrashRecorder();
    void cancelUpload();
    void finishUpload(const Uuid& id, Delivery result);
    void sampleCorrection(double now);
    void sampleAI();

    Logger logger_{"com.kestrune.app", "Telemetry"};
    TelemetryJournal journal_;
    TelemetryOutbox outbox_;
    TelemetryContext context_;
    TelemetryEncodingCache encodings_;
    TimerHandle timer_;
    ObserverHandle observer_;
    ObserverHandle termination_;
    std::shared_ptr<Upload> upload_;
    std::unique_ptr<NativeCrashRecorder> recorder_;
    std::optional<TelemetryCode> lastError_;
    std::optional<Uuid> lastRejected_;
    bool rejectedBaseline_ = false;
    std::optional<TelemetryContext> lastJournalContext_;
    std::optional<bool> lastBusy_;
    std::optional<bool> lastReady_;
    TelemetryAI lastAI_ = TelemetryAI::unknown;
    TelemetryPhase lastCorrection_ = TelemetryPhase::unknown;
    double lastConnectionCheck_;          // uptime
    std::optional<double> unavailableSince_;  // uptime
    std::optional<int> connectedPID_;
    bool connectionReported_ = false;
    double nextRetry_;  // uptime
    int failures_ = 0;
    bool started_ = false;
    std::filesystem::path directory_;
    std::filesystem::path root_;
    std::optional<std::string> endpointOverride_;
    // The sampler's files, and their cache. A folder watch would save nothing at one look a second
    // (each file's status is asked again after a second anyway) and would make every look read
    // through a second's worth of the exchange folder's changes first.
    std::filesystem::path stateFile_;
    std::filesystem::path aiStateFile_;
    std::filesystem::path correctionGenerationFile_;
    std::filesystem::path statusFiles_[2];
    FileSnapshotCache sampledFiles_{16, FileSnapshotCache::StatusQueries::everyRead};
};

}  // namespace kestrune
