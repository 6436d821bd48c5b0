#include "Platform/Files.hpp"

#include "Platform/Platform.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::Files {
namespace {

timespec toTimespec(double unixSeconds) {
    double whole = std::floor(unixSeconds);
    timespec time{};
    time.tv_sec = static_cast<time_t>(whole);
    time.tv_nsec = static_cast<long>(std::llround((unixSeconds - whole) * 1e9));
    if (time.tv_nsec >= 1000000000L) {
        time.tv_sec += 1;
        time.tv_nsec -= 1000000000L;
    }
    return time;
}

}  // namespace

bool writeAtomically(const std::filesystem::path& path, const std::string& bytes, mode_t mode,
                     WriteDurability durability) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    auto temporary = path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(random()));
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return false;
    const char* cursor = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        ssize_t written = ::write(fd, cursor, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        cursor += written;
        left -= static_cast<std::size_t>(written);
    }
    ok = ok && ::fchmod(fd, mode) == 0;
    if (ok && Platform::isInstalled()) {
        // Stamped with the platform's clock, so that dates agree with its (possibly virtual) now.
        timespec stamp = toTimespec(Platform::current().clock.now());
        timespec times[2] = {stamp, stamp};
        ok = ::futimens(fd, times) == 0;
    }
    ok = ok && (durability == WriteDurability::unsynced || ::fsync(fd) == 0);
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uintmax_t maxSize) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uintmax_t>(info.st_size) > maxSize) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    // A file that grew past the limit while being read is refused as well.
    char extra = 0;
    bool grew = filled == bytes.size() && ::read(fd, &extra, 1) > 0 && bytes.size() + 1 > maxSize;
    ::close(fd);
    if (grew) return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

bool createDirectory(const std::filesystem::path& path, mode_t mode) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return false;
    return ::chmod(path.c_str(), mode) == 0;
}

std::filesystem::path uniqueSibling(const std::filesystem::path& path, const std::string& suffix) {
    std::error_code error;
    auto candidate = path;
    candidate += suffix;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, error)); ++n) {
        candidate = path;
        candidate += suffix + "-" + std::to_string(n);
    }
    return candidate;
}

std::optional<mode_t> permissions(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return info.st_mode & 07777;
}

std::optional<double> modificationDate(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

bool setModificationDate(const std::filesystem::path& path, double unixSeconds) {
    if (!std::isfinite(unixSeconds)) return false;
    timespec stamp = toTimespec(unixSeconds);
    timespec times[2] = {stamp, stamp};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

namespace {

// Whether a trace file may be written at `path`: nothing there yet, or a regular file of this
// user's (its size goes into `size`).
bool traceTargetUsable(const std::filesystem::path& path, std::uintmax_t& size) {
    size = 0;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return false;
        size = static_cast<std::uintmax_t>(info.st_size);
        return true;
    }
    return errno == ENOENT;
}

}  // namespace

bool writeTrace(const std::filesystem::path& path, const std::string& text) {
    std::uintmax_t size = 0;
    if (!traceTargetUsable(path, size)) return false;
    return writeAtomically(path, text, 0600);
}

bool appendToTrace(const std::filesystem::path& path, const std::string& text, std::uintmax_t restartAbove) {
    std::string content;
    std::uintmax_t size = 0;
    if (!traceTargetUsable(path, size)) return false;
    {
        if (size > 0 && size <= restartAbove) {
            // A file that changed into something else, or grew past the limit, since the check
            // counts as nothing to keep.
            content = readRegularFile(path, restartAbove).value_or(std::string());
        }
    }
    content += text;
    return writeAtomically(path, content, 0600);
}

}  // namespace kestrune::Files
