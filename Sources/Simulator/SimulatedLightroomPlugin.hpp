#pragma once

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "Platform/RunLoop.hpp"
#include "Simulator/SimulatedAIUpdateState.hpp"
#include "Simulator/SimulatedLightroom.hpp"
#include "Simulator/SimulatedRecordSwitches.hpp"
#include "Simulator/SimulatedTrackedState.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The application's Lightroom plug-in as it runs inside the simulated Lightroom: while
// Lightroom runs it writes its records into the plug-in exchange folder, each whole and
// atomically, at once when started and then on its cadence (a run-loop timer). Each record
// has switches that make it misbehave the ways a reader must survive. Lightroom starts it (on
// the main loop's next turn) whenever it loads the plug-in: see SimulatedLightroom's Plug-in Manager.
//
// Besides its records it keeps the edits recorded on the first selected photo (their list and
// count) and, on each round, takes what the application left for it: the command line of
// "Kestrune.command" (recorded, then deleted), the message of "Kestrune.tracked-request" (copy
// requests carried out after a delay, clear requests), the key request of
// "Kestrune.tracked-keyboard-request" (taken out of the folder, then carried out once), the
// AI-settings update with its state file and the recording options. Everything runs on the main loop's virtual or real time.
class SimulatedLightroomPlugin {
public:
    enum class Record { generation, state, module, keyboardContext, visualSelection, list };
    static constexpr std::size_t kRecordCount = 6;

    using Switches = SimulatedRecordSwitches;

    // One edit recorded on the first selected photo, as the list shows it (written percent-encoded).
    struct RecordedEdit {
        std::string id;
        std::string name;
        std::string value;
        bool operator==(const RecordedEdit&) const = default;
    };

    // How the state record and the exchange misbehave, beyond the per-record switches.
    struct Tracking {
        bool withoutV3 = false;        // an older record: the first 7 lines only, no "v3" extension
        bool withoutDispatch = false;  // line 9 empty: copy requests are not understood
        bool oldRecord = false;        // the 6-line record of an old plug-in task
        // The list record.
        bool listOtherOwner = false;     // line 1 names another photo
        bool listCountMismatch = false;  // the state's count is one more than the list holds
        bool listFourFields = false;     // the first entry carries a fourth field
        // The exclusions schema record: the current generation, an older one, the current one
        // followed by a line break, or no file.
        enum class Schema { current, older, trailingBreak, missing } schema = Schema::current;
        // Commands stay in "Kestrune.command" (the plug-in does not take them).
        bool leaveCommands = false;
        // What becomes of a key request: carried out, left in the folder (a plug-in that does not
        // look), or taken out and never carried out (a plug-in that does not know it).
        enum class KeyRequests { carryOut, leave, drop } keyRequests = KeyRequests::carryOut;
        // How a copy request ends: completed (line 11), rejected (line 12), taken up (line 10) and
        // never answered, or not even taken up.
        enum class CopyAnswer { complete, reject, never, ignore } copyAnswer = CopyAnswer::complete;
        double copyDelay = 0.3;
        // How the AI-settings update ends: "running" then "done" or "failed" after the delay,
        // "running" and nothing more, or no state file at all.
        enum class AIUpdate { done, failed, stuck, none } aiUpdate = AIUpdate::done;
        double aiUpdateDelay = 0.5;
        // The analytics record of a copy it takes, "Kestrune.tracked-analytics-sync-result": written
        // `delay` seconds after the copy was taken (none: never), with the outcome word, shaped by
        // the switches (stale, carriage returns, trailing break, oversized), for another operation
        // or with the generation in lower case.
        struct AnalyticsResult {
            std::optional<double> delay = 0.4;
            std::string outcome = "completed";
            SimulatedRecordSwitches switches;
            bool otherOperation = false;
            bool generationOtherCase = false;
        } analyticsResult;
    };

    // The native syncs the plug-in asks for: how it answers "validate:" in "Kestrune.tracked-validation".
    struct NativeSync {
        enum class Validation {
            ok,              // "ok:" + token after `validationDelay`
            failed,          // "failed:" + token
            late,            // "ok:" + token only after `lateBy`
            never,           // no answer
            trailingBreak,   // "ok:" + token + "\n"
            revoked,         // "ok:" + token, replaced by "failed:" + token `revokeAfter` later
        } validation = Validation::ok;
        double validationDelay = 0.0;
        double lateBy = 20.0;
        double revokeAfter = 0.05;
    };

    SimulatedLightroomPlugin(SimulatedLightroom& lightroom, HomeFolders home, RunLoop& loop, const Clock& clock);
    ~SimulatedLightroomPlugin();
    SimulatedLightroomPlugin(const SimulatedLightroomPlugin&) = delete;
    SimulatedLightroomPlugin& operator=(const SimulatedLightroomPlugin&) = delete;

    // Loads the plug-in: a new run (new generation), the first writes at once, then one round
    // of writes every `cadence` seconds while Lightroom runs.
    void start(double cadence = 0.5);
    void stop();
    bool isLoaded() const { return timer_ != nullptr; }
    // A new run of the plug-in: a new generation from the next write on (written at once when loaded).
    void startNewRun();
    const std::string& generation() const { return generation_; }

    Switches& switches(Record record) { return switches_[static_cast<std::size_t>(record)]; }
    void setOwner(std::string owner) { owner_ = std::move(owner); }
    const std::string& owner() const { return owner_; }
    // Lightroom's selection, which the plug-in reports.
    void setSelectedCount(int count) {
        selected_ = count;
        lightroom_.setSelectedPhotos(count);
    }
    void setVisualSelectedCount(int count) { visualSelected_ = count; }
    // On, the plug-in works on Lightroom's own photos, as the plug-in inside Lightroom does (the
    // live session runs it so). Each round reports Lightroom's selection: the count of selected
    // photos goes into the records and, with the state record, into "Kestrune.selection" (written
    // when the count changes, and again each second so that it stays fresh); the current photo is
    // the owner, and the changes of its Develop settings since the last round (holds, scrubs,
    // slider drags) are its recorded edits, one list per photo. It carries out what it takes:
    // a "sync:" command of a setting or block copies those settings from the current photo to
    // the other selected photos; a copy request of the recorded edits copies them (minus the
    // excluded groups) when it completes; a copy of all settings asks for a native sync
    // (Lightroom's Synchronize Settings dialog) and completes with the application's final reply.
    // Off (the default), the counts, owner and edits are the ones set here, and requests are
    // taken and answered without touching the photos.
    void setFollowsLightroom(bool on) { followsLightroom_ = on; }
    int selectedCount() const { return selected_; }

    Tracking& tracking() { return tracking_; }
    // What the tracked-state record reports besides the time, selection and owner. The plug-in
    // keeps it up to date as it records edits and takes copy requests; tests may set it directly.
    SimulatedTrackedState& trackedState() { return trackedState_; }
    // The edits recorded on the first selected photo (the state's count follows them).
    void setRecordedEdits(std::vector<RecordedEdit> edits);
    const std::vector<RecordedEdit>& recordedEdits() const { return edits_; }
    // "Kestrune.selection", written now with the text (the count of selected photos, or anything
    // else a reader must refuse); none removes it. SimulatedLightroomPluginSelection.cpp.
    void writeSelection(const std::optional<std::string>& text);
    // "Kestrune.tracked-mask-context" for the selected mask, written now: a fresh record, one
    // 2 s old, one 1.1 s ahead, one with a line break after its last line, or no file.
    enum class MaskContextForm { fresh, stale, ahead, trailingBreak, missing };
    void writeMaskContext(const std::string& contextNumber, const std::string& maskKey, const std::string& maskName,
                          MaskContextForm form = MaskContextForm::fresh);
    // "Kestrune.tracked-error": written at once with the text, removed with none.
    void setErrorFile(const std::optional<std::string>& text);

    // What the plug-in took from the application, oldest first.
    const std::vector<std::string>& commands() const { return commands_; }
    // Copy commands (the fourth line of each copy request), and the nonces it completed or rejected.
    const std::vector<std::string>& copyCommands() const { return copyCommands_; }
    const std::vector<std::string>& answeredNonces() const { return answered_; }
    // Every other message of the request file (clear requests, native-sync replies).
    const std::vector<std::string>& messages() const { return messages_; }
    // The key requests taken and accepted (of this run, well formed, an action word it knows and
    // a photo when the action needs one), oldest first. Following Lightroom, it carries each out
    // once on the photo the request names: the module words switch the module; "next" and
    // "previous" make the photo's neighbour the current and only selected photo; the ratings set
    // the photo's stars; "autoTone" and "autoWB" give it Lightroom's automatic values;
    // "selectAll" and "selectNone" select every photo or none; "loupe" shows the Library in its
    // loupe view; the tool toggles switch the Develop tool on or off. Not following, it only
    // takes them.
    struct KeyRequest {
        std::string action;
        std::string photo;
        bool operator==(const KeyRequest&) const = default;
    };
    const std::vector<KeyRequest>& keyRequests() const { return keyRequests_; }
    // The recording options as last read, and how often their content changed.
    const std::string& recordingOptions() const { return recordingOptions_; }
    int recordingOptionChanges() const { return recordingOptionChanges_; }
    // The nonce of the copy request in progress, if any.
    const std::optional<std::string>& copyInProgress() const { return copying_; }

    // Writes "Kestrune.tracked-native" with these bytes (any format, valid or not) and reports busy
    // until the application's final reply ("done:", "cancelled:" or "failed:").
    void requestNativeSync(const std::string& bytes);
    NativeSync& nativeSync() { return nativeSync_; }
    // The "validate:" messages and the final replies taken, in order.
    const std::vector<std::string>& validations() const { return validations_; }
    const std::vector<std::string>& nativeReplies() const { return nativeReplies_; }
    // Each new content of the input files the application writes for it, as read on its rounds:
    // "Kestrune.tracked-history-input", "-history-coverage", "-user-native-sync-input" and
    // "Kestrune.tracked-photo-reset-input".
    enum class InputFile { history, coverage, userPress, reset };
    const std::vector<std::string>& inputs(InputFile file) const { return inputs_[static_cast<std::size_t>(file)]; }
    static const char* inputFileName(InputFile file);

    // One round of writes now (nothing while Lightroom is not running).
    void writeNow();
    int rounds() const { return rounds_; }

    static const char* fileName(Record record);
    std::filesystem::path path(Record record) const;
    // The text the plug-in would write for a record now.
    std::string recordText(Record record) const;
    // A field of a list entry as the plug-in writes it: every byte but letters, digits and "-_.~" as %XX.
    static std::string percentEncoded(const std::string& text);

    static constexpr const char* kCommandFile = "Kestrune.command";
    static constexpr const char* kRequestFile = "Kestrune.tracked-request";
    static constexpr const char* kKeyRequestFile = "Kestrune.tracked-keyboard-request";
    static constexpr const char* kErrorFile = "Kestrune.tracked-error";
    static constexpr const char* kSchemaFile = "Kestrune.tracked-exclusions-schema";
    static constexpr const char* kRecordingOptionsFile = "Kestrune.tracked-recording-options";
    static constexpr const char* kAIUpdateStateFile = SimulatedAIUpdateState::kFileName;
    static constexpr const char* kAnalyticsResultFile = "Kestrune.tracked-analytics-sync-result";

private:
    // The most bytes read from one exchange file.
    static constexpr std::uintmax_t kMaximumInput = 64 * 1024;

    std::string timeText(const Switches& switches) const;
    std::string stateText(const Switches& switches) const;
    std::string listText() const;
    // Following Lightroom: its selection and current photo into the records, the current photo's
    // changes into its edits.
    void followLightroom();
    // The records of one round (nothing while Lightroom is not running).
    void writeRecords();
    void writeSchema();
    // Writes a record that carries no time only when the file no longer holds its text: rewriting
    // the same bytes every round would only churn the folder under its readers.
    void writeUnlessHeld(const std::filesystem::path& file, const std::string& text) const;
    // Takes what the application left in the exchange folder (each round).
    void takeInput();
    void takeCommand();
    void takeRequest();
    void takeKeyRequest();
    // Answers whether the request is one it carries out (for a photo of its catalog when following).
    bool acceptsKeyRequest(const KeyRequest& request) const;
    void carryOut(const KeyRequest& request);
    void startCopy(const std::string& nonce, const std::string& command);
    void runAIUpdate();
    // A native-sync message: validation or the final reply. Answers whether it was one.
    bool takeNativeMessage(const std::string& text);
    void readInputFiles();
    void answerAnalytics(const std::string& nonce);
    // Following Lightroom: the current photo as owner and the changes of its settings as edits.
    void recordEdits();
    // Following Lightroom: a "sync:" target, a copy of the recorded edits, a copy of all settings.
    void carryOutSync(const std::string& target);
    void copyRecorded(const std::string& command);
    void requestNativeCopy(const std::string& nonce, const std::string& command);
    void finishNativeCopy(bool failed);
    std::filesystem::path exchangeFile(const char* name) const { return home_.pluginExchange() / name; }

    SimulatedLightroom& lightroom_;
    HomeFolders home_;
    RunLoop& loop_;
    const Clock& clock_;
    TimerHandle timer_;
    std::array<Switches, kRecordCount> switches_{};
    std::string generation_;
    std::string foreignGeneration_;
    std::string owner_;
    int selected_ = 1;
    int visualSelected_ = 1;
    bool followsLightroom_ = false;
    // The recorded edits of the photos other than the owner, and the owner's settings last round.
    std::map<std::string, std::vector<RecordedEdit>> editsByPhoto_;
    std::map<std::string, double> seenSettings_;
    // The copy request that waits for the native sync it asked for.
    std::optional<std::string> nativeCopy_;
    std::string selectionWritten_;
    double selectionWrittenAt_ = 0;
    SimulatedTrackedState trackedState_;
    SimulatedAIUpdateState aiUpdateState_{home_};
    int rounds_ = 0;
    Tracking tracking_;
    std::vector<RecordedEdit> edits_;
    std::vector<std::string> commands_;
    std::vector<std::string> copyCommands_;
    std::vector<std::string> answered_;
    std::vector<std::string> messages_;
    std::string lastRequest_;  // the request message taken last (a message is taken once)
    std::string lastKeyRequest_;  // the key request taken last
    std::vector<KeyRequest> keyRequests_;
    std::string recordingOptions_;
    int recordingOptionChanges_ = 0;
    std::optional<std::string> copying_;
    NativeSync nativeSync_;
    std::vector<std::string> validations_;
    std::vector<std::string> nativeReplies_;
    std::array<std::vector<std::string>, 4> inputs_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
