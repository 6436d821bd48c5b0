/*
 * Sends commands to the Lightroom plug-in by writing one line into a command file in the exchange
 * folder, and reports problems through status and isError. Named commands go through perform,
 * ready-made lines through performRaw. The AI settings update is the one command followed to its
 * end: updateAISettings sends it and starts a repeating timer, aiTick reads the plug-in's files on
 * each tick, and finishAIUpdate stops the timer and allows the next update.
 */
#include "Kestrune/Widget/LightroomMenuService.hpp"

#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Observation/LightroomDevelopModule.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Kestrune/Interface/TopHintPanel.hpp"
#include "Kestrune/Sync/SyncClickFeedback.hpp"
#include "Kestrune/Widget/PluginHeartbeat.hpp"
#include "Platform/Files.hpp"
#include "Platform/Logger.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"

#include <array>
#include <system_error>

namespace kestrune {
namespace {

// Read in both directions, by word and commandForWord. The array size must match the entries: a
// size too large leaves an entry with an empty word, which an empty text would then match.
constexpr std::array<std::pair<LightroomMenuService::Command, std::string_view>, 7> kWords = {{
    {LightroomMenuService::Command::uprightAuto, "uprightAuto"},
    {LightroomMenuService::Command::uprightOff, "uprightOff"},
    {LightroomMenuService::Command::autoExposure, "autoExposure"},
    {LightroomMenuService::Command::adjust, "adjust"},
    {LightroomMenuService::Command::closeAdjust, "closeAdjust"},
    {LightroomMenuService::Command::save, "save"},
    {LightroomMenuService::Command::restore, "restore"},
}};

const Logger& widgetCommandsLog() {
    static const Logger logger("com.kestrune.app", "WidgetCommands");
    return logger;
}

}  // namespace

LightroomMenuService::LightroomMenuService() = default;

// Clears the shared flag before cancelling the timer, so a tick that still arrives returns before
// it touches the destroyed service.
LightroomMenuService::~LightroomMenuService() {
    *alive_ = false;
    if (aiUpdateTimer) aiUpdateTimer->cancel();
}

std::string_view LightroomMenuService::word(Command command) {
    for (const auto& [c, text] : kWords) {
        if (c == command) return text;
    }
    return "";
}

std::optional<LightroomMenuService::Command> LightroomMenuService::commandForWord(std::string_view text) {
    for (const auto& [c, candidate] : kWords) {
        if (candidate == text) return c;
    }
    return std::nullopt;
}

// Passes when the Develop module is known to be active. An unknown state is refused too, with its
// own message, and a refusal also shows the hint panel.
bool LightroomMenuService::allowDevelopAction() {
    auto availability = LightroomDevelopModule::currentAvailability();
    if (availability == LightroomDevelopModule::Availability::develop) return true;
    status = availability == LightroomDevelopModule::Availability::unknown ? kNotRespondingMessage : kDevelopOnlyMessage;
    isError = true;
    TopHintPanel::shared().show(status, kHintSeconds);
    return false;
}

// Replaces the whole command file, so it holds one command at a time and a new line overwrites the
// previous one.
bool LightroomMenuService::writeCommandLine(const std::string& line) {
    const auto folder = LightroomPlugin::exchangeFolder();
    if (!Files::createDirectory(folder) || !Files::writeAtomically(folder / LightroomPlugin::kCommandFile, line + "\n")) {
        status = kNoContactMessage;
        isError = true;
        return false;
    }
    return true;
}

void LightroomMenuService::perform(Command command) {
    // closeAdjust skips the Develop check, so it can be sent from another module too.
    if (command != Command::closeAdjust && !allowDevelopAction()) return;
    if (!LightroomClassic::isRunning()) {
        status = kLightroomNotRunningMessage;
        isError = true;
        return;
    }
    if (!writeCommandLine(std::string(word(command)))) return;
    // A command that was written clears the message of an earlier failure.
    status = std::string();
    isError = false;
}

void LightroomMenuService::perform(std::string_view text) {
    if (auto command = commandForWord(text)) perform(*command);
}

// Does nothing when Lightroom isn't running and leaves status alone; a failed write still sets it
// through writeCommandLine.
void LightroomMenuService::performRaw(const std::string& line) {
    if (!LightroomClassic::isRunning()) return;
    if (!writeCommandLine(line)) return;
    // rfind with position 0 tests the start of the line: "sync:abc" is acknowledged, "sync:_abc"
    // and "save" are not.
    if (line.rfind("sync:", 0) == 0 && line.rfind("sync:_", 0) != 0 && line != "sync:updateAISettings") {
        SyncClickFeedback::shared().acknowledge();
    }
}

void LightroomMenuService::updateAISettings() {
    if (!allowDevelopAction()) return;
    if (isUpdatingAI) return;
    if (!LightroomClassic::isRunning()) return;
    auto& platform = Platform::current();
    const auto folder = LightroomPlugin::exchangeFolder();
    std::error_code error;
    // Removed before the command is sent, since a "done" left by an earlier run would end the new
    // wait at its first tick. The error_code overload doesn't throw, and a file that isn't there
    // is no problem.
    std::filesystem::remove(folder / LightroomPlugin::kAIUpdateStateFile, error);
    isUpdatingAI = true;
    if (allowDevelopAction()) performRaw("sync:updateAISettings");
    // Remembers the start time and the plug-in's generation, against which aiTick measures the
    // timeout and detects a restart.
    aiWait_ = AIWait{platform.clock.uptime(), false, LightroomPlugin::readGeneration(folder)};
    if (aiUpdateTimer) aiUpdateTimer->cancel();
    // The timer holds a weak reference, so it doesn't prolong the flag's life and can tell when
    // the service is gone.
    std::weak_ptr<bool> alive = alive_;
    aiUpdateTimer = platform.mainLoop.scheduleTimer(kAIPollInterval, true, RunLoopMode::defaultMode, [this, alive] {
        auto flag = alive.lock();
        if (!flag || !*flag) return;
        aiTick();
    });
}

void LightroomMenuService::aiTick() {
    auto& platform = Platform::current();
    const auto folder = LightroomPlugin::exchangeFolder();
    const std::string text = LightroomPlugin::readRecord(folder / LightroomPlugin::kAIUpdateStateFile).value_or("");
    // Stays set for the rest of the wait, even if a later read of the file comes back empty.
    if (text == "running") aiWait_.runningSeen = true;
    if (text == "done") return finishAIUpdate(std::nullopt);
    if (text == "failed") {
        widgetCommandsLog().error("AI settings update failed in the plug-in");
        return finishAIUpdate(std::string(kAIUpdateFailedMessage));
    }
    const bool running = LightroomClassic::isRunning();
    if (running && aiWait_.runningSeen) {
        // The plug-in took the update: wait while it is alive, but not for a run that has ended
        // or a plug-in that has stopped writing its state.
        auto state = LightroomPlugin::readRecord(folder / LightroomPlugin::kStateFile).value_or("");
        auto visual = LightroomPlugin::readRecord(folder / LightroomPlugin::kVisualSelectionFile).value_or("");
        auto heartbeat = PluginHeartbeat::read(Unicode::splitAtLineFeeds(state), visual, platform.clock.now());
        // A changed generation means that the plug-in which took the update has restarted, so its
        // result will not come; the wait ends even with a fresh heartbeat.
        const bool sameRun = LightroomPlugin::readGeneration(folder) == aiWait_.generation;
        if (sameRun && !heartbeat.overdue()) return;
        widgetCommandsLog().error("AI settings update abandoned: %{public}s", {sameRun ? "heartbeat stale" : "plug-in restarted"});
        return finishAIUpdate(std::string(kNoResponseMessage));
    }
    // Reached when "running" was never seen or Lightroom has quit. The first case waits until
    // kAIResponseTime has passed, the second ends at once.
    if (running && platform.clock.uptime() - aiWait_.startedAt <= kAIResponseTime) return;
    // No state at all gives the no-response message; any other text, such as "running" when
    // Lightroom has quit, ends the wait silently.
    finishAIUpdate(text.empty() ? std::optional<std::string>(kNoResponseMessage) : std::nullopt);
}

// Without a message, status and isError keep their values.
void LightroomMenuService::finishAIUpdate(const std::optional<std::string>& message) {
    if (aiUpdateTimer) aiUpdateTimer->cancel();
    aiUpdateTimer.reset();
    isUpdatingAI = false;
    if (message) {
        status = *message;
        isError = true;
    }
}

}  // namespace kestrune
