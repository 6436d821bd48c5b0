/*
 * Works in two phases told apart by pending_. While it is set, tick tries to bring back the stored
 * input source; once it is clear, tick stores a new source after memory_ reports it as matured. An
 * activation, a Space change or Lightroom leaving the front sets it again. The time in
 * settleUntil_ holds back restoring and the noting of changes.
 */
#include "Kestrune/Commands/EnglishInputSourceController.hpp"

#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Observation/LightroomInputFocus.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/Uptime.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {

EnglishInputSourceController& EnglishInputSourceController::shared() {
    static SharedInstance<EnglishInputSourceController> instance;
    return instance.get([] { return std::make_shared<EnglishInputSourceController>(); });
}

void EnglishInputSourceController::start() {
    if (timer_) return;
    auto& platform = Platform::current();
    std::weak_ptr<EnglishInputSourceController> weak = weak_from_this();
    auto restore = [weak](const Notification&) {
        if (auto self = weak.lock()) self->scheduleRestore();
    };
    observers_.push_back(platform.workspaceNotifications.addObserver(kWorkspaceDidActivateApplication, nullptr,
                                                                     DeliveryQueue::main, restore));
    observers_.push_back(platform.workspaceNotifications.addObserver(kWorkspaceActiveSpaceDidChange, nullptr,
                                                                     DeliveryQueue::main, restore));
    observers_.push_back(platform.distributedNotifications.addObserver(
        kSelectedKeyboardInputSourceChangedNotification, nullptr, DeliveryQueue::main, [weak](const Notification&) {
            if (auto self = weak.lock()) self->rememberCurrentSource();
        }));
    // No notice comes if Lightroom is already in front, so the first restore is armed by hand.
    pending_ = true;
    timer_ = platform.mainLoop.scheduleTimer(kTickInterval, true, RunLoopMode::defaultMode, [weak] {
        if (auto self = weak.lock()) self->tick();
    });
}

void EnglishInputSourceController::stop() {
    if (timer_) timer_->cancel();
    // The empty handle marks the controller as stopped and lets start run again.
    timer_.reset();
    observers_.clear();
}

bool EnglishInputSourceController::lightroomFrontmost(int* pid) const {
    auto front = LightroomClassic::frontmost();
    if (!front) return false;
    if (pid) *pid = front->processIdentifier();
    return true;
}

bool EnglishInputSourceController::switchedOn() const {
    static const std::string key = kEnabledKey;
    return defaults_.boolean(key);
}

std::optional<std::string> EnglishInputSourceController::storedSource() const {
    // Only a text counts; a stored value of any other kind reads as absent.
    static const std::string key = kStoredSourceKey;
    auto value = defaults_.object(key);
    if (!value || !value->stringValue()) return std::nullopt;
    return *value->stringValue();
}

void EnglishInputSourceController::scheduleRestore() {
    pending_ = true;
    // Without this, a source noted before the activation could still mature and be stored.
    memory_.candidate.reset();
    settleUntil_ = uptime() + kActivationSettle;
}

void EnglishInputSourceController::rememberCurrentSource() {
    // Changes seen while a restore is pending or settling are not taken as the user's choice.
    if (!switchedOn() || pending_) return;
    if (uptime() < settleUntil_) return;
    if (!lightroomFrontmost()) return;
    auto source = Platform::current().keyboardInputSources.currentKeyboardSource();
    if (!source || !source->sourceID) return;
    memory_.sourceChanged(*source->sourceID, uptime());
}

void EnglishInputSourceController::tick() {
    int pid = 0;
    if (!switchedOn() || !lightroomFrontmost(&pid)) {
        // Armed on every such tick, so a return to Lightroom leads to a restore even without a
        // notice.
        pending_ = true;
        memory_.candidate.reset();
        return;
    }
    auto& sources = Platform::current().keyboardInputSources;
    if (!pending_) {
        if (auto current = sources.currentKeyboardSource()) {
            if (auto settled = memory_.matured(current->sourceID, uptime())) {
                defaults_.set(kStoredSourceKey, PlistValue(*settled));
            }
        }
        return;
    }
    if (uptime() < settleUntil_) return;
    // pending_ stays set, so the next tick tries again until the focus allows it.
    if (LightroomInputFocus::query(pid) != LightroomInputFocus::State::allowed) return;
    auto current = sources.currentKeyboardSource();
    if (!current) return;
    auto stored = storedSource();
    // With nothing stored yet, the current source becomes the preferred one and no switch is made.
    if (!stored) {
        if (current->sourceID) defaults_.set(kStoredSourceKey, PlistValue(*current->sourceID));
        pending_ = false;
        return;
    }
    auto list = sources.enabledSelectCapableSources();
    // No list at all leaves the restore pending for the next tick, whereas an empty list ends it
    // below.
    if (!list) return;
    for (const auto& source : *list) {
        if (source.sourceID != stored) continue;
        pending_ = false;
        if (current->sourceID == stored) return;
        // Set before the selection, so the change notice it causes is ignored even if it arrives
        // during the call. A selection at 10.0 s mutes notices until 10.6 s.
        settleUntil_ = uptime() + kOwnSelectionSettle;
        sources.selectInputSource(*stored);
        return;
    }
    // The preferred source was removed or disabled: nothing to switch to; the stored id stays.
    pending_ = false;
}

}  // namespace kestrune
