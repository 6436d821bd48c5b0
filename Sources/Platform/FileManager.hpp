#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace kestrune {

// Moves, listings and deletions of files and folders, none of which follows a symbolic link at
// the path it is given: a link is listed, moved or deleted as the link itself. An object so that
// code that tidies folders can be run over failing operations in tests.
class FileManager {
public:
    virtual ~FileManager() = default;

    // Whether anything (a link included) is at the path.
    virtual bool exists(const std::filesystem::path& path) const;
    // Whether a real folder (not a link to one) is at the path.
    virtual bool isDirectory(const std::filesystem::path& path) const;
    // The items of a real folder; none when it is no folder or cannot be listed.
    virtual std::optional<std::vector<std::filesystem::path>> contents(const std::filesystem::path& folder) const;
    // The content modification time (Unix seconds) of the item itself; none when unreadable.
    virtual std::optional<double> modificationDate(const std::filesystem::path& path) const;
    // Renames within one volume; fails when something is at `to`.
    virtual bool move(const std::filesystem::path& from, const std::filesystem::path& to);
    // Deletes the item, a folder with everything in it.
    virtual bool remove(const std::filesystem::path& path);

    static FileManager& standard();
};

}  // namespace kestrune
