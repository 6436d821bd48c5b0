#pragma once

#include "Kestrune/Connection/InstallError.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestrune {

// The file-system operations of the plug-in installation. Reads are bounded and never follow a
// final symbolic link; walks never follow links out of the folder. Moves and copies go through
// `operations()`, which tests may wrap to make them fail.
namespace PluginFiles {

// Manifests, module descriptions and the toolkit file are a few kilobytes at most.
inline constexpr std::uintmax_t kMaximumTextSize = 1024 * 1024;
// A file digested for an inventory.
inline constexpr std::uintmax_t kMaximumDigestedSize = 64 * 1024 * 1024;

// The whole regular file at `path`, of at most `maxSize` bytes; a final link is refused (ELOOP),
// as are a larger file (EFBIG) and anything but a regular file (EINVAL or EISDIR).
Outcome<std::string> read(const std::filesystem::path& path, std::uintmax_t maxSize = kMaximumTextSize);
// The same, and the text must be valid UTF-8 (EILSEQ otherwise).
Outcome<std::string> readText(const std::filesystem::path& path, std::uintmax_t maxSize = kMaximumTextSize);

// Whether an item exists at `path`, links followed.
bool exists(const std::filesystem::path& path);
// Whether `path` itself is a symbolic link; a failed read (nothing there) is an error.
Outcome<bool> isSymbolicLink(const std::filesystem::path& path);

// One item below a walked folder.
struct Item {
    std::string relativePath;  // parts joined by "/"
    bool isSymbolicLink = false;
    bool isRegularFile = false;
    bool isDirectory = false;
};
// Every item below `folder` at every depth, hidden ones included, in walk order; links are
// reported, never followed. Any folder that cannot be opened or read fails the walk.
Outcome<std::vector<Item>> walk(const std::filesystem::path& folder);

Outcome<void> createDirectories(const std::filesystem::path& path);
// Removes the item and everything below it; errors are ignored.
void removeQuietly(const std::filesystem::path& path);
Outcome<void> removeAll(const std::filesystem::path& path);

// The operations that change where a plug-in lies.
struct Operations {
    // Renames `from` to `to`.
    std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> move;
    // Copies the folder `from` with everything in it to the new path `to` (links copied as links).
    std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> copyFolder;
};
// The operations in use; reset to the real ones with every installed platform.
Operations& operations();

Outcome<void> move(const std::filesystem::path& from, const std::filesystem::path& to);
Outcome<void> copyFolder(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace PluginFiles

}  // namespace kestrune
