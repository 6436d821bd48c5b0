#include "LiveSession/HomeFolderCheck.hpp"

#include "LiveSession/LivePlatform.hpp"
#include "Platform/Files.hpp"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace kestrune {
namespace {

std::string reason(int error) { return error ? std::strerror(error) : "it is not a folder"; }

// Whether the folder's entries can be listed.
bool readable(const std::filesystem::path& folder, int& error) {
    DIR* directory = ::opendir(folder.c_str());
    error = errno;
    if (!directory) return false;
    ::closedir(directory);
    return true;
}

// Whether a folder inside the home can be made, read and written in, as the application will.
std::optional<std::string> folderProblem(const std::filesystem::path& folder) {
    errno = 0;
    if (!Files::createDirectory(folder, 0700)) {
        return "cannot make the folder " + folder.string() + ": " + reason(errno);
    }
    int error = 0;
    if (!readable(folder, error)) return "cannot read the folder " + folder.string() + ": " + reason(error);
    // Files are written through a temporary file beside them: try exactly that (the probe goes at
    // once, so nothing waits for it to reach the disk).
    std::error_code written;
    const auto probe = folder / ".kestrune-write-check";
    if (!Files::writeAtomically(probe, "", 0600, written, Files::WriteDurability::unsynced)) {
        return "cannot write in the folder " + folder.string() + ": " + written.message();
    }
    std::filesystem::remove(probe, written);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> HomeFolderCheck::problem(const std::filesystem::path& home) {
    struct stat info {};
    if (::stat(home.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) return "the home folder " + home.string() + " is not a folder";
    const auto preferences = HomeFolders{home}.preferences();
    if (auto problem = folderProblem(preferences)) return problem;
    int error = 0;
    if (!readable(home, error)) return "cannot read the home folder " + home.string() + ": " + reason(error);
    return folderProblem(LivePlatform::sessionFolder(home));
}

}  // namespace kestrune
