#pragma once

#include "Platform/NotificationCenter.hpp"

#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// The frontmost application's bundle identifier, for main-thread code that only compares it
// with Lightroom's. Main-thread state without a lock, kept by the workspace's activation
// notices delivered on the main queue.
//
// Created on first use (from the main thread), starting from the shared FrontmostTracker's
// application, which that first use creates too.
class FrontmostApplication {
public:
    static FrontmostApplication& shared();

    // None when nothing is in front or the application in front has no bundle identifier.
    // Main thread only.
    const std::optional<std::string>& bundleIdentifier() const { return bundleIdentifier_; }
    // Whether that identifier is Lightroom's. Main thread only.
    bool isLightroom() const;

    FrontmostApplication(const FrontmostApplication&) = delete;
    FrontmostApplication& operator=(const FrontmostApplication&) = delete;

private:
    FrontmostApplication() = default;
    static std::shared_ptr<FrontmostApplication> create();

    std::optional<std::string> bundleIdentifier_;
    ObserverHandle observer_;
};

}  // namespace kestrune
