/*
 * Wraps POSIX calls and std::filesystem so that failures come back as FileSystemError values
 * holding the operation, the path and the system's code. Reading works on one open descriptor: it
 * opens, checks type and size, then reads, so the checks apply to the very file whose bytes are
 * returned. Moving and copying look up their function in a shared Operations value at each call,
 * so a replaced function takes effect at once.
 */
#include "Kestrune/Connection/PluginFiles.hpp"

#include "Platform/SharedInstances.hpp"
#include "Platform/Unicode.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::PluginFiles {
namespace {

namespace fs = std::filesystem;

FileSystemError failure(const char* operation, const fs::path& path, int error) {
    return FileSystemError{operation, path, std::error_code(error, std::generic_category())};
}

// A rename works only within one file system; across two it fails with EXDEV, and nothing here
// falls back to copying.
std::error_code realMove(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return std::error_code(errno, std::generic_category());
    return {};
}

std::error_code realCopyFolder(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    return error;
}

struct OperationsHolder {
    Operations operations{realMove, realCopyFolder};
};

}  // namespace

Operations& operations() {
    static SharedInstance<OperationsHolder> instance;
    return instance.get([] { return std::make_shared<OperationsHolder>(); }).operations;
}

Outcome<std::string> read(const fs::path& path, std::uintmax_t maxSize) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the type
    // check below then refuses it. O_NOFOLLOW covers only the last part of the path, so links in
    // parent folders are still followed.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return failure("read", path, errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved first, because close may overwrite errno.
        int error = errno;
        ::close(fd);
        return failure("read", path, error);
    }
    if (!S_ISREG(info.st_mode) || static_cast<std::uintmax_t>(info.st_size) > maxSize) {
        ::close(fd);
        return failure("read", path, S_ISDIR(info.st_mode) ? EISDIR : S_ISREG(info.st_mode) ? EFBIG : EINVAL);
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int error = errno;
            ::close(fd);
            return failure("read", path, error);
        }
        // The file shrank after its size was taken; the resize below drops the unfilled tail.
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    // A file that grew past the limit while it was read is refused too.
    char extra = 0;
    // Since the size is at most maxSize, this can hold only when it equals maxSize. With a limit
    // of 65536, a file of 65536 bytes that gains one is refused, while one of 100 bytes that grows
    // is returned as its first 100.
    bool grew = filled == bytes.size() && ::read(fd, &extra, 1) > 0 && bytes.size() + 1 > maxSize;
    ::close(fd);
    if (grew) return failure("read", path, EFBIG);
    bytes.resize(filled);
    return bytes;
}

Outcome<std::string> readText(const fs::path& path, std::uintmax_t maxSize) {
    auto bytes = read(path, maxSize);
    if (!bytes) return bytes;
    if (!Unicode::isValidUtf8(bytes.value())) return failure("read", path, EILSEQ);
    return bytes;
}

bool exists(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

Outcome<bool> isSymbolicLink(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return failure("read", path, errno);
    return S_ISLNK(info.st_mode);
}

Outcome<std::vector<Item>> walk(const fs::path& folder) {
    std::vector<Item> items;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, error);
    if (error) return FileSystemError{"walked", folder, error};
    // A failed increment can leave the end iterator, which looks like a finished walk; the check
    // after the loop tells the two apart.
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        Item item;
        item.relativePath = it->path().lexically_relative(folder).generic_string();
        // Asks about the item itself, so a link to a folder is reported as a link and not as a
        // directory.
        auto status = it->symlink_status(error);
        if (error) return FileSystemError{"read", it->path(), error};
        item.isSymbolicLink = fs::is_symlink(status);
        item.isRegularFile = fs::is_regular_file(status);
        item.isDirectory = fs::is_directory(status);
        items.push_back(std::move(item));
    }
    if (error) return FileSystemError{"walked", folder, error};
    return items;
}

Outcome<void> createDirectories(const fs::path& path) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error) return FileSystemError{"created", path, error};
    return {};
}

void removeQuietly(const fs::path& path) {
    std::error_code error;
    fs::remove_all(path, error);
}

Outcome<void> removeAll(const fs::path& path) {
    std::error_code error;
    fs::remove_all(path, error);
    if (error) return FileSystemError{"removed", path, error};
    return {};
}

Outcome<void> move(const fs::path& from, const fs::path& to) {
    if (auto error = operations().move(from, to)) return FileSystemError{"moved", from, error};
    return {};
}

Outcome<void> copyFolder(const fs::path& from, const fs::path& to) {
    if (auto error = operations().copyFolder(from, to)) return FileSystemError{"copied", from, error};
    return {};
}

}  // namespace kestrune::PluginFiles
