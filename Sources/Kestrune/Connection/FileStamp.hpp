#pragma once

#include "Platform/Files.hpp"

#include <cstdint>
#include <string>
#include <utility>

namespace kestrune {

// What the file system says of one item, a final link not followed (Files::status: its device,
// inode, type and permissions, size, and the times of its last content and status changes to the
// nanosecond), or the error that kept it from saying. Any write, rename, removal, replacement or change of
// permissions gives another stamp, except a change within the file system's timestamp
// granularity of the last one: a stamp counts as settled only once that change is `settle`
// seconds old by the system's clock.
struct FileStamp {
    int error = 0;  // errno of the status query; 0 when it answered
    Files::FileStatus status;

    static FileStamp of(const char* path);

    bool operator==(const FileStamp&) const = default;
    // Nothing is there (or a folder on the way is no folder).
    bool missing() const;
    // The last change is at least `settle` seconds old, so that a later one gets another stamp.
    bool settled(double settle) const;

    // How old a change must be before its stamp is trusted: 1 s, the coarsest timestamps a Mac's
    // file systems keep. Tests of the kept answers lower it while a `SettleTime` lives.
    static double settleTime();
    class SettleTime {
    public:
        explicit SettleTime(double seconds);
        ~SettleTime();
        SettleTime(const SettleTime&) = delete;
        SettleTime& operator=(const SettleTime&) = delete;

    private:
        double previous_;
    };
};

// One answer derived from one file, kept while the file's stamp stays the same: asked again for the
// same path and stamp it is given without reading the file. An answer is kept only when the stamp
// speaks for it: the file is missing, or it was read (the computation says so) and its stamp is
// settled. A read that failed while the file was there (no permission, no descriptors left) is
// tried again on the next call. Not thread-safe.
template <class T>
class StampedAnswer {
public:
    // `compute(bool& read)` gives the answer for the file as it is now and clears `read` when
    // the file could not be read.
    template <class Compute>
    const T& get(const std::string& path, Compute&& compute) {
        // The stamp is taken before the read: a change during it gives another stamp next time.
        const FileStamp stamp = FileStamp::of(path.c_str());
        if (kept_ && stamp == stamp_ && path == path_) return value_;
        bool read = true;
        value_ = std::forward<Compute>(compute)(read);
        ++computations_;
        path_ = path;
        stamp_ = stamp;
        kept_ = stamp.missing() || (stamp.error == 0 && read && stamp.settled(FileStamp::settleTime()));
        return value_;
    }
    // How many times the answer was computed.
    std::int64_t computations() const { return computations_; }

private:
    std::string path_;
    FileStamp stamp_;
    bool kept_ = false;
    T value_{};
    std::int64_t computations_ = 0;
};

}  // namespace kestrune
