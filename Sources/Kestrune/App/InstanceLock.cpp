/*
 * Takes an exclusive, non-blocking flock on a file in the home folder and hands the open
 * descriptor to a move-only value. The lock belongs to that descriptor, so the value whose fd_ is
 * not negative keeps it, and closing the descriptor gives it up.
 */
#include "Kestrune/App/InstanceLock.hpp"

#include "Platform/Files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kestrune {

std::optional<InstanceLock> InstanceLock::acquire(const std::filesystem::path& home, std::string& problem) {
    const auto folder = HomeFolders{home}.applicationSupport();
    if (!Files::createDirectory(folder)) {
        problem = "cannot make the folder " + folder.string();
        return std::nullopt;
    }
    const auto path = folder / kFileName;
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and with it the
    // lock; O_NOFOLLOW makes the open fail when the file itself is a link.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        problem = "cannot open " + path.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close may change errno.
        const int error = errno;
        ::close(fd);
        problem = error == EWOULDBLOCK ? "Kestrune already runs with the home folder " + home.string()
                                       : "cannot lock " + path.string() + ": " + std::strerror(error);
        return std::nullopt;
    }
    // The holder's process number, for whoever looks.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Written only under the lock, so a refused second instance cannot erase the holder's number.
    if (::ftruncate(fd, 0) == 0) {
        ssize_t ignored = ::pwrite(fd, pid.data(), pid.size(), 0);
        (void)ignored;
    }
    return InstanceLock(fd);
}

// The source is left with -1, so its destructor closes nothing.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace kestrune
