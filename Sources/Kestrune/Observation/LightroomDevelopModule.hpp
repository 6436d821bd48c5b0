#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// One current, validated record of the plug-in's module file.
struct DevelopModuleSnapshot {
    std::string module;

    bool operator==(const DevelopModuleSnapshot&) const = default;

    // Parses a record text against the (trimmed) generation at a wall-clock time in Unix
    // seconds; none unless every check passes and the record is at most 4 s old.
    static std::optional<DevelopModuleSnapshot> parse(std::string_view text, std::string_view generation, double now);
    // The checks of `parse` that do not depend on the time: the record's time of writing when
    // they all pass, for `isCurrent` to judge at any time.
    static std::optional<double> writtenAt(std::string_view text, std::string_view generation);
    // Whether a record written at `writtenAt` is current at `now`: at most 4 s old, not ahead.
    static bool isCurrent(double writtenAt, double now);

    static constexpr double kMaximumAge = 4.0;
};

// Whether Lightroom's Develop module is open, as the plug-in's module record says.
struct LightroomDevelopModule {
    enum class Availability { develop, otherModule, unknown, lightroomNotRunning };

    // The trimmed generation file of `folder`, or none when it cannot be read as UTF-8.
    static std::optional<std::string> generation(const std::filesystem::path& folder);

    // Reads the files afresh on every call. Main thread only.
    static Availability currentAvailability();
};

std::string_view toString(LightroomDevelopModule::Availability availability);

}  // namespace kestrune
