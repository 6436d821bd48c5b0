#pragma once

#include "Platform/Workspace.hpp"
#include "CorrectionFeature/LightroomLabels.hpp"

#include <filesystem>
#include <memory>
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
    static bool isLightroomIdentifier(const std::optional<std::string>& bundleIdentifier);
    // The frontmost application as FrontmostTracker has it, when that is Lightroom; otherwise none.
    static RunningApplicationPtr frontmost();
    // Whether Lightroom is in front as FrontmostTracker has it. Any thread.
    static bool isFrontmost() { return frontmost() != nullptr; }

    // isLightroom for callers that ask about the same application many times a second: an
    // application's bundle identifier never changes, so the answer for the last application asked
    // about is kept (the application held weakly). Not thread-safe.
    class Recognizer {
    public:
        bool operator()(const RunningApplicationPtr& application);

    private:
        std::weak_ptr<RunningApplication> asked_;
        bool askedIsLightroom_ = false;
    };
};

}  // namespace kestrune
