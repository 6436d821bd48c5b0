// The routes of the key-action engine: a Lightroom menu item pressed, an own action run, a plug-in
// key request written.

#include "Kestrune/Commands/KeyboardActionController.hpp"

#include "Kestrune/Observation/LightroomPlugin.hpp"

#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/Uuid.hpp"

#include <charconv>
#include <cmath>

namespace kestrune {

const std::set<std::string>& KeyboardActionController::moduleActions() {
    static const std::set<std::string> actions = {"library", "develop", "map", "book", "slideshow", "print", "web"};
    return actions;
}

std::string KeyboardActionController::timeText(double seconds) { return LightroomPlugin::timeText(seconds); }

std::string KeyboardActionController::requestText(const std::string& generation, double time, const std::string& action,
                                                  const std::string& photoIdentity) {
    return "v2\n" + generation + "\n" + timeText(time) + "\n" + action + "\n" + photoIdentity + "\n";
}

void KeyboardActionController::performMenu(const std::vector<std::string>& path, int pid, LightroomMenuService* service,
                                           bool responsive) {
    std::weak_ptr<KeyboardActionController> weak = weak_from_this();
    NativeKeyboardMenuCatalog::shared().execute(
        path, pid, true, responsive, [weak, service, responsive](const std::string& outcome) {
            if (responsive) toolLog().notice("native command result=%{public}s", {outcome});
            if (outcome == "ok") return;
            if (service) {
                service->status = outcome == "disabled" ? kDisabledMessage : kUnavailableMessage;
                service->isError = true;
            }
            auto self = weak.lock();
            if (self && !responsive && outcome != "disabled") self->playBeep();
        });
}

void KeyboardActionController::runAction(const KeyboardCommand& command, int pid, LightroomMenuService* service,
                                         TrackedEditsService* tracked) {
    // Lightroom may have lost the front or the focus since the key was answered: then nothing.
    auto front = operations_.foreground();
    if (!front || *front != pid) return;
    if (operations_.focus(pid) != LightroomInputFocus::State::allowed) return;

    if (auto action = KeyboardAssignments::sdkAction(command)) {
        native(*action, tracked);
        return;
    }
    if (command.menuPath) {
        performMenu(*command.menuPath, pid, service, false);
        return;
    }
    const std::string& id = command.id;
    if (id == "widget") {
        Platform::current().notifications.post(ShellNotifications::kestruneToggleWidget);
    } else if (id == "uprightAuto" || id == "uprightOff" || id == "autoExposure") {
        if (service) service->perform(id);
    } else if (id == "recordedSync") {
        if (tracked) tracked->sync(false, false);
    } else if (id == "recordedNoMasks") {
        if (tracked) tracked->sync(false, true);
    } else if (id == "allSync") {
        if (tracked) tracked->sync(true, false);
    } else if (id == "updateAI") {
        if (service) service->updateAISettings();
    }
}

void KeyboardActionController::native(const std::string& action, TrackedEditsService* tracked) {
    // 1. The tracked-edits service is busy or starting a copy.
    if (tracked && (tracked->busy || tracked->initiating)) return playBeep();

    // 2. The plug-in's generation: a small regular file holding a UUID, blanks around it allowed.
    auto bytes = Files::readRegularFile(directory_ / kGenerationFileName, kMaximumGenerationSize);
    if (!bytes || !Unicode::isValidUtf8(*bytes)) return playBeep();
    const std::string generation = Unicode::trimmed(*bytes);
    if (!Uuid::parse(generation)) return playBeep();

    // 3. A request the plug-in has not taken yet. A date in the future does not count as pending,
    // so that a clock set back cannot block every key.
    const auto request = directory_ / kRequestFileName;
    const double now = Platform::current().clock.now();
    if (auto modified = Files::modificationDate(request)) {
        double age = now - *modified;
        if (age >= 0 && age < kPendingRequestAge) return playBeep();
    }

    // 4. The photo the action is for.
    const std::string identity = tracked ? tracked->currentPhotoIdentity : std::string();
    if (identity.find('\n') != std::string::npos) return playBeep();
    if (moduleActions().count(action) == 0 && identity.empty()) return playBeep();

    // 5. Written whole, replacing the old request by rename (never through a link).
    if (!Files::writeAtomically(request, requestText(generation, now, action, identity))) playBeep();
}

}  // namespace kestrune
