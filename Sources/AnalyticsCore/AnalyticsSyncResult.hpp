#pragma once

#include "AnalyticsCore/AnalyticsEnumerations.hpp"
#include "Platform/Uuid.hpp"

#include <optional>
#include <string_view>

namespace kestrune {

// How the plug-in reports the end of a dispatched sync, "Kestrune.tracked-analytics-sync-result":
// at most 512 bytes, exactly six lines joined by "\n" (none after the last), taken as they are:
//   v1 / generation (UUID text) / operation (UUID) / Unix time / completed|partial|unconfirmed /
//   a whole number 1…100000 (not kept).
struct AnalyticsSyncResult {
    static constexpr const char* kFileName = "Kestrune.tracked-analytics-sync-result";
    static constexpr std::size_t kMaximumSize = 512;

    Uuid operation;
    AnalyticsOutcome outcome = AnalyticsOutcome::unconfirmed;

    bool operator==(const AnalyticsSyncResult&) const = default;

    // The result, when the record belongs to `generation` (compared as text; none rejects every
    // record), answers `expected` (compared as UUIDs), was written between 180 s before and 2 s
    // after `now` (Unix seconds) and passes every line's check; none otherwise.
    static std::optional<AnalyticsSyncResult> parse(std::string_view text, std::optional<std::string_view> generation,
                                                    const Uuid& expected, double now);
};

}  // namespace kestrune
