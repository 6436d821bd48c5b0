#pragma once

#include "Platform/Workspace.hpp"
#include "CorrectionFeature/LightroomLabels.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Lightroom Classic as the observation services identify it.
struct LightroomClassic {
    static constexpr const char* kBundleIdentifier = correction::LightroomLabels::kBundleIdentifier;

    // The running applications with Lightroom's bundle identifier, in the workspace's order.
    static std::vector<RunningApplicationPtr> runningApplications();
    // Lightroom runs when the workspace lists at least one application with its identifier.
    static bool isRunning();
    // The version of the bundle at `bundle`: "CFBundleShortVersionString" cut at its first space.
    static std::optional<std::string> version(const std::filesystem::path& bundle);
    static bool isLightroom(const RunningApplicationPtr& application);
    // The frontmost application as FrontmostTracker has it, when that is Lightroom; otherwise none.
    static RunningApplicationPtr frontmost();
};

}  // namespace kestrune
