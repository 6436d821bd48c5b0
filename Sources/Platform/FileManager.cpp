/*
 * Answers about the item at a path come from lstat, so a link counts as itself, and failures come
 * back as false or none, not as exceptions. The listing, move and delete methods build on the
 * exists and isDirectory queries, which are virtual, so an override of those changes them too.
 */
#include "Platform/FileManager.hpp"

#include <cstdio>
#include <sys/stat.h>

namespace kestrune {

bool FileManager::exists(const std::filesystem::path& path) const {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool FileManager::isDirectory(const std::filesystem::path& path) const {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::vector<std::filesystem::path>> FileManager::contents(const std::filesystem::path& folder) const {
    if (!isDirectory(folder)) return std::nullopt;
    std::error_code error;
    std::vector<std::filesystem::path> items;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        items.push_back(it->path());
    }
    // An error partway through drops the items gathered so far, so a caller never takes a partial
    // listing for a whole one.
    if (error) return std::nullopt;
    return items;
}

std::optional<double> FileManager::modificationDate(const std::filesystem::path& path) const {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

bool FileManager::move(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Needed because rename would silently replace an existing file.
    if (exists(to)) return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool FileManager::remove(const std::filesystem::path& path) {
    // remove_all deletes a link itself and never follows links inside the folder.
    std::error_code error;
    std::filesystem::remove_all(path, error);
    // Removing a path where nothing exists is no error, so it answers true.
    return !error && !exists(path);
}

FileManager& FileManager::standard() {
    static FileManager manager;
    return manager;
}

}  // namespace kestrune
