#include "Kestrune/Connection/FileStamp.hpp"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <sys/stat.h>

namespace kestrune {
namespace {

std::atomic<double>& settle() {
    static std::atomic<double> seconds{1.0};
    return seconds;
}

}  // namespace

FileStamp FileStamp::of(const char* path) {
    FileStamp stamp;
    struct stat info {};
    if (::lstat(path, &info) != 0) {
        stamp.error = errno;
        return stamp;
    }
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.mode = static_cast<std::uint32_t>(info.st_mode);
    stamp.size = static_cast<std::int64_t>(info.st_size);
    stamp.modified[0] = info.st_mtim.tv_sec;
    stamp.modified[1] = info.st_mtim.tv_nsec;
    stamp.changed[0] = info.st_ctim.tv_sec;
    stamp.changed[1] = info.st_ctim.tv_nsec;
    return stamp;
}

bool FileStamp::missing() const { return error == ENOENT || error == ENOTDIR; }

bool FileStamp::settled(double seconds) const {
    if (error != 0) return false;
    // File times are the system's, whatever clock the platform runs on. The status-change time
    // moves with every change, also one that sets the modification time back.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const double age = static_cast<double>(now.tv_sec - changed[0]) + static_cast<double>(now.tv_nsec - changed[1]) / 1e9;
    return age >= seconds;
}

double FileStamp::settleTime() { return settle().load(std::memory_order_relaxed); }

FileStamp::SettleTime::SettleTime(double seconds) : previous_(settle().exchange(seconds)) {}

FileStamp::SettleTime::~SettleTime() { settle().store(previous_); }

}  // namespace kestrune
