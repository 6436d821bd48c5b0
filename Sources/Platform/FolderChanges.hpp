#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {

// Which entries of one folder changed since the last time it was asked, told by the kernel's file
// notifications (inotify here; kqueue or file-system events on the Mac): the changes queue up as
// they happen, and asking drains the queue without reading the folder. A change to the folder
// itself or to any folder on the path to it (renamed, removed, replaced) counts as a change of
// everything. A folder named by a path that is not plain (relative, with "." or ".." components,
// doubled or trailing slashes) is never watched: every answer is everything. One owner at a time;
// not thread-safe.
class FolderChanges {
public:
    struct Report {
        // Nothing is known about the entries: read them all again.
        bool everything = false;
        // Names of the entries created, written, renamed, removed or changed in their attributes.
        std::vector<std::string> entries;
    };

    explicit FolderChanges(std::filesystem::path folder);
    ~FolderChanges();
    FolderChanges(const FolderChanges&) = delete;
    FolderChanges& operator=(const FolderChanges&) = delete;

    // The changes since the previous call. `everything` on the first call and whenever the folder
    // could not be watched (missing, no notifications left, a lost or overflowing queue); the
    // watch is set up before the answer, so changes made after it are never missed.
    Report take();
    bool watching() const { return fd_ >= 0; }
    // The notification descriptor while watching (readable when a change waits), -1 otherwise.
    int descriptor() const { return fd_; }

private:
    void watch();
    void stop();

    std::filesystem::path folder_;
    int fd_ = -1;
    int folderWatch_ = -1;
    // The watch on each folder of the path, with the name of the next folder on the path in it.
    std::vector<std::pair<int, std::string>> pathWatches_;
};

}  // namespace kestrune
