/*
 * Turns a flag on at each acknowledgement and lets a one-shot timer turn it off, telling observers
 * before both changes.
 */
#include "Kestrune/Sync/SyncClickFeedback.hpp"

#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"

#include <memory>

namespace kestrune {

// The timer's callback holds a bare `this`, so it must not outlive the object.
SyncClickFeedback::~SyncClickFeedback() {
    if (dismissal_) dismissal_->cancel();
}

SyncClickFeedback& SyncClickFeedback::shared() {
    static SharedInstance<SyncClickFeedback> instance;
    return instance.get([] { return std::make_shared<SyncClickFeedback>(); });
}

void SyncClickFeedback::acknowledge() {
    // Without this the earlier timer would end the new pulse too soon.
    if (dismissal_) dismissal_->cancel();
    // Published without a comparison: a second acknowledgement is news to the button too.
    objectWillChange().send();
    active_ = true;
    log_.debug("dispatch acknowledgement started");
    dismissal_ = Platform::current().mainLoop.scheduleTimer(kDuration, false, RunLoopMode::common, [this] { dismiss(); });
}

void SyncClickFeedback::dismiss() {
    dismissal_.reset();
    objectWillChange().send();
    active_ = false;
    log_.debug("dispatch acknowledgement ended");
}

}  // namespace kestrune
