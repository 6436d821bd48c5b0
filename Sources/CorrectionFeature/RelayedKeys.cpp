/*
 * Passes key events to the cursor hold and remembers in down_ the key codes pressed through it, so
 * that a key-up which relay did not pass on can still be posted to Lightroom by followUp.
 */
#include "CorrectionFeature/RelayedKeys.hpp"
#include "CorrectionFeature/LightroomLabels.hpp"

#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {

bool RelayedKeys::relay(const SessionEvent& event) {
    if (!SessionEventType::isKey(event.type()) || !ForegroundCursorHold::shared().relay(event)) return false;
    if (event.type() == SessionEventType::keyDown) down_.insert(event.keyCode());
    if (event.type() == SessionEventType::keyUp) down_.erase(event.keyCode());
    return true;
}

bool RelayedKeys::followUp(const SessionEvent& event) {
    // The key code is forgotten before the checks below, so a key-up that ends up not being posted
    // still clears its entry.
    if (event.type() != SessionEventType::keyUp || down_.erase(event.keyCode()) == 0) return false;
    auto& platform = Platform::current();
    if (!platform.application.isActive()) return false;
    auto running = platform.workspace.runningApplications(correction::LightroomLabels::kBundleIdentifier);
    if (running.empty()) return false;
    SessionEvent copy = event;
    copy.setIntegerField(SessionEventField::sourceUserData, ForegroundCursorHold::relayedEventTag);
    platform.eventTaps.postToPid(running.front()->processIdentifier(), copy);
    return true;
}

}  // namespace kestrune
