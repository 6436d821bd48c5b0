#pragma once

#include "Platform/FolderChanges.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The identity of a few file trees (FileTreeIdentity::of) for a caller that asks for it again and
// again: it walks the trees again only when the system reported a change in one of their folders,
// in a folder holding one of them or on the path to it (FolderChanges), and otherwise gives the
// identity it took last. A folder the system does not watch (missing, no notifications left)
// reports every time, so its trees are walked every time. What a watch cannot see (a change made
// through a hard link from elsewhere, a file system that reports nothing) is seen once the last
// walk is `trusted` seconds old; such a walk gathers and watches the trees' folders again only
// when it finds a change. Not thread-safe.
class WatchedFileTree {
public:
    WatchedFileTree(std::vector<std::filesystem::path> roots, double trusted);
    WatchedFileTree(const WatchedFileTree&) = delete;
    WatchedFileTree& operator=(const WatchedFileTree&) = delete;

    // FileTreeIdentity::of(roots, settled), walked again only as said above; an identity withheld
    // while a change is recent is never kept.
    std::optional<std::string> identity(double settled = 1.0);
    const std::vector<std::filesystem::path>& roots() const { return roots_; }
    // How many times the trees were walked.
    std::int64_t walks() const { return walks_; }

private:
    using SteadyClock = std::chrono::steady_clock;
    // Drains every watch; whether any reported a change.
    bool changeReported();
    // Watches the folder holding each root and every folder of the trees as they are now.
    void watchFolders();

    std::vector<std::filesystem::path> roots_;
    SteadyClock::duration trusted_;
    std::map<std::string, std::unique_ptr<FolderChanges>> watches_;
    std::optional<std::string> identity_;
    SteadyClock::time_point walkedAt_;
    std::int64_t walks_ = 0;
};

}  // namespace kestrune
