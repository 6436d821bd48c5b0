// The tracked-edits service's core: start, the 0.1 s poll of the plug-in's files, the recording
// options and termination.

#include "Kestrune/Widget/TrackedEditsService.hpp"

#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Observation/LightroomDevelopModule.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Kestrune/Observation/NativeDevelopPresentationReader.hpp"
#include "Kestrune/Foundation/ModifierRole.hpp"
#include "Kestrune/Interface/WidgetDragSession.hpp"
#include "Kestrune/Sync/SyncExclusionPreferences.hpp"
#include "Kestrune/Sync/SyncExclusionsWindow.hpp"
#include "Kestrune/Sync/SyncPreparationCover.hpp"
#include "Kestrune/Widget/PluginHeartbeat.hpp"
#include "Kestrune/Widget/RecordedEditsController.hpp"
#include "Kestrune/Widget/TrackedEditsLog.hpp"
#include "Kestrune/Widget/WidgetPrimaryActionPreference.hpp"
#include "Platform/Files.hpp"
#include "Platform/Logger.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/Uuid.hpp"

#include <QPushButton>
#include <charconv>
#include <system_error>

namespace kestrune {
// Two repeating timers drive the service after start: a visual tick and the poll. A poll reads the
// plug-in's records through memos that parse again only when a text changes, works out from the
// state's lines whether the plug-in is available, settles or releases a copy request, updates the
// published values and lets takeNativeRequest begin a native sync. The generation ties the module
// record and the files written back to one run of the plug-in. Notifications and modifier monitors
// update the same fields between polls, and their callbacks test a weak pointer to alive_ because
// they hold a plain this.
TrackedEditsService::TrackedEditsService()
    : nativePresentationReader(NativeDevelopPresentationReader::create()),
      directory_(Platform::current().home.pluginExchange()),
      recordingOptionsFile_(directory_, directory_ / LightroomPlugin::kRecordingOptionsFile, "Kestrune"),
      coverageFile_(directory_, directory_ / kHistoryCoverageFile, "Kestrune"),
      generationRecord_(directory_, LightroomPlugin::kGenerationFile),
      stateRecord_(directory_, LightroomPlugin::kStateFile),
      moduleRecord_(directory_, LightroomPlugin::kModuleFile),
      visualSelectionRecord_(directory_, LightroomPlugin::kVisualSelectionFile),
      listRecord_(directory_, LightroomPlugin::kListFile, LightroomPlugin::kMaximumListSize) {}

// The reader and the three timers are detached so that they do not call into a destroyed object; a
// block already queued finds its weak pointer expired.
TrackedEditsService::~TrackedEditsService() {
    *alive_ = false;
    if (nativePresentationReader) nativePresentationReader->didSample = nullptr;
    for (const auto& timer : {visualTimer_, timer_, nativeTimer}) {
        if (timer) timer->cancel();
    }
}

std::optional<std::string> TrackedEditsService::readText(const char* name, std::uintmax_t maximumSize) const {
    return LightroomPlugin::readRecordIn(directory_, name, maximumSize);
}

// Passes can nest. Only the outermost sets and clears inPass_, so the end of an inner one does not
// end the pass for the code around it, and exclusionsReadInPass_ is cleared once per outer pass.
TrackedEditsService::Pass::Pass(const TrackedEditsService& service) : service_(service), outermost_(!service.inPass_) {
    if (!outermost_) return;
    service_.inPass_ = true;
    service_.exclusionsReadInPass_ = false;
}

TrackedEditsService::Pass::~Pass() {
    if (outermost_) service_.inPass_ = false;
}

// A failed read empties the memo, so the next good read parses again even if the text is the same
// as before. The returned reference is to the memo itself and changes with the next call.
const TrackedEditsService::GenerationMemo& TrackedEditsService::readGeneration() {
    auto text = generationRecord_.read();
    if (!text) {
        generationMemo_ = GenerationMemo{};
    } else if (text != generationMemo_.text) {
        generationMemo_.trimmed = Unicode::trimmed(*text);
        // The text is judged both as it stands and trimmed, since a line break at its end can
        // matter to one test and not to the other.
        generationMemo_.isUuid = Uuid::parse(*text).has_value();
        generationMemo_.trimmedIsUuid = Uuid::parse(*generationMemo_.trimmed).has_value();
        generationMemo_.text = std::move(text);
    }
    return generationMemo_;
}

// lines are views into stateMemo_.text. The text must therefore be stored before it is split, and
// callers must not keep lines beyond the next readState.
const TrackedEditsService::StateMemo& TrackedEditsService::readState() {
    auto text = stateRecord_.read();
    // Revision 0 means never read, so the first call fills the memo even when the record is
    // unreadable and both texts are empty.
    if (text != stateMemo_.text || stateMemo_.revision == 0) {
        stateMemo_.text = std::move(text);
        stateMemo_.lines = Unicode::splitAtLineFeeds(stateMemo_.text ? std::string_view(*stateMemo_.text) : std::string_view());
        ++stateMemo_.revision;
    }
    return stateMemo_;
}

// Null means that the record is missing, belongs to another generation, is malformed or is too old
// at now. The parsing is done once per text and generation, but the age is tested on each call.
const std::string* TrackedEditsService::currentModule(const std::string& generation, double now) {
    auto text = moduleRecord_.read();
    if (!text) {
        moduleMemo_ = ModuleMemo{};
        return nullptr;
    }
    if (text != moduleMemo_.text || generation != moduleMemo_.generation) {
        moduleMemo_.writtenAt = DevelopModuleSnapshot::writtenAt(*text, generation);
        // Judged at its own time of writing, a record passes every check that the time has no part in.
        auto snapshot = moduleMemo_.writtenAt ? DevelopModuleSnapshot::parse(*text, generation, *moduleMemo_.writtenAt)
                                              : std::nullopt;
        // writtenAt doubles as the mark of a valid record, so it is cleared when the rest of the
        // record fails to parse.
        if (!snapshot) moduleMemo_.writtenAt.reset();
        moduleMemo_.module = snapshot ? std::move(snapshot->module) : std::string();
        moduleMemo_.generation = generation;
        moduleMemo_.text = std::move(text);
    }
    if (!moduleMemo_.writtenAt || !DevelopModuleSnapshot::isCurrent(*moduleMemo_.writtenAt, now)) return nullptr;
    return &moduleMemo_.module;
}

PluginHeartbeat TrackedEditsService::heartbeat(const StateMemo& state, double now) {
    // The age moves on with each call although nothing is parsed again. A heartbeat written at 100
    // is kept as an age of -100, and at a now of 103 the result is 3.
    if (heartbeatMemo_.stateRevision != state.revision || heartbeatMemo_.visualSelection != visualSelectionText) {
        heartbeatMemo_.stateRevision = state.revision;
        heartbeatMemo_.visualSelection = visualSelectionText;
        heartbeatMemo_.sinceZero = PluginHeartbeat::read(state.lines, visualSelectionText, 0.0);
    }
    // 0 minus the heartbeat's time, plus now, is exactly now minus that time.
    PluginHeartbeat result = heartbeatMemo_.sinceZero;
    result.age += now;
    return result;
}

// The preference picks the mode and the held modifier flips it. With recorded true the mode is
// off, and on while the modifier is held; with recorded false it is on, and off while held.
void TrackedEditsService::updateAllSettingsMode(std::uint64_t flags) {
    const bool recorded = WidgetPrimaryActionPreference::recorded(UserDefaults::standard());
    allSettingsMode = recorded == held(ModifierRole::fullSync, flags);
}

// A second call does nothing, so timers, observers and monitors are set up once.
void TrackedEditsService::start() {
    if (started_) return;
    started_ = true;
    auto& platform = Platform::current();
    std::weak_ptr<bool> alive = alive_;
    auto whileAlive = [alive](auto action) {
        return [alive, action] {
            if (alive.lock()) action();
        };
    };

    // 1. Develop presentation samples.
    nativePresentationReader->didSample = [this, alive](const NativeDevelopPresentationSample& sample) {
        if (!alive.lock()) return;
        nativePresentationSample = sample;
        refreshVisualState(false);
    };
    // 2. The visual timer keeps running while a menu is open.
    visualTimer_ = platform.mainLoop.scheduleTimer(kVisualInterval, true, RunLoopMode::common,
                                                   whileAlive([this] { visualTick(); }));
    // 3. Auto Sync as the event monitor reports it.
    observers_.push_back(platform.notifications.addObserver(kNativeAutoSyncChanged, nullptr, DeliveryQueue::main,
                                                            [this, alive](const Notification& notification) {
                                                                if (alive.lock()) nativeAutoSyncChanged(notification);
                                                            }));
    // 4 and 5. The main action, and the modifier changes that flip it.
    updateAllSettingsMode(platform.windowServer.modifierFlags());
    // Both monitors ask the window server for the flags instead of taking them from the event, so
    // the mode follows the keys held when the update runs.
    const std::uint64_t flagsMask = SessionEventType::maskBit(SessionEventType::flagsChanged);
    globalModifiers_ = platform.eventTaps.addGlobalMonitor(flagsMask, [this, alive](const SessionEvent&) {
        Platform::current().mainLoop.async([this, alive] {
            if (alive.lock()) updateAllSettingsMode(Platform::current().windowServer.modifierFlags());
        });
    });
    localModifiers_ = platform.eventTaps.addLocalMonitor(flagsMask, [this, alive](const SessionEvent& event) {
        if (alive.lock()) updateAllSettingsMode(Platform::current().windowServer.modifierFlags());
        return std::optional<SessionEvent>(event);
    });
    // 6. A Lightroom window that an earlier run left off screen.
    technicalWindow.recoverIfNeeded([](const AXElementRef& window, const std::string& english) { return matches(window, english); });
    // 7. Clean-up at termination.
    observers_.push_back(platform.notifications.addObserver(kApplicationWillTerminateNotification, nullptr,
                                                            DeliveryQueue::main, [this, alive](const Notification&) {
                                                                if (alive.lock()) willTerminate();
                                                            }));
    // 8. The poll pauses while a menu is open.
    timer_ = platform.mainLoop.scheduleTimer(kPollInterval, true, RunLoopMode::defaultMode, whileAlive([this] { poll(); }));
}

// any_cast on a pointer gives null for another type, so a missing or mistyped value leaves no
// temporary original and counts as Auto Sync off.
void TrackedEditsService::nativeAutoSyncChanged(const Notification& notification) {
    temporaryAutoSyncOriginal.reset();
    bool active = false;
    if (auto found = notification.userInfo.find(kTemporaryOriginalKey); found != notification.userInfo.end()) {
        if (const bool* value = std::any_cast<bool>(&found->second)) temporaryAutoSyncOriginal = *value;
    }
    if (auto found = notification.userInfo.find(kAutoSyncActiveKey); found != notification.userInfo.end()) {
        if (const bool* value = std::any_cast<bool>(&found->second)) active = *value;
    }
    autoSyncActive = active;
    refreshVisualState(true);
}

void TrackedEditsService::willTerminate() {
    if (visualTimer_) visualTimer_->cancel();
    // A native sync still running ends with its one reply, the dialog cancelled while it is
    // being prepared; once it was submitted only the plug-in can tell what was applied.
    if (token) finish(stage == 3 || stage == 4 || stage == 5 ? kUnconfirmedReason : kCoverCancelledReason);
    technicalWindow.stop();
    preparationCover().hide();
    // This run's coverage goes; a file written by another run stays.
    const auto coverage = directory_ / kHistoryCoverageFile;
    // rfind at position 0 is a test for a prefix. The line feed after the session is part of it,
    // so a longer session id that begins alike does not match.
    if (auto text = readText(kHistoryCoverageFile); text && text->rfind("v1\n" + historyInput.session + "\n", 0) == 0) {
        std::error_code failure;
        std::filesystem::remove(coverage, failure);
    }
    globalModifiers_.reset();
    localModifiers_.reset();
}

void TrackedEditsService::publishRecordingOptions() { publishRecordingOptions(readGeneration()); }

void TrackedEditsService::publishRecordingOptions(const GenerationMemo& generation) {
    if (!generation.trimmed || !generation.trimmedIsUuid) return;
    const bool excluded = SyncExclusionPreferences::legacyExcluded(UserDefaults::standard(), "remove");
    auto& clock = Platform::current().clock;
    const double uptime = clock.uptime();
    // The fields are compared apart from the text because the text carries the time and would
    // differ on each call. A new generation or a changed option is written at once, an unchanged
    // pair only after kRecordingOptionsRefresh.
    if (*generation.trimmed == lastRecordingOptionsGeneration_ && excluded == lastRecordingOptionsExcluded_ &&
        uptime - lastRecordingOptionsWrite_ < kRecordingOptionsRefresh) {
        return;
    }
    lastRecordingOptionsGeneration_ = *generation.trimmed;
    lastRecordingOptionsExcluded_ = excluded;
    lastRecordingOptionsWrite_ = uptime;
    const std::string text =
        "v1\n" + *generation.trimmed + "\n" + LightroomPlugin::timeText(clock.now()) + "\n" + (excluded ? "1" : "0");
    // Rewritten every half second while the plug-in runs: a message for it, not data to keep.
    recordingOptionsFile_.replace(text);
}

namespace {

// Writes a published text only when it differs, without making a string of it otherwise.
void publishTrackedText(PublishedIfChanged<std::string>& published, std::string_view text) {
    if (published.get() != text) published = std::string(text);
}

}  // namespace

void TrackedEditsService::visualTick() {
    const Pass pass(*this);
    readVisualSelection();
    refreshRecordedUpdateEmphasis();
}

// The steps build on one another: the host and the generation decide whether the module record
// counts, and availability has to be settled before the counts, recovery, the recorded list and a
// native request make use of it.
void TrackedEditsService::poll() {
    auto& platform = Platform::current();
    // A named local, so that the pass lasts until poll returns, whichever return is taken.
    const Pass pass(*this);
    // 1. The generation is read once for the whole pass.
    const GenerationMemo& generation = readGeneration();
    publishRecordingOptions(generation);
    // Written before the early return for a drag, so the plug-in keeps getting fresh options and
    // coverage while the widget is moved.
    publishHistoryCoverage(&generation);
    // 2. While the widget is dragged nothing is read.
    if (WidgetDragSession::active()) {
        refreshVisualState(true);
        return;
    }
    // 3 to 6.
    updateAllSettingsMode(platform.windowServer.modifierFlags());
    const StateMemo& stateRecord = readState();
    static const std::string unreadable;
    const std::string& state = stateRecord.text ? *stateRecord.text : unreadable;
    const auto& lines = stateRecord.lines;
    std::optional<int> host;
    if (auto running = LightroomClassic::runningApplications(); !running.empty()) host = running.front()->processIdentifier();
    const double now = platform.clock.now();
    const double uptime = platform.clock.uptime();

    // 7 and 8. The plug-in's module record for this run.
    const std::string* module = host && generation.trimmed ? currentModule(*generation.trimmed, now) : nullptr;
    // No current module record counts as silence, and so does having no running Lightroom or no
    // generation, since module is then null as well.
    developModuleAvailable = module && *module == "develop";
    pluginSilent = !module;
    if (onModuleObservation) onModuleObservation(host, module ? std::optional<std::string>(*module) : std::nullopt);

    // 9. The copy request in flight settles, or is given up when the plug-in went silent.
    const auto heartbeat = this->heartbeat(stateRecord, now);
    syncDispatch.observe(state, generation.trimmed, host, now);
    // expire comes after observe, so an answer that has just arrived settles the request before it
    // can be given up.
    switch (syncDispatch.expire(heartbeat.overdue(), uptime)) {
    case RecordedSyncDispatch::Release::heartbeatStale:
        trackedEditsLog().error("copy request released: the plug-in's heartbeat is %{public}.1f s old", {heartbeat.age});
        break;
    case RecordedSyncDispatch::Release::unanswered:
        trackedEditsLog().error("copy request released: the plug-in did not take it up within %{public}.0f s",
                                {RecordedSyncDispatch::kAnswerWindow});
        break;
    case RecordedSyncDispatch::Release::none: break;
    }
    dispatchPending = !syncDispatch.isEmpty();

    // 10. An old plug-in's task blocks this Lightroom process for its whole life.
    if (lines.size() == 6) {
        // In a state of six lines the first one is a time, where the newer layout has v1. A recent
        // time marks the process, and the mark stays when the record later changes.
        if (auto time = Unicode::parseDecimal(lines[0]); time && now - *time < kHeartbeatWindow) legacyHostPID = host;
    }
    // host is tested by itself because two empty optionals compare equal, which would report an
    // old plug-in while Lightroom is closed.
    if (host && legacyHostPID == host) {
        available = false;
        error = kOldPluginMessage;
        refreshVisualState(true);
        return;
    }

    // 11 and 12.
    recoveryIsOverdue = heartbeat.overdue();
    // Turns an age on the wall clock into a moment on the uptime clock. With a threshold of 5, an
    // age of 3 and an uptime of 100 it is due at 102; once overdue, the moment lies in the past.
    recoveryDue = uptime + (heartbeat.threshold - heartbeat.age);
    available = lines.size() >= 7 && host && lines[0] == "v1" && heartbeat.age < kHeartbeatWindow;

    // 13. Lightroom closed.
    if (!host) {
        currentPhotoIdentity = std::string();
        selected = 0;
        count = 0;
        displayCount = 0;
        if (!recordedEntries->empty()) recordedEntries = {};
        recordedOwner.reset();
        recordedListStatus = kNothingToCopyMessage;
        recordedReadGrace.failedAt.reset();
    }

    // 14 and 15.
    supportsFullSync = lines.size() == 13 && available && lines[7] == "v3" && lines[9] == "dispatch-v1";
    // If the plug-in is not available, the last counts and flags are left alone here; only a
    // closed Lightroom has cleared the counts above. A count that is not a number is taken as 0.
    if (available) {
        publishTrackedText(currentPhotoIdentity, lines.size() >= 9 ? lines[8] : std::string_view());
        selected = LightroomPlugin::integer(lines[2]).value_or(0);
        count = LightroomPlugin::integer(lines[3]).value_or(0);
        if (count == 0) {
            displayCount = 0;
            if (!recordedEntries->empty()) recordedEntries = {};
            recordedListStatus = kNothingToCopyMessage;
        }
        paused = lines[4] == "paused";
        busy = lines[5] == "busy";
        publishTrackedText(error, lines[6]);
    }

    // 16. A silent plug-in is asked to start its tracking again, at most every 10 s.
    if (!available && host && !token && !dispatchPending && recoveryIsOverdue && uptime - lastStart > kRecoverySpacing) {
        recover();
    }

    // 17.
    refreshRecordedList(state, lines);
    // 18. A native sync request while the plug-in waits busy for its outcome.
    if (!token && available && supportsFullSync && busy && takeNativeRequest()) return;
    // 19.
    refreshVisualState(true);
}

void TrackedEditsService::recover() {
    auto& platform = Platform::current();
    currentPhotoIdentity = std::string();
    if (auto text = readText(LightroomPlugin::kErrorFile); text && !text->empty()) error = *text;
    // Set before the test for a waiting command, so that a command not yet taken also uses up the
    // spacing and the poll does not come back here every time.
    lastStart = platform.clock.uptime();
    const auto commandFile = directory_ / LightroomPlugin::kCommandFile;
    // When the status cannot be read, the type is not not_found either, so a doubtful case also
    // leaves the command file alone.
    std::error_code failure;
    // A command the plug-in has not taken yet is never replaced (a link counts as a file).
    if (std::filesystem::symlink_status(commandFile, failure).type() != std::filesystem::file_type::not_found) return;
    trackedEditsLog().notice("plug-in silent: asking it to start tracking again");
    Files::writeAtomically(commandFile, "sync:tracked:start\n");
}

// Made on first use and then kept, so later calls get the same window.
SyncExclusionsWindow& TrackedEditsService::exclusionsWindow() {
    if (!exclusionsWindow_) exclusionsWindow_ = std::make_unique<SyncExclusionsWindow>();
    return *exclusionsWindow_;
}

}  // namespace kestrune
