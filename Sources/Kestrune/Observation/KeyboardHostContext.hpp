#pragma once

#include "Platform/Clock.hpp"
#include "Platform/FolderWatchThread.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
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
    // for 0.1 s; a load then is served from memory while the folder watch saw no change. Safe
    // from any thread.
    static std::optional<KeyboardHostContext> read(double maxAge);

    // Parses a record text against the (trimmed) generation, a wall-clock time and a window.
    static std::optional<KeyboardHostContext> parse(std::string_view text, std::string_view generation, double now,
                                                    double maxAge);

    // The shared file cache behind `read`, made for the current platform's exchange folder.
    static KeyboardHostContextFileCache& files();
};

// The last load of the two plug-in files, reused for `lifetime` seconds of uptime.
//
// A load after that is served from memory where it can be: a thread watching the exchange folder
// loads both files again as soon as the kernel reports a change to either, so that a read from
// the event tap's callback opens no file. Such a prepared load is taken only while the watch has
// handled every change it was told of and the load is less than a second old (a change the
// watch cannot see, made through a hard link, shows then); otherwise the files are read as they
// are, with no lock held (a load elsewhere, from the event tap's callback, never waits for it),
// and that read is kept as the prepared load when the watch saw no change meanwhile. Both the
// watch and the loads read the files with `read`, the plug-in records' own readers by default,
// straight from the files. Times are the platform clock's uptime.
//
// Bound: a change shows at the loads from 0.1 s after it on; one that no watch sees, within 1.1 s.
class KeyboardHostContextFileCache {
public:
    struct Value {
        std::string generation;  // trimmed
        std::string text;        // the record as read
    };
    // Both files read from a folder; none when either could not be read. Any thread.
    using Reader = std::function<std::shared_ptr<const Value>(const std::filesystem::path& folder)>;
    // Starts watching a folder, handing every report to the handler on a thread of its own; null
    // when the folder cannot be watched.
    using WatchStarter =
        std::function<std::unique_ptr<FolderWatch>(const std::filesystem::path& folder, FolderWatchThread::Handler onChange)>;

    // Reads the two files in `folder` with `read`, timed by `clock`, and watches the folder with
    // what `startWatch` starts.
    KeyboardHostContextFileCache(const Clock& clock, std::filesystem::path folder, Reader read = readFiles,
                                 WatchStarter startWatch = FolderWatchThread::start);
    ~KeyboardHostContextFileCache();
    KeyboardHostContextFileCache(const KeyboardHostContextFileCache&) = delete;
    KeyboardHostContextFileCache& operator=(const KeyboardHostContextFileCache&) = delete;

    // The files' contents as of at most `lifetime` ago (loading them when older), or none when
    // either file could not be read.
    std::shared_ptr<const Value> load(double uptime);
    // How many loads since the cache was made read the files rather than take the watch's.
    std::int64_t fileLoads() const;
    // Whether a load now would be the watch's, with no file opened.
    bool watchHoldsTheFiles();

    static constexpr double kLifetime = 0.1;
    // How long a prepared load is trusted: a change the folder watch cannot see shows after it.
    static constexpr double kPreparedLifetime = 1.0;

    // The plug-in records' own readers, straight from the files.
    static std::shared_ptr<const Value> readFiles(const std::filesystem::path& folder);

private:
    struct Prepared {
        std::shared_ptr<const Value> value;  // null when either file could not be read
        double loadedAt = 0;                 // uptime
    };
    // The prepared load when the watch, settled at `epoch`, still holds the folder as it is and the
    // load is young enough at `uptime`; null otherwise.
    std::shared_ptr<const Prepared> prepared(std::optional<std::uint64_t> epoch, double uptime);
    void watch(double uptime);

    const Clock& clock_;
    const std::filesystem::path folder_;
    const Reader read_;
    const WatchStarter startWatch_;
    mutable std::mutex lock_;
    double lifetime_ = kLifetime;
    double stamp_ = -std::numeric_limits<double>::infinity();
    std::shared_ptr<const Value> value_;
    std::int64_t fileLoads_ = 0;
    // Loads that went to the files or the watch, numbered as they begin; the last one stored.
    std::uint64_t tickets_ = 0;
    std::uint64_t storedTicket_ = 0;

    double nextWatchAttempt_ = -std::numeric_limits<double>::infinity();
    // What the watch's thread loaded last, guarded by its own lock (never held with a file open).
    mutable std::mutex preparedLock_;
    std::shared_ptr<const Prepared> prepared_;
    // The exchange folder's watch; its thread uses the members above, so it ends first.
    std::unique_ptr<FolderWatch> watch_;
};

}  // namespace kestrune
