#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// Counters since launch of how old the plug-in's keyboard-context record was when read.
class KeyboardContextAgeStats {
public:
    struct Snapshot {
        std::int64_t reads = 0;           // reads that found both files and an age
        std::int64_t overOneSecond = 0;   // of those, records older than 1 s
        std::int64_t overStallLimit = 0;  // of those, records older than 4 s
        std::int64_t missing = 0;         // reads that found either file unreadable
        double worstSeconds = 0;          // the largest age seen
        bool operator==(const Snapshot&) const = default;
    };

    static KeyboardContextAgeStats& shared();

    // The age in seconds of a record text at a wall-clock time (never below 0), or none when
    // the text has not five lines or no finite time on its third. Tag and generation are not
    // looked at.
    static std::optional<double> age(std::string_view text, double now);

    void note(double age);
    void noteMissing();
    // A copy taken under the lock.
    Snapshot value() const;

private:
    mutable std::mutex lock_;
    Snapshot value_;
};

class KeyboardHostContextFileCache;

// Lightroom's current module and Develop tool as the plug-in's keyboard-context record gives them.
struct KeyboardHostContext {
    std::string module;
    std::string tool;

    bool operator==(const KeyboardHostContext&) const = default;

    // The current context, or none when the record is missing, malformed, from another
    // plug-in run or older than `maxAge` seconds (not negative). Loads of the files are reused
    // for 0.1 s. Safe from any thread.
    static std::optional<KeyboardHostContext> read(double maxAge);

    // Parses a record text against the (trimmed) generation, a wall-clock time and a window.
    static std::optional<KeyboardHostContext> parse(std::string_view text, std::string_view generation, double now,
                                                    double maxAge);

    // The shared file cache behind `read`.
    static KeyboardHostContextFileCache& files();
};

// The last load of the two plug-in files, reused for `lifetime` seconds of uptime.
class KeyboardHostContextFileCache {
public:
    struct Value {
        std::string generation;  // trimmed
        std::string text;        // the record as read
    };

    // The files' contents as of at most `lifetime` ago (loading them from the plug-in exchange
    // folder when older), or none when either file could not be read.
    std::shared_ptr<const Value> load(double uptime);

    static constexpr double kLifetime = 0.1;

private:
    std::mutex lock_;
    double lifetime_ = kLifetime;
    double stamp_ = -std::numeric_limits<double>::infinity();
    std::shared_ptr<const Value> value_;
    // The platform installation the load belongs to; a new platform loads afresh.
    std::uint64_t installation_ = 0;
};

}  // namespace kestrune
