#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The analytics resource of the application bundle, "KestruneAnalytics.json":
// {"schema": 1, "projectToken": "<the project's public token>", "host": "<the built-in origin>"}.
// It switches analytics on for a build and supplies the token; the token is never part of the
// program. Other keys are ignored.
struct AnalyticsConfiguration {
    static constexpr const char* kResourceName = "KestruneAnalytics";
    static constexpr const char* kBatchPath = "/batch/";
    // The vendor's prefix of project tokens; 10 to 160 of [A-Za-z0-9_-] follow it.
    static constexpr const char* kTokenPrefix = "phc_";

    std::int64_t schema = 0;
    std::string projectToken;
    std::string host;

    bool operator==(const AnalyticsConfiguration&) const = default;

    // Where batches go: the origin followed by "/batch/", only for schema 1, a host equal to the
    // built-in origin as text, and a token of the project-token form; none otherwise.
    std::optional<std::string> batchURL() const;
    static bool isProjectToken(std::string_view token);

    // All three keys with their types, in a JSON object; none otherwise.
    static std::optional<AnalyticsConfiguration> decode(std::string_view bytes);
    std::string encoded() const;

    // The analytics service's origin compiled into the library (the vendor's EU ingestion origin),
    // or the one a test put in its place for the installed platform.
    static std::string builtInOrigin();
    // Tests and the live session point the built-in origin at their own server; it holds until
    // the next platform is installed or the override is cleared.
    static void overrideBuiltInOrigin(std::optional<std::string> origin);
};

}  // namespace kestrune
