/*
 * Checks that the home folder can be used and returns the first problem as a message, or nothing
 * when all checks pass. It creates the preferences folder on the way, since the read and write
 * checks that follow need it.
 */
#include "Kestrune/Shell/HomeFolderCheck.hpp"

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
    // Saved at once, before another call can change errno. The value means something only when the
    // open failed.
    error = errno;
    if (!directory) return false;
    ::closedir(directory);
    return true;
}

}  // namespace

std::optional<std::string> HomeFolderCheck::problem(const std::filesystem::path& home) {
    struct stat info {};
    // A failed stat is not reported here, so a home that doesn't exist goes on to the folder
    // creation below.
    if (::stat(home.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) return "the home folder " + home.string() + " is not a folder";
    const auto preferences = HomeFolders{home}.preferences();
    // Cleared so that a failure which sets no errno reads as "it is not a folder" and not as some
    // older error.
    errno = 0;
    if (!Files::createDirectory(preferences, 0700)) {
        return "cannot make the folder " + preferences.string() + ": " + reason(errno);
    }
    int error = 0;
    if (!readable(home, error)) return "cannot read the home folder " + home.string() + ": " + reason(error);
    if (!readable(preferences, error)) return "cannot read the folder " + preferences.string() + ": " + reason(error);
    // Settings are written through a temporary file beside them: try exactly that.
    std::error_code written;
    const auto probe = preferences / ".kestrune-write-check";
    if (!Files::writeAtomically(probe, "", 0600, written)) {
        return "cannot write in the folder " + preferences.string() + ": " + written.message();
    }
    // The probe must not stay behind. A failed removal goes into the error code and doesn't count
    // as a problem.
    std::filesystem::remove(probe, written);
    return std::nullopt;
}

}  // namespace kestrune
