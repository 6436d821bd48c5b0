#include "Platform/Files.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::Files {
namespace {

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

}  // namespace

bool writeAtomically(const std::filesystem::path& path, const std::string& bytes, mode_t mode) {
    std::error_code error;
    return writeAtomically(path, bytes, mode, error);
}

bool writeAtomically(const std::filesystem::path& path, const std::string& bytes, mode_t mode, std::error_code& error) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    auto temporary = path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(random()));
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        error = lastError();
        return false;
    }
    const char* cursor = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        ssize_t written = ::write(fd, cursor, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = lastError();
            ok = false;
            break;
        }
        cursor += written;
        left -= static_cast<std::size_t>(written);
    }
    if (ok && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) {
        error = lastError();
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        error = lastError();
        ok = false;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = lastError();
        ok = false;
    }
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uintmax_t maxSize) {
    std::error_code error;
    return readRegularFile(path, maxSize, error);
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uintmax_t maxSize,
                                           std::error_code& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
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
    if (grew) {
        error = std::make_error_code(std::errc::file_too_large);
        return std::nullopt;
    }
    error.clear();
    bytes.resize(filled);
    return bytes;
}

bool createDirectory(const std::filesystem::path& path, mode_t mode) {
    std::filesystem::path target = path.lexically_normal();
    if (!target.has_filename()) target = target.parent_path();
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

}  // namespace kestrune::Files
