#include "Platform/Files.hpp"

#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::Files {
namespace {

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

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

bool writeAll(int fd, const std::string& bytes) {
    const char* cursor = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, cursor, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        cursor += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Dates a written file with the platform's clock, so that they agree with its (possibly virtual) now.
// On the system clock the file system has dated the write with that now already.
bool stampWithPlatformClock(int fd) {
    if (!Platform::isInstalled()) return true;
    const Clock& clock = Platform::current().clock;
    if (dynamic_cast<const SystemClock*>(&clock)) return true;
    timespec stamp = toTimespec(clock.now());
    timespec times[2] = {stamp, stamp};
    return ::futimens(fd, times) == 0;
}

}  // namespace

bool writeAtomically(const std::filesystem::path& path, const std::string& bytes, mode_t mode,
                     WriteDurability durability) {
    std::error_code error;
    return writeAtomically(path, bytes, mode, error, durability);
}

bool writeAtomically(const std::filesystem::path& path, const std::string& bytes, mode_t mode, std::error_code& error,
                     WriteDurability durability) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    auto temporary = path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(random()));
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        error = lastError();
        return false;
    }
    bool ok = true;
    const auto fail = [&] {
        error = lastError();
        ok = false;
    };
    if (!writeAll(fd, bytes)) fail();
    if (ok && ::fchmod(fd, mode) != 0) fail();
    if (ok && !stampWithPlatformClock(fd)) fail();
    if (ok && durability == WriteDurability::synced && ::fsync(fd) != 0) fail();
    if (::close(fd) != 0 && ok) fail();
    struct stat target {};
    if (ok && durability == WriteDurability::unsynced && ::lstat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
        // Swapping the new file in and then removing the old one is as atomic for readers as a
        // rename over it, and spares ext4 the flush it starts when a rename replaces a file.
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
            ::unlink(temporary.c_str());
            return true;
        }
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) fail();
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool replaceThroughScratch(const std::filesystem::path& path, const std::string& bytes,
                           const std::filesystem::path& scratch, mode_t mode) {
    constexpr int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::open(scratch.c_str(), flags, mode);
    if (fd < 0 && errno == ENOENT) {
        std::error_code error;
        std::filesystem::create_directories(scratch.parent_path(), error);
        fd = ::open(scratch.c_str(), flags, mode);
    }
    if (fd < 0) return false;
    // The twin is normally the file's previous version, of the same length and mode: shortening it
    // or setting its mode again would only make the file system journal another change.
    struct stat twin {};
    const auto size = static_cast<off_t>(bytes.size());
    bool ok = ::fstat(fd, &twin) == 0 && writeAll(fd, bytes) && (twin.st_size <= size || ::ftruncate(fd, size) == 0) &&
              ((twin.st_mode & 07777) == (mode & 07777) || ::fchmod(fd, mode) == 0) && stampWithPlatformClock(fd);
    if (::close(fd) != 0 || !ok) return false;
    struct stat target {};
    if (::lstat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
        ::renameat2(AT_FDCWD, scratch.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        return true;
    }
    // No file to swap with yet (or a file system that cannot swap): the scratch file becomes it.
    return ::rename(scratch.c_str(), path.c_str()) == 0;
}

FrequentlyWrittenFile::FrequentlyWrittenFile(const std::filesystem::path& tree, std::filesystem::path file,
                                             std::string_view writer)
    : file_(std::move(file)) {
    std::string name = file_.lexically_relative(tree).string();
    if (name.empty() || name == "." || name.rfind("..", 0) == 0) name = file_.filename().string();
    std::replace(name.begin(), name.end(), '/', '.');
    auto folder = "." + tree.filename().string() + " ";
    folder.append(writer);
    twin_ = tree.parent_path() / folder / name;
}

bool FrequentlyWrittenFile::replace(const std::string& bytes, mode_t mode) const {
    return replaceThroughScratch(file_, bytes, twin_, mode) || writeAtomically(file_, bytes, mode, WriteDurability::unsynced);
}

bool replaceFrequentlyWritten(const std::filesystem::path& tree, const std::filesystem::path& file,
                              const std::string& bytes, std::string_view writer, mode_t mode) {
    return FrequentlyWrittenFile(tree, file, writer).replace(bytes, mode);
}

std::optional<FileStatus> status(const std::filesystem::path& path) { return status(path.c_str()); }

std::optional<FileStatus> status(const char* path) {
    struct stat info {};
    if (::lstat(path, &info) != 0) return std::nullopt;
    FileStatus result;
    result.device = static_cast<std::uint64_t>(info.st_dev);
    result.inode = static_cast<std::uint64_t>(info.st_ino);
    result.mode = static_cast<std::uint32_t>(info.st_mode);
    result.size = static_cast<std::int64_t>(info.st_size);
    result.modified = {static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
    result.changed = {static_cast<std::int64_t>(info.st_ctim.tv_sec), static_cast<std::int64_t>(info.st_ctim.tv_nsec)};
    result.regular = S_ISREG(info.st_mode);
    return result;
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uintmax_t maxSize) {
    std::error_code error;
    return readRegularFile(path, maxSize, error);
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uintmax_t maxSize,
                                           std::error_code& error) {
    return readRegularFile(path.c_str(), maxSize, error);
}

std::optional<std::string> readRegularFile(const char* path, std::uintmax_t maxSize) {
    std::error_code error;
    return readRegularFile(path, maxSize, error);
}

std::optional<std::string> readRegularFile(const char* path, std::uintmax_t maxSize, std::error_code& error) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        error = lastError();
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = lastError();
        ::close(fd);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode) || static_cast<std::uintmax_t>(info.st_size) > maxSize) {
        error = std::make_error_code(S_ISREG(info.st_mode) ? std::errc::file_too_large : std::errc::invalid_argument);
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than the file's size is asked for: a read that stops short of it has met the
    // end, so an unchanged file takes a single read.
    const auto size = static_cast<std::size_t>(info.st_size);
    std::string bytes;
    bytes.resize(size + 1);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const std::size_t wanted = bytes.size() - filled;
        ssize_t got = ::read(fd, bytes.data() + filled, wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
        if (filled >= size && static_cast<std::size_t>(got) < wanted) break;
    }
    ::close(fd);
    // A file that grew past the limit while being read is refused as well; one that grew within
    // it gives the bytes its size promised.
    if (filled > size) {
        if (size + 1 > maxSize) {
            error = std::make_error_code(std::errc::file_too_large);
            return std::nullopt;
        }
        filled = size;
    }
    error.clear();
    bytes.resize(filled);
    return bytes;
}

bool createDirectory(const std::filesystem::path& path, mode_t mode) {
    std::filesystem::path target = path.lexically_normal();
    if (!target.has_filename()) target = target.parent_path();
    // A folder that is there already, reached as a folder: the usual case, answered by one query.
    if (struct stat existing {}; ::lstat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return true;
    std::filesystem::path current;
    for (auto part = target.begin(); part != target.end(); ++part) {
        current /= *part;
        const bool last = std::next(part) == target.end();
        struct stat info {};
        if (::lstat(current.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) continue;
            // Folders above ours may be reached through links; ours never is.
            if (!last && S_ISLNK(info.st_mode) && ::stat(current.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
            return false;
        }
        if (errno != ENOENT) return false;
        if (::mkdir(current.c_str(), last ? mode : 0755) != 0) {
            if (errno != EEXIST || ::lstat(current.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
            continue;
        }
        if (last) {
            // The mode exactly, whatever the process's mask took away.
            int fd = ::open(current.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            bool changed = fd >= 0 && ::fchmod(fd, mode) == 0;
            if (fd >= 0) ::close(fd);
            if (!changed) return false;
        }
    }
    return true;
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

// A diagnostic trace is replaced whole, never half-written, but it is not worth a flush to the
// disk: most writers run on the main thread.
bool replaceTrace(const std::filesystem::path& path, const std::string& content) {
    return writeAtomically(path, content, 0600, WriteDurability::unsynced);
}

}  // namespace

bool writeTrace(const std::filesystem::path& path, const std::string& text) {
    std::uintmax_t size = 0;
    if (!traceTargetUsable(path, size)) return false;
    return replaceTrace(path, text);
}

bool appendToTrace(const std::filesystem::path& path, const std::string& text, std::uintmax_t restartAbove,
                   bool utf8Only) {
    std::string content;
    std::uintmax_t size = 0;
    if (!traceTargetUsable(path, size)) return false;
    if (size > 0 && size <= restartAbove) {
        // A file that changed into something else, or grew past the limit, since the check
        // counts as nothing to keep.
        content = readRegularFile(path, restartAbove).value_or(std::string());
        if (utf8Only && !Unicode::isValidUtf8(content)) content.clear();
    }
    content += text;
    return replaceTrace(path, content);
}

}  // namespace kestrune::Files
