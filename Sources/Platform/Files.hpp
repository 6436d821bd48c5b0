#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace kestrune {

// File operations as the system uses them: every write whole and atomic, every read of
// an outside file bounded and limited to regular files.
namespace Files {

// Whether an atomic write waits until its bytes are on the disk before the rename: `synced` keeps
// the new content across a power failure; `unsynced` (for files rewritten all the time, like the
// diagnostic stores and the correction exchange files, where the next write replaces a lost one)
// promises readers the old or the new content whole, never a mix, but after a power failure the
// file may, on some file systems, be empty.
enum class WriteDurability { synced, unsynced };

// Writes through a temporary file in the same folder, flushed, then renamed over `path`.
// Answers false (and leaves `path` as it was) on any failure. The file's modification date is
// the installed platform's wall clock (virtual time in tests), else the system's.
bool writeAtomically(const std::filesystem::path& path, const std::string& bytes, mode_t mode = 0644,
                     WriteDurability durability = WriteDurability::synced);
// The same, saying why it failed.
bool writeAtomically(const std::filesystem::path& path, const std::string& bytes, mode_t mode, std::error_code& error,
                     WriteDurability durability = WriteDurability::synced);

// Replaces `path` whole for its readers, like an unsynced `writeAtomically`, for a file rewritten
// several times a second: the bytes go in place into `scratch` (a file of the same file system,
// made when missing), which is then swapped with `path`, so that no write allocates or frees a
// file. `scratch` keeps the previous bytes until the next write through it. Answers false (and
// leaves `path` as it was) on any failure.
bool replaceThroughScratch(const std::filesystem::path& path, const std::string& bytes,
                           const std::filesystem::path& scratch, mode_t mode = 0644);
// `replaceThroughScratch` for `file` inside `tree`, rewritten by one writer: its twin lives in a
// hidden folder beside `tree` ("." + the tree's name + " " + `writer`), so that no reader of the
// tree ever sees it, under the file's path inside the tree with "/" turned into "."; where the
// swap fails, an unsynced `writeAtomically`. Answers false only when that fails too. Each writer
// names its own twins: two writers of one file must not share them.
bool replaceFrequentlyWritten(const std::filesystem::path& tree, const std::filesystem::path& file,
                              const std::string& bytes, std::string_view writer, mode_t mode = 0644);

// One file that `replaceFrequentlyWritten` rewrites again and again, its path and its twin's
// worked out once.
class FrequentlyWrittenFile {
public:
    FrequentlyWrittenFile(const std::filesystem::path& tree, std::filesystem::path file, std::string_view writer);
    bool replace(const std::string& bytes, mode_t mode = 0644) const;
    const std::filesystem::path& path() const { return file_; }
    const std::filesystem::path& twin() const { return twin_; }

private:
    std::filesystem::path file_;
    std::filesystem::path twin_;
};

// What the file system says of a path, without following a final symbolic link.
struct FileStatus {
    struct Time {
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        bool operator==(const Time&) const = default;
    };
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;  // type and permissions
    std::int64_t size = 0;
    Time modified;  // last change of the contents
    Time changed;   // last change of the contents or the attributes (a rename included)
    bool regular = false;
    bool operator==(const FileStatus&) const = default;
};
// None when the path cannot be reached (errno then says why).
std::optional<FileStatus> status(const std::filesystem::path& path);
// The same for a path given as text: no path object is built, for callers that ask many times a
// second.
std::optional<FileStatus> status(const char* path);

// Reads a regular file of at most `maxSize` bytes without following a final symbolic link.
// Answers none for a missing, oversized, non-regular or unreadable file.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uintmax_t maxSize);
// The same, saying why there are no bytes: `no_such_file_or_directory` for a missing file,
// `too_many_symbolic_link_levels` for a link, `file_too_large`, `invalid_argument` for what is not
// a regular file, or the system's error (permission denied, …).
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uintmax_t maxSize,
                                           std::error_code& error);
// The same for a path given as text, for callers that read many times a second.
std::optional<std::string> readRegularFile(const char* path, std::uintmax_t maxSize, std::error_code& error);
std::optional<std::string> readRegularFile(const char* path, std::uintmax_t maxSize);

// Creates `path` and its missing parents. Only the folders it creates get a mode (the last one
// `mode`); an existing folder keeps its own. The last component is never followed: when it is
// a symbolic link (or not a folder) the answer is false and nothing is changed.
bool createDirectory(const std::filesystem::path& path, mode_t mode = 0755);

// A path beside `path` that does not exist yet: <name><suffix>, then <name><suffix>-2, …
std::filesystem::path uniqueSibling(const std::filesystem::path& path, const std::string& suffix);

// The permission bits of an existing path, or none.
std::optional<mode_t> permissions(const std::filesystem::path& path);

// The modification date of `path` (not following a final symbolic link) in Unix seconds, or none
// when its attributes cannot be read.
std::optional<double> modificationDate(const std::filesystem::path& path);
// Sets the modification (and access) date of `path` without following a final symbolic link.
bool setModificationDate(const std::filesystem::path& path, double unixSeconds);
// Adds `text` to a small diagnostic trace file of this user's (in a shared folder such as the
// temporary folder): the file is rewritten whole and atomically, owner-only (0600). A path that
// holds anything but a regular file owned by this user (a link, a folder, another user's file)
// is left alone and nothing is written. A file larger than `restartAbove` bytes is not read:
// the trace starts afresh with `text`, and so does one that is not UTF-8 text when `utf8Only`.
// Answers whether the text was written.
bool appendToTrace(const std::filesystem::path& path, const std::string& text, std::uintmax_t restartAbove,
                   bool utf8Only = false);
// Replaces such a trace file's content with `text`, under the same rules. Answers whether it was
// written.
bool writeTrace(const std::filesystem::path& path, const std::string& text);

}  // namespace Files

// The folders of the session's home that the system uses.
struct HomeFolders {
    std::filesystem::path home;
    // The shared temporary folder ("/tmp"); a simulated session keeps its own inside its sandbox.
    std::filesystem::path temporary = "/tmp";

    std::filesystem::path library() const { return home / "Library"; }
    std::filesystem::path preferences() const { return library() / "Preferences"; }
    std::filesystem::path applicationSupport() const { return library() / "Application Support" / "Kestrune"; }
    std::filesystem::path logs() const { return library() / "Logs" / "Kestrune"; }
    std::filesystem::path caches() const { return library() / "Caches"; }
    // The folder in which the application and its Lightroom plug-in exchange files.
    std::filesystem::path pluginExchange() const { return library() / "Application Support" / "Adobe" / "Lightroom"; }
};

}  // namespace kestrune
