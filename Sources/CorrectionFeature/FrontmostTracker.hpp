#pragma once

#include "Platform/NotificationCenter.hpp"
#include "Platform/Workspace.hpp"

#include <memory>
#include <mutex>

namespace kestrune {

// The frontmost application as the workspace's activation notices name it, cached so that
// event-tap callbacks, timers and background queues can ask without calling the workspace.
//
// Created on first use (from any thread) and kept while the platform stays installed; there
// is nothing to start or stop. Each activation notice replaces the cached application, one
// whose notice does not name a running application with none. A terminated application may
// stay cached until the next activation: callers that care check it themselves.
class FrontmostTracker {
public:
    static FrontmostTracker& shared();

    // The frontmost application, or none. Safe from any thread: one lock, one reference copy.
    RunningApplicationPtr application() const;

    FrontmostTracker(const FrontmostTracker&) = delete;
    FrontmostTracker& operator=(const FrontmostTracker&) = delete;

private:
    FrontmostTracker() = default;
    static std::shared_ptr<FrontmostTracker> create();

    mutable std::mutex lock_;  // guards current_ only, held just for the copy
    RunningApplicationPtr current_;
    ObserverHandle observer_;
};

}  // namespace kestrune
