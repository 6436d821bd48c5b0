#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrune {

// One application per home folder: an exclusive lock on a file in the home's Application Support
// folder, held while the value lives (and released by the system when the process ends).
class InstanceLock {
public:
    static constexpr const char* kFileName = "Kestrune.lock";

    // Takes the lock of `home`; `problem` says why it could not be taken (another instance
    // holds it, or the file cannot be made).
    static std::optional<InstanceLock> acquire(const std::filesystem::path& home, std::string& problem);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace kestrune
