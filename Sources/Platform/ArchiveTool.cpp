/*
 * Packs a folder into a zip archive and unpacks one through libarchive, driven by a command-line
 * style argument list and answering with an exit status. Packing walks the folder and writes a
 * header, then any data, for each item; a failure during the walk removes the partial archive.
 * Unpacking reads the archive twice: checkEntries judges all names and links first, and only then
 * does writeEntries touch the disk. The second pass relies on the first having accepted the names,
 * so the two must keep that order and skip the same entries.
 */
#include "Platform/ArchiveTool.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
// Kept apart from kFailure so that a caller can tell a malformed argument list from an operation
// that was tried and failed.
constexpr int kUsage = 64;

struct ArchiveDeleter {
    void operator()(archive* a) const {
        if (a) archive_free(a);
    }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

struct EntryDeleter {
    void operator()(archive_entry* e) const {
        if (e) archive_entry_free(e);
    }
};
using EntryPtr = std::unique_ptr<archive_entry, EntryDeleter>;

// Copies one regular file's bytes into the archive (no link followed).
bool writeFileData(archive* out, const fs::path& path) {
    // The caller has already seen a regular file here with lstat; if a link has taken its place
    // since, O_NOFOLLOW makes the open fail instead of reading the link's target.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read before any byte arrives is no error, so the read is
        // simply repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        // The header has already announced the file's size, so a count other than the bytes handed
        // over means the entry is not intact, and the whole archive is given up.
        if (archive_write_data(out, buffer, static_cast<std::size_t>(got)) != got) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

// Writes one item under the given archive name. lstat describes the item itself, so a link is
// stored as a link with its target text, not as what it points to. Type and size must be set
// before the header is written, because the header carries them.
bool writeEntry(archive* out, const fs::path& path, const std::string& name) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return false;
    EntryPtr entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), name.c_str());
    // Keeps the permission and set-id bits and drops the file type, which is set separately: mode
    // 0100644 becomes 0644.
    archive_entry_set_perm(entry.get(), info.st_mode & 07777);
    archive_entry_set_mtime(entry.get(), info.st_mtime, 0);
    if (S_ISDIR(info.st_mode)) {
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        archive_entry_set_size(entry.get(), 0);
        return archive_write_header(out, entry.get()) == ARCHIVE_OK;
    }
    if (S_ISLNK(info.st_mode)) {
        std::error_code error;
        auto target = fs::read_symlink(path, error);
        if (error) return false;
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), target.c_str());
        archive_entry_set_size(entry.get(), 0);
        return archive_write_header(out, entry.get()) == ARCHIVE_OK;
    }
    if (!S_ISREG(info.st_mode)) return false;  // devices, sockets and pipes have no place in an archive
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_size(entry.get(), info.st_size);
    if (archive_write_header(out, entry.get()) != ARCHIVE_OK) return false;
    return writeFileData(out, path);
}

// Only a real folder is accepted as source; a link to a folder fails the lstat test. With
// keepParent the folder's own name leads every entry: packing /a/Demo stores sub/x.txt as
// Demo/sub/x.txt, otherwise as sub/x.txt.
int create(const fs::path& source, const fs::path& destination, bool keepParent) {
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return kFailure;
    ArchivePtr out(archive_write_new());
    if (!out || archive_write_set_format_zip(out.get()) != ARCHIVE_OK ||
        archive_write_open_filename(out.get(), destination.c_str()) != ARCHIVE_OK) {
        return kFailure;
    }
    const std::string top = keepParent ? source.filename().string() : std::string();
    auto nameOf = [&](const fs::path& relative) {
        std::string name = relative.generic_string();
        return top.empty() ? name : top + "/" + name;
    };
    // The parent folder gets its own entry first, since the walk below yields only what lies
    // inside the source.
    bool ok = !keepParent || writeEntry(out.get(), source, top + "/");
    std::error_code error;
    // Without the option to follow directory links the walk does not descend into them, so linked
    // folders are not copied and a link cycle cannot trap it.
    fs::recursive_directory_iterator walk(source, fs::directory_options::none, error);
    for (; ok && !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        auto relative = walk->path().lexically_relative(source);
        // is_directory follows links, hence the second test: only a real folder gets the trailing
        // slash that marks a folder in a zip.
        bool directory = walk->is_directory(error) && !walk->is_symlink(error);
        ok = writeEntry(out.get(), walk->path(), nameOf(relative) + (directory ? "/" : ""));
    }
    // Closing writes the zip's central directory, so an archive counts as made only when the close
    // succeeds too.
    ok = ok && !error && archive_write_close(out.get()) == ARCHIVE_OK;
    if (!ok) {
        // Releases the archive, and with it the open file, before the file is unlinked.
        out.reset();
        ::unlink(destination.c_str());
        return kFailure;
    }
    return kSuccess;
}

// Opens a fresh reader at the start of the archive; a reader only moves forward, so each pass
// needs its own. Null means that it could not be opened.
ArchivePtr openZip(const fs::path& source) {
    ArchivePtr in(archive_read_new());
    if (!in || archive_read_support_format_zip(in.get()) != ARCHIVE_OK ||
        archive_read_open_filename(in.get(), source.c_str(), 64 * 1024) != ARCHIVE_OK) {
        return nullptr;
    }
    return in;
}

// The platform's resource-fork side folder; nothing of it is restored here.
bool isResourceForkEntry(const std::string& name) { return name.rfind("__MACOSX/", 0) == 0; }

// Splits a path into its names, dropping empty and "." parts but keeping "..". With joined this
// gives one spelling per path, so "a//b/" and "a/b" become the same key.
std::vector<std::string> components(const fs::path& path) {
    std::vector<std::string> parts;
    for (const auto& part : path) {
        if (!part.empty() && part != ".") parts.push_back(part.string());
    }
    return parts;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : "/") + part;
    return out;
}

// Whether the link at `name` (relative to the destination) resolves inside the destination,
// following the archive's other links on the way as the file system would.
bool linkStaysInside(const std::string& name, const std::map<std::string, std::string>& links) {
    // The walk keeps two lists: folder is where it stands below the destination, pending the names
    // still to follow. For a link a/l with target "../x" it starts in a, steps up to the
    // destination and ends at x, which is inside. With "../../x" the second ".." finds folder
    // empty and the answer is false.
    std::vector<std::string> folder = components(fs::path(name).parent_path());
    std::vector<std::string> pending;
    auto push = [&](const std::string& target) {
        if (target.empty() || fs::path(target).is_absolute()) return false;
        auto parts = components(fs::path(target));
        // A link's target goes in front of the names still pending, because it has to be followed
        // before the rest of the path that led through it.
        pending.insert(pending.begin(), parts.begin(), parts.end());
        return true;
    };
    if (!push(links.at(name))) return false;
    for (int expansions = 0; !pending.empty();) {
        std::string part = pending.front();
        pending.erase(pending.begin());
        if (part == "..") {
            if (folder.empty()) return false;
            folder.pop_back();
            continue;
        }
        folder.push_back(part);
        auto link = links.find(joined(folder));
        if (link == links.end()) continue;
        // Links that lead to each other would never empty pending; the 41st expansion ends the
        // walk and counts as leaving.
        if (++expansions > 40) return false;
        // A target is relative to the folder that holds the link, so the link's own name comes off
        // before the target is followed.
        folder.pop_back();
        if (!push(link->second)) return false;
    }
    return true;
}

// Calls `visit` with every entry of the archive but the resource-fork ones, in order; false
// when the archive cannot be read to its end or `visit` answers false.
template <class Visit>
bool forEachEntry(const fs::path& source, Visit visit) {
    ArchivePtr in = openZip(source);
    if (!in) return false;
    archive_entry* entry = nullptr;
    for (;;) {
        int status = archive_read_next_header(in.get(), &entry);
        if (status == ARCHIVE_EOF) return true;
        // Even a warning from the reader stops the pass here, whereas writeEntries tolerates
        // warnings from the disk writer.
        if (status != ARCHIVE_OK) return false;
        // An entry without a readable name is passed on as an empty one, which checkEntries
        // refuses.
        std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
        if (isResourceForkEntry(name)) continue;
        if (!visit(in.get(), entry, name)) return false;
    }
}

// Reads every entry before anything is written: names inside the destination and below it (none
// that is empty, "." or holds a "." or ".." component), only files, folders and links, and links
// that resolve inside the destination.
bool checkEntries(const fs::path& source) {
    std::map<std::string, std::string> links;
    std::vector<std::string> names;
    bool readable = forEachEntry(source, [&](archive*, archive_entry* entry, const std::string& name) {
        fs::path relative(name);
        // An absolute name must not get through: joining it to the destination in writeEntries
        // would replace the destination altogether.
        if (name.empty() || relative.is_absolute() || archive_entry_hardlink(entry)) return false;
        for (const auto& part : relative) {
            if (part == ".." || part == ".") return false;
        }
        const auto type = archive_entry_filetype(entry);
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (!target) return false;
            links[joined(components(relative))] = target;
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return false;
        }
        names.push_back(joined(components(relative)));
        return true;
    });
    if (!readable) return false;
    // Links are judged only after the full pass, since one link may lead through another that
    // comes later in the archive.
    for (const auto& [name, target] : links) {
        if (!linkStaysInside(name, links)) return false;
    }
    // Nothing is written through a link of the archive.
    for (const auto& name : names) {
        auto parts = components(fs::path(name));
        // Tests the proper parents only: for a/b/c these are a and a/b. The full name is left out,
        // as a link's own entry would otherwise refuse itself.
        for (std::size_t length = 1; length < parts.size(); ++length) {
            if (links.count(joined({parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(length)}))) return false;
        }
    }
    return true;
}

// Reads the archive again and writes each entry below the destination. Results below ARCHIVE_WARN
// are failures; a mere warning, such as an attribute that could not be restored, lets the
// extraction go on.
bool writeEntries(const fs::path& source, const fs::path& destination) {
    ArchivePtr out(archive_write_disk_new());
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    bool written = forEachEntry(source, [&](archive* in, archive_entry* entry, const std::string& name) {
        archive_entry_set_pathname(entry, (destination / name).c_str());
        // A folder keeps the archive's mode but never loses its owner's own access: what is
        // extracted can always be read, added to and removed again (after a failure too).
        if (archive_entry_filetype(entry) == AE_IFDIR) archive_entry_set_perm(entry, archive_entry_perm(entry) | 0700);
        if (archive_write_header(out.get(), entry) < ARCHIVE_WARN) return false;
        if (archive_entry_size(entry) > 0) {
            const void* block = nullptr;
            std::size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                int read = archive_read_data_block(in, &block, &size, &offset);
                if (read == ARCHIVE_EOF) break;
                if (read != ARCHIVE_OK) return false;
                // Each block goes to the offset the reader reported, so gaps between blocks keep
                // their place in the file.
                if (archive_write_data_block(out.get(), block, size, offset) < ARCHIVE_WARN) return false;
            }
        }
        return archive_write_finish_entry(out.get()) >= ARCHIVE_WARN;
    });
    // The disk writer puts off some folder permissions and times until it is closed, so the close
    // belongs to the extraction and its result counts.
    return written && archive_write_close(out.get()) == ARCHIVE_OK;
}

int extract(const fs::path& source, const fs::path& destination) {
    if (!checkEntries(source)) return kFailure;
    std::error_code error;
    struct stat info {};
    const bool existed = ::lstat(destination.c_str(), &info) == 0;
    // The top-level names present beforehand, so that a failed extraction can tell what it added.
    // If the destination exists but cannot be listed, for instance because it is a file,
    // extraction stops before writing.
    std::set<fs::path> before;
    if (existed) {
        for (fs::directory_iterator it(destination, error), end; !error && it != end; it.increment(error)) {
            before.insert(it->path().filename());
        }
    }
    if (error) return kFailure;
    fs::create_directories(destination, error);
    if (error) return kFailure;
    if (writeEntries(source, destination)) return kSuccess;
    // Failed half-way: nothing of the archive is left behind.
    if (!existed) {
        fs::remove_all(destination, error);
        return kFailure;
    }
    // Additions are collected first and removed afterwards, so the folder does not change while it
    // is being listed. If it held a before and now holds a and b, b is removed.
    std::vector<fs::path> added;
    for (fs::directory_iterator it(destination, error), end; !error && it != end; it.increment(error)) {
        if (!before.count(it->path().filename())) added.push_back(it->path());
    }
    for (const auto& path : added) fs::remove_all(path, error);
    return kFailure;
}

}  // namespace

// Accepts "-c -k [options] source destination" to pack and "-x -k source destination" to unpack;
// other forms end with kUsage before any file is touched. Options must stand between "-k" and the
// paths.
ArchiveTool::Run ZipArchiveTool::run(const std::vector<std::string>& arguments) {
    Run run;
    if (arguments.size() >= 4 && arguments[0] == "-c" && arguments[1] == "-k") {
        bool keepParent = false;
        std::size_t index = 2;
        for (; index < arguments.size() && arguments[index].rfind("--", 0) == 0; ++index) {
            if (arguments[index] == "--keepParent") {
                keepParent = true;
            } else if (arguments[index] != "--sequesterRsrc") {
                run.exitStatus = kUsage;
                return run;
            }
        }
        // Exactly two paths must follow the options: with "-c -k --keepParent src out.zip" index
        // stops at 3 and 5 - 3 leaves 2.
        if (arguments.size() - index != 2) {
            run.exitStatus = kUsage;
            return run;
        }
        run.exitStatus = create(arguments[index], arguments[index + 1], keepParent);
        return run;
    }
    if (arguments.size() == 4 && arguments[0] == "-x" && arguments[1] == "-k") {
        run.exitStatus = extract(arguments[2], arguments[3]);
        return run;
    }
    run.exitStatus = kUsage;
    return run;
}

}  // namespace kestrune

// The entry point of the bundle's archive module: the application's ZipArchiveTool forwards here.
extern "C" __attribute__((visibility("default"))) void kestrune_archive_run(
    const std::vector<std::string>* arguments, kestrune::ArchiveTool::Run* run) {
    *run = kestrune::ZipArchiveTool().run(*arguments);
}
