/*
 * Handles events posted into the session and taps that observe without altering. Posts go through
 * inject with the keyboard's state saved around it, and both parts share the stream's mutex.
 */
#include "Simulator/SimulatedEventStream.hpp"
#include "Simulator/SimulatedWindowServer.hpp"

namespace kestrune {

void SimulatedEventStream::postToSession(const SessionEvent& event) {
    std::uint64_t hidFlags = 0;
    std::set<std::uint16_t> hidKeys;
    {
        std::lock_guard lock(mutex_);
        keep(sessionPosts_, event);
        hidFlags = hidFlags_;
        hidKeys = hidKeys_;
    }
    // Saved before inject and restored after it, together with the flags and keys copied above, so
    // that a posted key press does not leave a key counted as held.
    const std::uint64_t modifiers = windowServer_.modifierFlags();
    inject(event);
    // A posted event changes what the session combines, not what the keyboard holds.
    windowServer_.setModifierFlags(modifiers);
    std::lock_guard lock(mutex_);
    hidFlags_ = hidFlags;
    hidKeys_ = std::move(hidKeys);
}

EventTapPortPtr SimulatedEventStream::createListenOnlyTap(std::uint64_t eventMask, TapCallback callback) {
    std::lock_guard lock(mutex_);
    // A refusal answers null and is not counted.
    if (!inputMonitoringAllowed_) return nullptr;
    ++listenOnlyTaps_;
    auto listener = std::make_shared<TapCallback>(std::move(callback));
    auto port = std::make_shared<SimulatedEventTapPort>(eventMask, [listener](std::uint32_t type, SessionEvent& event) {
        // The callback gets a copy, so its edits never reach the event, and the verdict is pass
        // whatever it answers.
        SessionEvent copy = event;
        if (*listener) (*listener)(type, copy);
        return TapVerdict::pass;
    });
    taps_.push_back(port);
    return port;
}

void SimulatedEventStream::setInputMonitoringAllowed(bool allowed) {
    std::lock_guard lock(mutex_);
    inputMonitoringAllowed_ = allowed;
}

int SimulatedEventStream::listenOnlyTapsCreated() const {
    std::lock_guard lock(mutex_);
    return listenOnlyTaps_;
}

std::vector<SessionEvent> SimulatedEventStream::sessionPosts() const {
    std::lock_guard lock(mutex_);
    return {sessionPosts_.begin(), sessionPosts_.end()};
}

}  // namespace kestrune
