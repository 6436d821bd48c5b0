#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "CorrectionCore/PublishedValue.hpp"
#include "CorrectionFeature/NativeDevelopPresentationSample.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Kestrune/Sync/SnapshotReadGrace.hpp"
#include "Kestrune/Widget/PhotoResetInput.hpp"
#include "Kestrune/Widget/PluginHeartbeat.hpp"
#include "Kestrune/Widget/RecordedEditEntry.hpp"
#include "Kestrune/Widget/RecordedEditsProjection.hpp"
#include "Kestrune/Widget/RecordedSyncDispatch.hpp"
#include "Kestrune/Widget/RecordedUpdateFeedback.hpp"
#include "Kestrune/Widget/TechnicalSyncWindow.hpp"
#include "Kestrune/Widget/TrackedHistoryInput.hpp"
#include "Kestrune/Widget/VisualSelectionSnapshot.hpp"
#include "Kestrune/Widget/WidgetVisualPresentationGate.hpp"
#include "Kestrune/Widget/WidgetVisualState.hpp"
#include "Platform/AXElement.hpp"
#include "Platform/Files.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/PlistValue.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/SessionEvent.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

class NativeDevelopPresentationReader;
class RecordedEditsController;
class SyncExclusionCatalog;
class SyncExclusionsWindow;
class SyncPreparationCover;

// Whether the user asked for the recorded-edits list: set from the moment the list is opened
// until its window closes.
struct RecordedListVisibility {
    bool requested = false;
};

// The application's model of the plug-in's edit tracking: the edits recorded on the first selected
// photo, the selection, the plug-in's work state, and the copy requests between the two. It polls
// the plug-in's files every 0.1 s, derives the widget's visual state, copies and clears the
// recorded edits on request and opens their list. One instance for the process, created by the
// application delegate and started once the widget exists. Main thread only.
class TrackedEditsService : public ObservableObject {
public:
    static constexpr double kPollInterval = 0.1;
    static constexpr double kVisualInterval = 0.1;
    static constexpr double kHeartbeatWindow = 4.0;
    static constexpr double kRecoverySpacing = 10.0;
    static constexpr double kRecordingOptionsRefresh = 0.5;
    static constexpr double kInitiatingDuration = 0.6;
    static constexpr double kHintSeconds = 3.0;

    // Posted on the default centre by the event monitor whenever its Command hold looked at Auto
    // Sync. Notification objects are identities here, so the Boolean "Auto Sync now on" travels in
    // the user info under "autoSyncActive"; "temporaryOriginal" (a Boolean) is present while a
    // Command hold keeps Auto Sync switched: the state it had before.
    static constexpr const char* kNativeAutoSyncChanged = "KestruneNativeAutoSyncChanged";
    static constexpr const char* kAutoSyncActiveKey = "autoSyncActive";
    static constexpr const char* kTemporaryOriginalKey = "temporaryOriginal";

    static constexpr const char* kWaitMessage = "Wait for the current operation to finish.";
    static constexpr const char* kWaitingForPluginMessage = "Waiting for Lightroom plug-in";
    static constexpr const char* kRestartForSyncLogicMessage = "Restart Lightroom to load the updated synchronization logic.";
    static constexpr const char* kStateRefreshMessage = "Wait for Lightroom\u2019s state to refresh.";
    static constexpr const char* kAutoSyncOnMessage = "Turn off Auto Sync in Lightroom to synchronize settings.";
    static constexpr const char* kPausedMessage = "Copying is paused. Turn off Auto Sync and try again.";
    static constexpr const char* kSelectPhotosMessage = "Select the edited photo first, then the others with \u2318 or \u21e7.";
    static constexpr const char* kNothingToCopyMessage =
        "Nothing to copy yet: edit the first selected photo. \u2325 copies all its settings.";
    static constexpr const char* kAllSettingsHelp = "All settings. Option switches the button action.";
    static constexpr const char* kOldPluginMessage = "Restart Lightroom: an old plug-in task is still running.";
    static constexpr const char* kRestartForExclusionsHint = "Restart Lightroom to use the new sync exclusions.";
    static constexpr const char* kAllExcludedHint = "All settings are excluded from copying.";
    static constexpr const char* kUpdatingListStatus = "Updating list\u2026";
    static constexpr const char* kRestartForListStatus = "Restart Lightroom to view recorded edits.";
    static constexpr const char* kAllRecordedExcludedStatus = "All recorded edits are excluded from copying.";
    static constexpr const char* kInvalidNativeReply = "failed:Invalid native Sync request; no settings applied";

    // The Synchronize Settings automation.
    static constexpr double kNativeInterval = 0.03;
    static constexpr double kNativeStageLimit = 15.0;
    static constexpr double kValidationPerPhoto = 0.05;
    static constexpr double kDialogGoneDelay = 0.15;
    static constexpr double kCoverageInterval = 0.5;
    static constexpr std::uintmax_t kMaximumNativeRequestSize = 64 * 1024;
    static constexpr const char* kValidationFile = "Kestrune.tracked-validation";
    static constexpr const char* kHistoryInputFile = "Kestrune.tracked-history-input";
    static constexpr const char* kHistoryCoverageFile = "Kestrune.tracked-history-coverage";
    static constexpr const char* kUserNativeSyncFile = "Kestrune.tracked-user-native-sync-input";
    static constexpr const char* kLightroomClosedReason = "Lightroom closed";
    static constexpr const char* kDialogOpenReason = "Close the current Lightroom dialog first";
    static constexpr const char* kSelectionChangedReason = "Source or selection changed; no settings applied";
    static constexpr const char* kCoverCancelledReason = "Sync preparation cancelled; recorded edits retained";
    static constexpr const char* kCoverFailedReason = "Cannot prepare Sync cover; no settings applied";
    static constexpr const char* kMenuReason = "Cannot invoke native Sync directly; no menus opened";
    static constexpr const char* kResetButtonReason = "Cannot configure native Sync options: ";
    static constexpr const char* kUnidentifiedExclusionReason =
        "Cannot identify an excluded option in Lightroom Sync. No settings applied.";
    static constexpr const char* kManualMasksReason = "Cannot prepare native mask selection; no settings applied";
    static constexpr const char* kUnexpectedMaskReason = "Unexpected selected mask; Sync stopped";
    static constexpr const char* kUnexpectedOptionsReason = "Unexpected Sync options; operation stopped";
    static constexpr const char* kReselectedReason = "Excluded settings were reselected; no settings applied";
    static constexpr const char* kSubmitReason = "Cannot submit native Sync";
    static constexpr const char* kUnconfirmedReason =
        "Could not confirm that the Lightroom dialog closed. Check the result before retrying. Recorded edits retained.";
    static constexpr const char* kTooLateReason = "The Lightroom dialog did not appear in time. Recorded edits retained.";
    static constexpr const char* kInvalidStateReason = "Invalid Sync state";

    TrackedEditsService();
    ~TrackedEditsService() override;

    // --- Core: start, the poll, termination ---

    // Starts the visual timer, the Auto Sync and modifier observers and the poll. Once.
    void start();
    bool isStarted() const { return started_; }
    // One pass of the 0.1 s poll (run by its timer).
    void poll();
    // One tick of the 0.1 s visual timer: the visual selection, then the update emphasis.
    void visualTick();
    // Writes the recording options when due (every poll).
    void publishRecordingOptions();
    // The widget's main action: all settings or the recorded edits, from the user's preference and
    // whether the full-sync modifier is held in `flags`.
    void updateAllSettingsMode(std::uint64_t flags);

    PublishedIfChanged<std::int64_t> count{*this, 0};
    PublishedIfChanged<std::int64_t> displayCount{*this, 0};
    PublishedIfChanged<std::int64_t> selected{*this, 0};
    PublishedIfChanged<bool> paused{*this, false};
    PublishedIfChanged<bool> busy{*this, false};
    PublishedIfChanged<bool> available{*this, false};
    PublishedIfChanged<bool> developModuleAvailable{*this, false};
    PublishedIfChanged<bool> pluginSilent{*this, false};
    PublishedIfChanged<std::string> error{*this, std::string()};
    PublishedIfChanged<bool> allSettingsMode{*this, true};
    PublishedIfChanged<bool> initiating{*this, false};
    PublishedIfChanged<bool> dispatchPending{*this, false};
    PublishedIfChanged<bool> autoSyncActive{*this, false};
    PublishedIfChanged<bool> supportsFullSync{*this, false};
    PublishedIfChanged<std::string> currentPhotoIdentity{*this, std::string()};
    PublishedValue<std::vector<RecordedEditEntry>> recordedEntries{*this, {}};
    PublishedIfChanged<std::string> recordedListStatus{*this, std::string()};
    PublishedValue<WidgetVisualState> visualState{*this, WidgetVisualState{}};
    PublishedValue<double> recordedUpdateEmphasis{*this, 0.0};

    // Told every poll the Lightroom process and the plug-in's module (the menu catalog's observer).
    std::function<void(std::optional<int> hostPID, std::optional<std::string> module)> onModuleObservation;
    // Installed by the event monitor: Lightroom's Auto Sync switch read afresh, or none.
    std::function<std::optional<bool>()> freshNativeAutoSyncForCopy;
    // Installed by the shell: whether the history observer (the event monitor's tap) works now.
    std::function<bool()> historyObserverReady;

    RecordedSyncDispatch syncDispatch;
    // Whether the plug-in's heartbeat has been silent longer than the recovery threshold, and when
    // it will be (system uptime).
    bool recoveryIsOverdue = false;
    double recoveryDue = -std::numeric_limits<double>::infinity();
    std::optional<int> legacyHostPID;
    std::optional<bool> temporaryAutoSyncOriginal;
    double lastStart = -std::numeric_limits<double>::infinity();  // system uptime of the last recovery
    // The native sync being carried out (the Synchronize Settings automation sets it).
    std::optional<std::string> token;
    PhotoResetInput photoResetInput;
    // The plug-in exchange folder.
    const std::filesystem::path& directory() const { return directory_; }

    // --- Copying the recorded edits ---

    // Asks the plug-in to copy the recorded edits (or, with `all`, every setting) of the first
    // selected photo to the other selected photos; a refusal shows nothing here.
    void sync(bool all, bool withoutMasks);
    // Why that copy cannot be asked for now, or none. May refresh `autoSyncActive`.
    std::optional<std::string> blockedCopyReason(bool all);
    bool canRequestSync() const;
    bool canRequestSyncAll() const;
    // The copy button's help text.
    std::string help() const;
    // Writes one whole message to "Kestrune.tracked-request"; a failure shows in `error`.
    void command(const std::string& message);

    // --- The recorded edits list ---

    void refreshRecordedList(const std::optional<std::string>& state = std::nullopt);
    void recordedListReadFailed(const std::string& status);
    // Opens the recorded-edits window (the widget menu's "Recorded edits…").
    void showRecordedEdits();
    // The sync exclusions editor, made on first use.
    SyncExclusionsWindow& exclusionsWindow();
    std::optional<std::string> recordedOwner;
    SnapshotReadGrace recordedReadGrace;
    RecordedListVisibility recordedListVisibility;
    std::shared_ptr<RecordedEditsController> recordedController;

    // --- Clearing the recorded edits ---

    bool canClearRecordedEdits() const;
    // The clear request for that photo, built from the current files, or none.
    std::optional<std::string> clearRequest(const std::string& owner);
    // The user's "Clear recorded edits": asks, then sends the request if it still holds.
    void clearRecordedEdits(const std::string& owner);
    // True exactly while the confirmation is on screen.
    bool isPresentingClearConfirmation = false;

    // --- The widget's visual state ---

    void readVisualSelection();
    void refreshVisualState(bool requestNative);
    std::string visualSelectionText;
    std::string visualGeneration;
    std::shared_ptr<NativeDevelopPresentationReader> nativePresentationReader;
    std::optional<NativeDevelopPresentationSample> nativePresentationSample;
    WidgetVisualPresentationGate visualPresentationGate;

    // --- The update emphasis ---

    std::optional<RecordedUpdateFeedback::Context> recordedFeedbackContext() const;
    void refreshRecordedUpdateEmphasis();
    // One flag per exclusion-catalog option (catalog order): whether the user excludes it.
    // Worked out again only when the stored exclusions changed: the emphasis asks for it on
    // every tick.
    std::vector<bool> exclusionFeedbackState() const;
    RecordedUpdateFeedback recordedUpdateFeedback;

    // --- The Synchronize Settings automation ---

    // Step 18 of the poll: takes the plug-in's native sync request, answering an invalid one.
    // Answers whether the pass ends here.
    bool takeNativeRequest();
    // One step of the dialog automation (the 0.03 s tick).
    void advanceNative();
    // Asks the plug-in to confirm source and selection ("validate:" + token).
    void requestValidation();
    // Ends the run: a reason is a failure; without one the run is done, or cancelled by the user.
    void finish(const std::string& reason = std::string());
    // Hands the prepared dialog to the user (the manual modes).
    void showManualNativeSync();
    // The cover over Lightroom while its Synchronize Settings dialog is worked; made when first
    // needed, hidden when the application terminates.
    SyncPreparationCover& preparationCover();

    std::vector<std::string> names;
    bool syncAll = false;
    bool nativeWithoutMasks = false;
    bool manualNativeSync = false;
    std::vector<std::string> excludedSections;
    std::set<std::string> excludedNativeOptions;
    bool expectsMaskDecision = true;
    bool manualRecipientMasks = false;
    int stage = 0;
    double deadline = 0;  // system uptime
    AXElementRef syncDialog;
    std::optional<double> coverAbsentSince;
    std::optional<double> syncAbsentSince;
    std::optional<Rect> nativeCancelFrame;
    std::optional<Rect> nativeSubmitFrame;
    bool nativeCancelled = false;
    bool manualSubmitted = false;
    TimerHandle nativeTimer;
    TechnicalSyncWindow technicalWindow;

    // --- The dialog's controls (read only) ---

    struct DialogCheckboxes {
        std::vector<AXElementRef> masks;    // inside the scrolling mask list
        std::vector<AXElementRef> globals;  // every other checkbox
    };
    static std::vector<AXElementRef> children(const AXElementRef& element);
    // Whether the element's title is Lightroom's label for `english` in its current language.
    static bool matches(const AXElementRef& element, const std::string& english);
    static DialogCheckboxes checkboxes(const AXElementRef& dialog);
    // The first element at or beneath `element` that passes `test`, depth first in Lightroom's
    // order down to 15 levels below it, or null. The walk enters each element once, and no more
    // than kMaximumVisited of them.
    static AXElementRef first(const AXElementRef& element, const std::function<bool(const AXElementRef&)>& test);
    static constexpr std::size_t kMaximumVisited = 2000;
    // The first button at or beneath `element` whose title is the label, or null.
    static AXElementRef firstButton(const AXElementRef& element, const std::string& english);
    static bool exclusionMatches(const std::string& id, const std::string& title);
    std::optional<std::vector<AXElementRef>> excludedCheckboxes(const AXElementRef& dialog) const;
    bool exclusionsAreOff(const AXElementRef& dialog) const;
    std::optional<std::string> maskSelectionIssue(const AXElementRef& dialog) const;
    static std::optional<Rect> nativeButtonFrame(const AXElementRef& element, const std::string& english);
    // The dialog titled with the label among the application's windows, or null.
    static AXElementRef dialog(const std::string& english, const AXElementRef& application);

    // --- Input from the event monitor ---

    // The user's undo, redo and other edits in Lightroom: the update emphasis and the history file.
    void observeHistoryInput(TrackedHistoryInput::Kind kind);
    // Every tapped event: the user's own Synchronize press, and Cancel or a submit in the dialog
    // during a native sync. Never changes the event.
    void observeNativeInput(const SessionEvent& event);
    // Writes the history coverage, at most every 0.5 s (every poll).
    void publishHistoryCoverage();
    TrackedHistoryInput historyInput;
    double lastCoverage = -std::numeric_limits<double>::infinity();

private:
    std::optional<std::string> readText(const char* name, std::uintmax_t maximumSize = 64 * 1024) const;

    // What the poll and the visual timer work out from the plug-in's records and the user's
    // exclusions, kept between their passes and worked out again only when what it came from
    // changed. Times are never kept in place of a check: what depends on the time is judged
    // again on every pass.

    // The generation file as read, and the forms in which its readers compare it.
    struct GenerationMemo {
        std::shared_ptr<const std::string> text;  // untrimmed; null when it cannot be read
        std::optional<std::string> trimmed;       // none when it cannot be read
        bool isUuid = false;                      // the untrimmed text is a UUID
        bool trimmedIsUuid = false;
    };
    const GenerationMemo& readGeneration();
    // The state record as read and split (an unreadable record is the empty text, one empty
    // line); `revision` changes whenever the text does.
    struct StateMemo {
        std::shared_ptr<const std::string> text;
        std::vector<std::string_view> lines;  // views into `text`
        std::uint64_t revision = 0;
    };
    const StateMemo& readState();
    // The module record's name for the (trimmed) generation when it is current at `now`, or null.
    const std::string* currentModule(const std::string& generation, double now);
    struct ModuleMemo {
        std::shared_ptr<const std::string> text;
        std::string generation;
        std::optional<double> writtenAt;  // none: refused whatever the time
        std::string module;
    };
    // The heartbeat of the state record and the visual selection at `now`.
    PluginHeartbeat heartbeat(const StateMemo& state, double now);
    struct HeartbeatMemo {
        std::uint64_t stateRevision = 0;
        std::string visualSelection;
        PluginHeartbeat sinceZero;  // its age counted at time 0: minus the heartbeat's time
    };
    // A visual-selection text judged once at its own time of writing, so that each pass has only
    // its age left to check.
    struct VisualSelectionMemo {
        std::string text;
        std::string generation;
        bool filled = false;
        std::optional<VisualSelectionSnapshot> snapshot;
        double writtenAt = 0;
        // `VisualSelectionSnapshot::parse(text, generation, now)`, kept here; null when none.
        const VisualSelectionSnapshot* at(std::string_view text, std::string_view generation, double now);
    };
    // The stored visual selection at `now`, or null.
    const VisualSelectionSnapshot* storedVisualSelection(double now) const;
    // The user's exclusions as the list and the emphasis use them. Within a pass of the poll or
    // the visual timer the user defaults are asked once; outside one, on every call.
    struct ExclusionMemo {
        std::array<std::optional<PlistValue>, 4> stored;
        const SyncExclusionCatalog* catalog = nullptr;
        std::uint64_t revision = 0;
        std::optional<RecordedEditsExclusions> list;
        std::vector<bool> flags;
    };
    const ExclusionMemo& exclusions() const;
    // The projection of the list for the state and the exclusions. Of a state of 9 lines or more
    // the projection reads only the tags (lines 0 and 7), the count (line 3) and the owner (line
    // 8), so that a new heartbeat alone does not make it again; a shorter state is kept whole.
    struct ProjectionMemo {
        static constexpr std::array<std::size_t, 4> kStateLines{0, 3, 7, 8};
        bool fullState = false;                  // the state had 9 lines or more
        std::array<std::string, 4> stateLines;   // its lines kStateLines
        std::string shortState;                  // a shorter state's whole text
        std::shared_ptr<const std::string> list;
        std::uint64_t exclusionsRevision = 0;
        bool filled = false;
        std::optional<RecordedEditsProjection> projection;
    };
    const std::optional<RecordedEditsProjection>& projection(const std::string& state,
                                                             const std::vector<std::string_view>& lines,
                                                             const std::shared_ptr<const std::string>& list);
    // `recordedFeedbackContext`, kept in place so that an unchanged context is not built again.
    const std::optional<RecordedUpdateFeedback::Context>& feedbackContext() const;
    // While one is alive, the code it encloses is one pass (the outermost one counts).
    class Pass {
    public:
        explicit Pass(const TrackedEditsService& service);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        const TrackedEditsService& service_;
        bool outermost_;
    };
    void publishRecordingOptions(const GenerationMemo& generation);
    // With `generation` null the generation file is read when the coverage is due.
    void publishHistoryCoverage(const GenerationMemo* generation);
    void refreshRecordedList(const std::string& state, const std::vector<std::string_view>& lines);
    void nativeAutoSyncChanged(const Notification& notification);
    void willTerminate();
    void advanceStage(const AXElementRef& application, const AXElementRef& sync, const AXElementRef& paste, double now);
    void startCover(int pid);
    void pressCancel(const AXElementRef& dialog);
    void observeUserSynchronize(const SessionEvent& event);
    void observeDialogInput(const SessionEvent& event);
    // Step 16 of the poll: the plug-in is asked to start its tracking again.
    void recover();
    void publishVisualState(const WidgetVisualState& state);
    void refuse(bool all);

    std::filesystem::path directory_;
    bool started_ = false;
    TimerHandle visualTimer_;
    TimerHandle timer_;
    ObserverHandle globalModifiers_;
    ObserverHandle localModifiers_;
    std::vector<ObserverHandle> observers_;
    std::string lastRecordingOptionsGeneration_;
    bool lastRecordingOptionsExcluded_ = false;
    double lastRecordingOptionsWrite_ = -std::numeric_limits<double>::infinity();
    Files::FrequentlyWrittenFile recordingOptionsFile_;
    Files::FrequentlyWrittenFile coverageFile_;
    LightroomPluginRecord generationRecord_;
    LightroomPluginRecord stateRecord_;
    LightroomPluginRecord moduleRecord_;
    LightroomPluginRecord visualSelectionRecord_;
    LightroomPluginRecord listRecord_;
    GenerationMemo generationMemo_;
    StateMemo stateMemo_;
    ModuleMemo moduleMemo_;
    HeartbeatMemo heartbeatMemo_;
    VisualSelectionMemo visualFileMemo_;            // the file's text, as read
    mutable VisualSelectionMemo visualStoredMemo_;  // `visualSelectionText`
    ProjectionMemo projectionMemo_;
    mutable ExclusionMemo exclusionMemo_;
    mutable std::optional<RecordedUpdateFeedback::Context> feedbackContext_;
    mutable std::uint64_t feedbackContextExclusions_ = 0;  // the exclusions' revision its flags are from
    mutable bool inPass_ = false;
    mutable bool exclusionsReadInPass_ = false;
    std::unique_ptr<SyncExclusionsWindow> exclusionsWindow_;
    std::unique_ptr<SyncPreparationCover> preparationCover_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
