#include "Platform/WatchedFileTree.hpp"

#include "Platform/FileTreeIdentity.hpp"

#include <set>
#include <sys/stat.h>

namespace kestrune {
namespace {

// `folder` and every folder below it, links not followed, as deep as a tree identity goes.
void addFolders(const std::filesystem::path& folder, int depth, std::set<std::string>& folders) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || depth > 32) return;
    folders.insert(folder.string());
    std::error_code error;
    for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
        if (entries->is_directory(error) && !entries->is_symlink(error)) addFolders(entries->path(), depth + 1, folders);
    }
}

// The folder that holds `path` or, while that is missing, the nearest folder above that exists:
// whatever is made on the way to `path` is made in it.
std::filesystem::path holder(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    std::error_code error;
    while (folder.has_relative_path() && !std::filesystem::is_directory(folder, error)) folder = folder.parent_path();
    return folder;
}

}  // namespace

WatchedFileTree::WatchedFileTree(std::vector<std::filesystem::path> roots, double trusted)
    : roots_(std::move(roots)),
      trusted_(std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(trusted))) {}

bool WatchedFileTree::changeReported() {
    bool reported = watches_.empty();
    for (auto& [folder, changes] : watches_) {
        const auto report = changes->take();
        if (report.everything || !report.entries.empty()) reported = true;
    }
    return reported;
}

void WatchedFileTree::watchFolders() {
    std::set<std::string> folders;
    for (const auto& root : roots_) {
        if (root.has_parent_path()) folders.insert(holder(root).string());
        addFolders(root, 0, folders);
    }
    std::erase_if(watches_, [&](const auto& watch) { return !folders.count(watch.first); });
    for (const auto& folder : folders) {
        auto& changes = watches_[folder];
        if (changes) continue;
        changes = std::make_unique<FolderChanges>(folder);
        changes->take();  // the first answer sets the watch up
    }
}

std::optional<std::string> WatchedFileTree::identity(double settled) {
    const bool reported = changeReported();
    const auto now = SteadyClock::now();
    if (identity_ && !reported) {
        if (now - walkedAt_ < trusted_) return identity_;
        // Due for its age alone: the trees are walked, and their folders gathered and watched again
        // only when the walk finds a change the watches missed.
        walkedAt_ = now;
        ++walks_;
        if (FileTreeIdentity::of(roots_, settled) == identity_) return identity_;
    }
    // The watches are set before the walk: a change made while it runs is reported next time.
    watchFolders();
    walkedAt_ = now;
    ++walks_;
    identity_ = FileTreeIdentity::of(roots_, settled);
    return identity_;
}

}  // namespace kestrune
