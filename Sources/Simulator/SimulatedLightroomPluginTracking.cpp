// What the simulated plug-in takes from the application: command lines, copy and clear requests,
// the AI-settings update and the recording options.

#include "Simulator/SimulatedLightroomPlugin.hpp"

#include "Platform/Unicode.hpp"
#include "Platform/Uuid.hpp"

#include <system_error>

namespace kestrune {
namespace {

std::vector<std::string> splitLines(const std::string& text) {
    const auto lines = Unicode::splitAtLineFeeds(text);
    return {lines.begin(), lines.end()};
}

}  // namespace

// Without a text the error file is removed; one that does not exist is no error.
void SimulatedLightroomPlugin::setErrorFile(const std::optional<std::string>& text) {
    Files::createDirectory(home_.pluginExchange());
    if (text) {
        Files::writeAtomically(exchangeFile(kErrorFile), *text);
    } else {
        std::error_code error;
        std::filesystem::remove(exchangeFile(kErrorFile), error);
    }
}

// Publishes the generation in the form the settings ask for: the plug-in's own, a foreign one, its
// own with an extra line feed, or no file at all.
void SimulatedLightroomPlugin::writeSchema() {
    const auto file = exchangeFile(kSchemaFile);
    switch (tracking_.schema) {
    case Tracking::Schema::current: writeUnlessHeld(file, generation_); break;
    case Tracking::Schema::older: writeUnlessHeld(file, foreignGeneration_); break;
    case Tracking::Schema::trailingBreak: writeUnlessHeld(file, generation_ + "\n"); break;
    case Tracking::Schema::missing: {
        std::error_code error;
        std::filesystem::remove(file, error);
        break;
    }
    }
}

// Looks once at what the application has left. The recording options file is not removed, so its
// text is compared with the last one and only a change is counted.
void SimulatedLightroomPlugin::takeInput() {
    takeCommand();
    takeRequest();
    takeKeyRequest();
    readInputFiles();
    if (auto options = Files::readRegularFile(exchangeFile(kRecordingOptionsFile), kMaximumInput);
        options && *options != recordingOptions_) {
        recordingOptions_ = *options;
        ++recordingOptionChanges_;
    }
}

// The file is removed before the command is carried out, so each command runs once. Only the first
// line counts; without a line feed the whole text is the line.
void SimulatedLightroomPlugin::takeCommand() {
    if (tracking_.leaveCommands) return;
    const auto file = exchangeFile(kCommandFile);
    auto text = Files::readRegularFile(file, kMaximumInput);
    if (!text) return;
    std::error_code error;
    std::filesystem::remove(file, error);
    std::string line = text->substr(0, text->find('\n'));
    commands_.push_back(line);
    // Tested before the general prefix, which this command shares; otherwise a following plug-in
    // would take "updateAISettings" for a sync target.
    if (line == "sync:updateAISettings") {
        runAIUpdate();
    } else if (followsLightroom_ && line.rfind("sync:", 0) == 0) {
        carryOutSync(line.substr(5));
    }
}

// Reports "running" and, after the delay, "done" or "failed". With none nothing is written, and
// with stuck the state stays at "running".
void SimulatedLightroomPlugin::runAIUpdate() {
    if (tracking_.aiUpdate == Tracking::AIUpdate::none) return;
    aiUpdateState_.write("running");
    if (tracking_.aiUpdate == Tracking::AIUpdate::stuck) return;
    // Points to a string literal, which lives as long as the program, so the delayed callback can
    // keep the bare pointer.
    const char* outcome = tracking_.aiUpdate == Tracking::AIUpdate::done ? "done" : "failed";
    std::weak_ptr<bool> alive = alive_;
    loop_.asyncAfter(tracking_.aiUpdateDelay, [this, alive, outcome] {
        if (alive.lock()) aiUpdateState_.write(outcome);
    });
}

// Sorts a new request into a copy dispatch, a native-sync message or a reset. A dispatch file is
// left in place and recognised by its text. That text is remembered even when the dispatch is
// refused, so the same one is not tried again later.
void SimulatedLightroomPlugin::takeRequest() {
    auto text = Files::readRegularFile(exchangeFile(kRequestFile), kMaximumInput);
    if (!text || *text == lastRequest_) return;
    lastRequest_ = *text;
    auto lines = splitLines(*text);
    // The four lines are the marker, the nonce, the generation and the command.
    if (lines.size() == 4 && lines[0] == "dispatch-v1") {
        // Taken only for this run, while no other copy runs and the dispatch channel is on.
        if (copying_ || tracking_.withoutDispatch || tracking_.withoutV3 || lines[2] != generation_ ||
            !Uuid::parse(lines[1])) {
            return;
        }
        startCopy(lines[1], lines[3]);
        return;
    }
    messages_.push_back(*text);
    if (takeNativeMessage(*text)) return;
    // Generation and owner must both match, so a reset meant for an earlier run or for another
    // photo does not clear the present list.
    const std::string reset = "resetCurrent:" + generation_ + ":" + owner_;
    if (*text == reset) {
        setRecordedEdits({});
        writeRecords();
    }
}

// Records the command even when it is to be ignored, then marks the copy as taken and arranges its
// answer. With never, copying_ stays set and takeRequest refuses further dispatches.
void SimulatedLightroomPlugin::startCopy(const std::string& nonce, const std::string& command) {
    copyCommands_.push_back(command);
    if (tracking_.copyAnswer == Tracking::CopyAnswer::ignore) return;
    copying_ = nonce;
    trackedState_.takenRequest = nonce;
    answerAnalytics(nonce);
    if (timer_) writeRecords();
    if (tracking_.copyAnswer == Tracking::CopyAnswer::never) return;
    // All settings go through Lightroom's Synchronize Settings dialog, which the application drives.
    if (followsLightroom_ && tracking_.copyAnswer == Tracking::CopyAnswer::complete && command.rfind("syncAll|", 0) == 0) {
        // No timer is started here: the copy ends in finishNativeCopy, when the final native-sync
        // reply arrives.
        return requestNativeCopy(nonce, command);
    }
    std::weak_ptr<bool> alive = alive_;
    const std::string generation = generation_;
    loop_.asyncAfter(tracking_.copyDelay, [this, alive, nonce, command, generation] {
        // The answer is dropped if this copy is no longer the running one or the generation has
        // changed since it was taken.
        if (!alive.lock() || copying_ != std::optional<std::string>(nonce) || generation != generation_) return;
        copying_.reset();
        answered_.push_back(nonce);
        if (tracking_.copyAnswer == Tracking::CopyAnswer::reject) {
            trackedState_.rejectedRequest = nonce;
        } else {
            // The settings are copied before the completion is noted and written, so the record
            // does not announce a copy still to come.
            if (followsLightroom_) copyRecorded(command);
            trackedState_.completedRequest = nonce;
        }
        if (timer_) writeRecords();
    });
}

}  // namespace kestrune
