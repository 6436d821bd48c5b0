/*
 * Builds a byte string describing file trees, meant only to be compared for equality. The entry
 * function turns the settling time into a cut-off and walks each path depth first, in the order
 * given, all appending to one string. An item changed at or after the cut-off ends the whole walk,
 * and the partial string is dropped.
 */
#include "Platform/FileTreeIdentity.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::FileTreeIdentity {
namespace {

// Adds the item `name` of the folder open as `parent` (shown as `place`) and, for a folder,
// everything below it. Answers false when an item changed too recently to be told apart.
bool addIdentity(std::string& identity, int parent, const char* name, const std::string& place, int depth,
                 const timespec& settledBefore) {
    identity += place;
    // A path cannot contain a zero byte, so the place never runs into the fields after it.
    identity.push_back('\0');
    struct stat info {};
    if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        identity += "error " + std::to_string(errno) + "\n";
        return true;
    }
    // With a cut-off of 98.85 s, a status change at 98.85 is refused and one at 98.84 accepted.
    if (info.st_ctim.tv_sec > settledBefore.tv_sec ||
        (info.st_ctim.tv_sec == settledBefore.tv_sec && info.st_ctim.tv_nsec >= settledBefore.tv_nsec)) {
        return false;
    }
    const std::uint64_t fields[] = {std::uint64_t(info.st_dev),         std::uint64_t(info.st_ino),
                                    std::uint64_t(info.st_mode),        std::uint64_t(info.st_size),
                                    std::uint64_t(info.st_mtim.tv_sec), std::uint64_t(info.st_mtim.tv_nsec),
                                    std::uint64_t(info.st_ctim.tv_sec), std::uint64_t(info.st_ctim.tv_nsec)};
    identity.append(reinterpret_cast<const char*>(fields), sizeof fields);
    if (!S_ISDIR(info.st_mode)) return true;
    // The given paths are depth 0; a folder at depth 32 adds its own fields and this marker, and
    // its items are not visited.
    if (depth >= 32) {
        identity += "too deep\n";
        return true;
    }
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* listing = folder < 0 ? nullptr : ::fdopendir(folder);
    if (!listing) {
        identity += "unreadable " + std::to_string(errno) + "\n";
        // On success the listing owns the descriptor and closedir releases it; only a failed
        // fdopendir leaves it to be closed here.
        if (folder >= 0) ::close(folder);
        return true;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string item = entry->d_name;
        if (item != "." && item != "..") names.push_back(item);
    }
    // readdir promises no order, so without sorting an unchanged folder could give different
    // identities.
    std::sort(names.begin(), names.end());
    bool settled = true;
    for (const auto& item : names) {
        if (!addIdentity(identity, ::dirfd(listing), item.c_str(), place + "/" + item, depth + 1, settledBefore)) {
            settled = false;
            // Leaves the loop instead of returning, so that the listing is still closed.
            break;
        }
    }
    ::closedir(listing);
    return settled;
}

}  // namespace

std::optional<std::string> of(const std::vector<std::filesystem::path>& paths, double settled) {
    // File times are the system's, whatever clock the platform runs on.
    timespec before {};
    ::clock_gettime(CLOCK_REALTIME, &before);
    // With 1.25 at 100.1 s, the seconds become 99 and the nanoseconds -150000000; the borrow below
    // makes that 98.85 s.
    const double whole = std::floor(settled);
    before.tv_sec -= static_cast<time_t>(whole);
    before.tv_nsec -= static_cast<long>((settled - whole) * 1e9);
    if (before.tv_nsec < 0) {
        before.tv_nsec += 1000000000L;
        --before.tv_sec;
    }
    std::string identity;
    for (const auto& path : paths) {
        if (!addIdentity(identity, AT_FDCWD, path.c_str(), path.string(), 0, before)) return std::nullopt;
    }
    return identity;
}

}  // namespace kestrune::FileTreeIdentity
