/*
 * Holds diagnostic events in two lists with different uses: the journal feeds the manual report,
 * the outbox is what flush() drains. An error code becomes an event in record(), which adds it to
 * the journal and, while automatic reports are on, to the outbox as well. start() loads the lists,
 * fills the context and then sets a timer whose ticks run sample(), which updates the context and
 * ends in flush(). Changes are made in memory first and then written with writeBoth(), so a failed
 * write loses nothing while the process runs.
 */
#include "Kestrune/Telemetry/TelemetryService.hpp"

#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Platform/ApplicationHost.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/UserDefaults.hpp"
#include "TelemetryCore/TelemetryPreference.hpp"

#include <sys/stat.h>

#include <cmath>
#include <exception>

namespace kestrune {

TelemetryService::TelemetryService()
    : lastConnectionCheck_(-INFINITY), nextRetry_(-INFINITY) {
    automatic = TelemetryPreference::automatic(UserDefaults::standard());
    const HomeFolders& home = Platform::current().home;
    root_ = home.pluginExchange();
    directory_ = home.applicationSupport() / "Diagnostics";
    stateFile_ = root_ / "Kestrune.tracked-state";
    aiStateFile_ = root_ / "Kestrune.ai-update-state";
    const auto correction = root_ / "KestruneQuorvale";
    correctionGenerationFile_ = correction / "generation";
    statusFiles_[0] = correction / "status-a";
    statusFiles_[1] = correction / "status-b";
}

// Writes nothing to disk; saving the stores at the end of a run is the work of stop().
TelemetryService::~TelemetryService() {
    if (timer_) timer_->cancel();
    cancelUpload();
}

TelemetryService& TelemetryService::shared() {
    static SharedInstance<TelemetryService> instance;
    return instance.get([] { return std::make_shared<TelemetryService>(); });
}

// An empty file counts as absent, so callers get either content or nothing.
std::optional<std::string> TelemetryService::read(const std::filesystem::path& file, std::size_t limit) const {
    auto bytes = Files::readRegularFile(file, limit);
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

std::optional<std::string> TelemetryService::sampled(const std::filesystem::path& file, std::size_t limit) {
    auto bytes = sampledFiles_.read(file.native(), limit);
    if (!bytes || bytes->empty()) return std::nullopt;
    return *bytes;
}

// Stores are rewritten after every event: each is replaced whole (never half written), without
// waiting for the disk, and events already encoded are not encoded again.
template <class Store>
void TelemetryService::writeStore(const Store& store, const std::string& name) {
    auto bytes = store.encoded(encodings_);
    // A store over the limit is not written, and the file from the last successful write stays as
    // it is.
    if (!bytes || bytes->size() > kStoreLimit) return;
    auto path = directory_ / name;
    if (!Files::writeAtomically(path, *bytes, 0600, Files::WriteDurability::unsynced) || ::chmod(path.c_str(), 0600) != 0) {
        logger_.debug("Local diagnostic store unavailable");
    }
}

void TelemetryService::write(const TelemetryJournal& journal, const std::string& name) { writeStore(journal, name); }
void TelemetryService::write(const TelemetryOutbox& outbox, const std::string& name) { writeStore(outbox, name); }

void TelemetryService::writeBoth() {
    write(journal_, kJournalFile);
    write(outbox_, kOutboxFile);
    // Runs after both writes, because an event may be in either list; encodings of events that
    // have left both are no longer needed.
    encodings_.keepOnly({&journal_.events, &outbox_.events});
}

// A store is read with the limit it is written with. One that is there but cannot be used
// (oversized, not JSON, an unknown value) is set aside once, beside it, before it is overwritten;
// its events are brought within the event rules before they are used or sent.
template <class Store>
std::optional<Store> TelemetryService::load(const std::string& name) {
    auto path = directory_ / name;
    std::optional<Store> store;
    if (auto bytes = read(path, kStoreLimit)) store = Store::decode(*bytes);
    if (store) {
        store->bringWithinRules();
        return store;
    }
    struct stat info {};
    // lstat does not follow symbolic links, so a link, a folder, a missing file or an empty one is
    // left alone. Otherwise "outbox.json" becomes "outbox.json.unreadable", replacing one set
    // aside earlier.
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        auto aside = path;
        aside += kUnreadableSuffix;
        if (::rename(path.c_str(), aside.c_str()) == 0) ::chmod(aside.c_str(), 0600);
    }
    return std::nullopt;
}

void TelemetryService::start() {
    if (started_) return;
    started_ = true;
    Platform& platform = Platform::current();
    const double now = platform.clock.now();

    Files::createDirectory(directory_, 0700);
    ::chmod(directory_.c_str(), 0700);
    if (auto journal = load<TelemetryJournal>(kJournalFile)) journal_ = std::move(*journal);
    // With automatic reports off the stored outbox is not loaded, and the writeBoth() below
    // replaces it with an empty one, so events queued in an earlier run are not sent later.
    if (automatic) {
        if (auto outbox = load<TelemetryOutbox>(kOutboxFile)) outbox_ = std::move(*outbox);
    }
    journal_.prune(now);
    outbox_.prune(now);
    writeBoth();
    // Has to come before the crash recorder: a crash of the earlier run is recorded there at once
    // and takes its context from here.
    refreshConnection();
    startCrashRecorder();

    // The callbacks hold only a weak reference, so the timer and observers do not keep the service
    // alive. This needs an instance owned by a shared_ptr, as shared() makes it; otherwise lock()
    // fails and no tick does anything.
    std::weak_ptr<TelemetryService> weak = weak_from_this();
    observer_ = platform.notifications.addObserver(kUserDefaultsDidChangeNotification, &UserDefaults::standard(),
                                                  DeliveryQueue::main, [weak](const Notification&) {
                                                      if (auto self = weak.lock()) self->applyPreference();
                                                  });
    termination_ = platform.notifications.addObserver(kApplicationWillTerminateNotification, nullptr,
                                                     DeliveryQueue::main, [weak](const Notification&) {
                                                         if (auto self = weak.lock()) self->stop();
                                                     });
    timer_ = platform.mainLoop.scheduleTimer(1.0, true, RunLoopMode::defaultMode, [weak] {
        if (auto self = weak.lock()) self->sample();
    });
}

// Works on a local recorder and stores it in recorder_ only after it has started, so
// recorderRunning() is true only for a running one. Both failures are logged and leave the service
// working without it.
void TelemetryService::startCrashRecorder() {
    std::unique_ptr<NativeCrashRecorder> recorder;
    try {
        recorder = std::make_unique<NativeCrashRecorder>(Platform::current().home.caches() / "com.kestrune.app" /
                                                         "CrashReports");
    } catch (const std::exception&) {
        logger_.error("Local crash recorder unavailable");
        return;
    }
    // Taken before the start, so the earlier crash is recorded even if the recorder then fails to
    // start. The event carries the version saved with the crash, which an update may have made
    // different from the current one.
    if (auto pending = recorder->takePending()) {
        journal_.crumb(TelemetryCrumb::nativeCrash);
        record(TelemetryCode::nativeCrash, std::move(pending->crash), std::move(pending->version));
    }
    try {
        recorder->start();
    } catch (const std::exception&) {
        logger_.error("Local crash recorder unavailable");
        return;
    }
    recorder_ = std::move(recorder);
    logger_.info("Local crash recorder ready; automatic sending: %{bool,public}d", {automatic.get()});
}

void TelemetryService::stop() {
    if (timer_) timer_->cancel();
    timer_.reset();
    // The event of a cancelled upload is still in the outbox, since only finishUpload() removes
    // it, and so the write below saves it for the next run.
    cancelUpload();
    writeBoth();
}

void TelemetryService::applyPreference() {
    bool decision = TelemetryPreference::automatic(UserDefaults::standard());
    // The notification comes for changes to other settings too; without this test each of them
    // would restart or clear the queue.
    if (decision == automatic) return;
    automatic = decision;
    if (decision) {
        // Drops a wait left from before, so sending need not sit it out. Events journaled while
        // reports were off are not queued afterwards.
        nextRetry_ = -INFINITY;
        flush();
    } else {
        // The upload is cancelled before the queue is emptied, so a late answer changes nothing,
        // and the empty outbox is written at once so that no queued event remains on disk.
        cancelUpload();
        outbox_.clear();
        writeBoth();
    }
    logger_.info("Automatic error sending changed: %{bool,public}d", {decision});
}

void TelemetryService::refreshConnection() {
    Platform& platform = Platform::current();
    ConnectionSnapshot snapshot = ConnectionDiagnostics::capture();
    // An issue without a telemetry counterpart is carried as unknown.
    context_.issue = telemetryIssueFromString(toString(snapshot.issue())).value_or(TelemetryIssue::unknown);
    context_.pluginVersion = TelemetryEvent::safeVersion(snapshot.pluginVersion);
    context_.lightroomVersion = TelemetryEvent::safeVersion(snapshot.lightroomVersion);
    lastConnectionCheck_ = platform.clock.uptime();

    const double now = platform.clock.now();
    // The counts before pruning show whether anything expired; this runs about every ten seconds,
    // and the files are rewritten only when an event was dropped.
    std::size_t journaled = journal_.events.size();
    std::size_t queued = outbox_.events.size();
    journal_.prune(now);
    outbox_.prune(now);
    if (journal_.events.size() != journaled || outbox_.events.size() != queued) writeBoth();
}

void TelemetryService::record(TelemetryCode code, std::optional<TelemetryCrash> crash, std::optional<std::string> version) {
    const double now = Platform::current().clock.now();
    // Added before the event is built, so the event's own breadcrumbs end with the step that
    // caused it.
    if (auto crumb = crumbNamedLike(code)) journal_.crumb(*crumb);
    std::optional<TelemetryUnsupportedDiagnostic> unsupported;
    // Only this code has a detail file to attach; if it is missing, oversized or not parseable,
    // the event is recorded without it.
    if (code == TelemetryCode::syncUnsupported) {
        if (auto bytes = read(root_ / TelemetryUnsupportedDiagnostic::kFileName,
                              TelemetryUnsupportedDiagnostic::kMaximumFileSize)) {
            unsupported = TelemetryUnsupportedDiagnostic::parse(*bytes, now);
        }
    }
    TelemetryEvent event(code, version ? *version : appVersion(), context_, journal_.breadcrumbs, std::move(crash),
                         std::nullopt, std::nullopt, std::move(unsupported), now);
    // The journal gets the event first because the outbox then takes it by move; both hold the
    // same id.
    journal_.append(event, now);
    if (automatic) outbox_.enqueue(std::move(event), now);
    writeBoth();
    logger_.notice("Recorded diagnostic event: %{public}s", {std::string(toString(code))});
}

TelemetryEvent TelemetryService::prepareReport(std::string_view note) {
    // Refreshed here because the context may otherwise be up to ten seconds old.
    refreshConnection();
    Platform& platform = Platform::current();
    journal_.prune(platform.clock.now());
    std::vector<TelemetryEvent> earlier = journal_.events;
    if (earlier.size() > TelemetryEvent::kMaximumRecentEvents) {
        // Cuts from the front, where the oldest are: of 11 journaled events the first 3 go and the
        // last 8 stay.
        earlier.erase(earlier.begin(), earlier.end() - static_cast<std::ptrdiff_t>(TelemetryEvent::kMaximumRecentEvents));
    }
    // Builds and measures the report, dropping the oldest earlier event after each pass that is
    // too large. Starting from 8 this takes at most 9 passes; with none left the report is
    // returned whatever its size.
    for (;;) {
        TelemetryEvent report(TelemetryCode::manualReport, appVersion(), context_, journal_.breadcrumbs, std::nullopt,
                              std::string(note), earlier, std::nullopt, platform.clock.now());
        auto encoded = report.encoded(false);
        if ((encoded && encoded->size() <= kReportLimit) || earlier.empty()) return report;
        earlier.erase(earlier.begin());
    }
}

std::string TelemetryService::appVersion() const {
    auto version = Platform::current().mainBundle.infoString("CFBundleShortVersionString");
    // Falls back to "0.0", so an event has a version even when the bundle gives none that is
    // usable.
    return TelemetryEvent::safeVersion(version).value_or("0.0");
}

}  // namespace kestrune
