#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// One status record of the plug-in's correction module, as it writes it into "status-a" or
// "status-b" of a mode folder: 13 lines of "v4" text, the last empty.
//
//   v4 / timestamp / generation / phase / session / owner / exposure / message /
//   acknowledgedSequence / catalogScope / inputMode / scopeKind / (empty)
//
// `parse` is also how error reports read the exposure folder's records: its rules and the fields
// are a stable interface.
struct ScrubStatus {
    // A record stamped up to this far after `now`, and up to `kMaximumAge` before it, is fresh.
    static constexpr double kMaximumLead = 0.1;
    static constexpr double kMaximumAge = 0.45;

    double timestamp = 0;       // Unix seconds when the plug-in wrote the record
    std::string generation;     // the module's run (a UUID text)
    std::string phase;          // "ready", "active", "paused", "blocked" or "error"
    std::string session;        // "-" or the UUID text of the session the module carries out
    std::string owner;          // "-" or the photo, numeric characters
    std::optional<double> exposure;  // the module's current value; none for "-"
    std::string message;
    std::int64_t acknowledgedSequence = 0;
    std::string catalogScope;   // "-" or the catalog, numeric characters
    std::string inputMode;      // "eligible", "loading" or "blocked"
    std::string scopeKind;      // "global", "mask" or "none"

    // The record of `text`, or none when the text breaks any rule or the record is not fresh at
    // `now` (Unix seconds).
    static std::optional<ScrubStatus> parse(std::string_view text, double now);
    // The same rules, the freshness test left out when `now` is none.
    static std::optional<ScrubStatus> parse(std::string_view text, std::optional<double> now);
    // The current record of a mode folder: the newer valid record of "status-a" and "status-b"
    // ("status-a" on equal times) of the run named by "generation", or none. Any thread.
    // Bound: a record is given only while "generation" names its run both before and after the read.
    static std::optional<ScrubStatus> read(const std::filesystem::path& folder, double now);
    // The bytes of a file, null when there are none to be had.
    using FileSource = std::function<std::shared_ptr<const std::string>(const std::string& path)>;
    // The same with the files taken from `files`; the one above takes them from ScrubFileCache.
    static std::optional<ScrubStatus> read(const std::filesystem::path& folder, double now, const FileSource& files);

    // Whether a record stamped `timestamp` is fresh at `now`.
    static bool isFresh(double timestamp, double now);

    bool inputEligible() const { return inputMode == "eligible"; }
    bool mayWaitForFrame() const { return inputMode != "blocked"; }
    bool mayHideMaskGuidesDuringCorrection() const;
    bool mayRetainHiddenMaskGuides() const;

    bool operator==(const ScrubStatus&) const = default;
};

}  // namespace kestrune
