#pragma once

#include "AnalyticsCore/AnalyticsEnumerations.hpp"
#include "Platform/ScreenCapture.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

class AnalyticsJsonWriter;

// The installation an analytics event comes from. The constructors clean what they are given, so
// an event never carries a free-form version or language: versions must match the version pattern
// (the application's becomes "0.0", the others none), the system's version is held to 13…99 and
// 0…99, and a language other than "ru", "en" or "de" is "other".
struct AnalyticsEnvironment {
    // The processor architecture of this build.
    static const char* const kArchitecture;

    std::string appVersion = "0.0";
    std::optional<std::string> pluginVersion;
    std::optional<std::string> lightroomVersion;
    std::int64_t osMajor = 13;
    std::int64_t osMinor = 0;
    std::string architecture = kArchitecture;
    std::string language = "other";
    AnalyticsCohort cohort = AnalyticsCohort::firstObserved;
    bool inApplications = false;

    // An empty value for decoding into.
    AnalyticsEnvironment() = default;
    // Reads the running system's version from the current platform.
    AnalyticsEnvironment(std::string_view appVersion, std::optional<std::string_view> pluginVersion,
                         std::optional<std::string_view> lightroomVersion, std::string_view language,
                         AnalyticsCohort cohort, bool inApplications);
    AnalyticsEnvironment(std::string_view appVersion, std::optional<std::string_view> pluginVersion,
                         std::optional<std::string_view> lightroomVersion, std::string_view language,
                         AnalyticsCohort cohort, bool inApplications, OperatingSystemVersion system);

    bool operator==(const AnalyticsEnvironment&) const = default;

    // The text when it matches the version pattern as a whole; none otherwise.
    static std::optional<std::string> version(std::optional<std::string_view> text);

    // The same environment brought within the constructor's rules (a stored one is decoded as it
    // was written); an architecture this program does not know becomes this build's.
    AnalyticsEnvironment cleaned() const;

    // The stored form, written member by member; `toJson` is the same as a document.
    void write(AnalyticsJsonWriter& writer) const;
    nlohmann::json toJson() const;
    // Takes the stored values as they are; throws StrictJson::DecodeError.
    static AnalyticsEnvironment fromJson(const nlohmann::json& json);
};

}  // namespace kestrune
