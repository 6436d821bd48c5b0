#include "CorrectionFeature/FrontmostTracker.hpp"

#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"

namespace kestrune {

FrontmostTracker& FrontmostTracker::shared() {
    static SharedInstance<FrontmostTracker> instance;
    return instance.get(&FrontmostTracker::create);
}

std::shared_ptr<FrontmostTracker> FrontmostTracker::create() {
    std::shared_ptr<FrontmostTracker> tracker(new FrontmostTracker());
    auto& platform = Platform::current();
    // Not yet published: no other thread can read it, so no lock.
    tracker->current_ = platform.workspace.frontmostApplication();
    // Handled on the posting thread (the main thread for the workspace's notices).
    std::weak_ptr<FrontmostTracker> weak = tracker;
    tracker->observer_ = platform.workspaceNotifications.addObserver(
        kWorkspaceDidActivateApplication, nullptr, DeliveryQueue::postingThread, [weak](const Notification& notification) {
            auto self = weak.lock();
            if (!self) return;
            RunningApplicationPtr app = notifiedApplication(notification);
            std::lock_guard lock(self->lock_);
            self->current_.swap(app);
            // The previous application is released after the lock, in `app`'s destructor.
        });
    return tracker;
}

RunningApplicationPtr FrontmostTracker::application() const {
    std::lock_guard lock(lock_);
    return current_;
}

}  // namespace kestrune
