#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace kestrune {

// File operations as the system uses them: every write whole and atomic, every read of
// an outside file bounded and limited to regular files.
namespace Files {

// Whether an atomic write waits until its bytes are on the disk before the rename: `synced` keeps
// the new content across a power failure; `unsynced` (for files rewritten all the time, like the
// diagnostic stores) promises readers the old or the new content whole, never a mix, but after a
// power failure the file may, on some file systems, be empty.
enum class WriteDurability { synced, unsynced };

// Writes through a temporary file in the same folder, flushed, then renamed over `path`.
// Answers false (and leaves `path` as it was) on any failure.
bool writeAtomically(const std::filesystem::path& path, const std::string& bytes, mode_t mode = 0644,
                     WriteDurability durability = WriteDurability::synced);

// Reads a regular file of at most `maxSize` bytes without following a final symbolic link.
// Answers none for a missing, oversized, non-regular or unreadable file.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uintmax_t maxSize);

// Creates `path` and its missing parents; the last component gets `mode`.
bool createDirectory(const std::filesystem::path& path, mode_t mode = 0755);

// A path beside `path` that does not exist yet: <name><suffix>, then <name><suffix>-2, …
std::filesystem::path uniqueSibling(const std::filesystem::path& path, const std::string& suffix);

// The permission bits of an existing path, or none.
std::optional<mode_t> permissions(const std::filesystem::path& path);

}  // namespace Files

// The folders of the session's home that the system uses.
struct HomeFolders {
    std::filesystem::path home;

    std::filesystem::path library() const { return home / "Library"; }
    std::filesystem::path preferences() const { return library() / "Preferences"; }
    std::filesystem::path applicationSupport() const { return library() / "Application Support" / "Kestrune"; }
    std::filesystem::path logs() const { return library() / "Logs" / "Kestrune"; }
    std::filesystem::path caches() const { return library() / "Caches"; }
    // The folder in which the application and its Lightroom plug-in exchange files.
    std::filesystem::path pluginExchange() const { return library() / "Application Support" / "Adobe" / "Lightroom"; }
};

}  // namespace kestrune
