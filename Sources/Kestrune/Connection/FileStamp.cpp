#include "Kestrune/Connection/FileStamp.hpp"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>

namespace kestrune {
namespace {

std::atomic<double>& settle() {
    static std::atomic<double> seconds{1.0};
    return seconds;
}

}  // namespace

FileStamp FileStamp::of(const char* path) {
    FileStamp stamp;
    if (auto status = Files::status(path)) {
        stamp.status = *status;
    } else {
        stamp.error = errno != 0 ? errno : EIO;
    }
    return stamp;
}

bool FileStamp::missing() const { return error == ENOENT || error == ENOTDIR; }

bool FileStamp::settled(double seconds) const {
    if (error != 0) return false;
    // File times are the system's, whatever clock the platform runs on. The status-change time
    // moves with every change, also one that sets the modification time back.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const double age = static_cast<double>(now.tv_sec - status.changed.seconds) +
                       static_cast<double>(now.tv_nsec - status.changed.nanoseconds) / 1e9;
    return age >= seconds;
}

double FileStamp::settleTime() { return settle().load(std::memory_order_relaxed); }

FileStamp::SettleTime::SettleTime(double seconds) : previous_(settle().exchange(seconds)) {}

FileStamp::SettleTime::~SettleTime() { settle().store(previous_); }

}  // namespace kestrune
