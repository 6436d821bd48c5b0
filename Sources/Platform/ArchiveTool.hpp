#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace kestrune {

// The platform's archive tool ("/usr/bin/ditto"), run with arguments as a child process whose
// standard streams go to the null device; the caller waits for it to end.
class ArchiveTool {
public:
    static constexpr const char* kPath = "/usr/bin/ditto";

    // One run: either the tool could not be started (`startError`), or it ended with `exitStatus`.
    struct Run {
        std::optional<std::error_code> startError;
        int exitStatus = 0;
        bool succeeded() const { return !startError && exitStatus == 0; }
    };

    virtual ~ArchiveTool() = default;
    virtual Run run(const std::vector<std::string>& arguments) = 0;
};

// The two forms of the tool the system uses, done with libarchive where the tool itself is missing:
//   -c -k [--sequesterRsrc] [--keepParent] SOURCE ARCHIVE   writes a zip archive of the folder SOURCE
//                                                          (with --keepParent its top entry is SOURCE's name);
//   -x -k ARCHIVE DESTINATION                              extracts a zip archive into DESTINATION.
// Exit status 0 on success, 1 when the work failed, 64 for arguments of another form. Extraction
// reads the whole archive first and refuses it when an entry's name is empty, absolute, or holds
// a "." or ".." component (an entry named "." would stand for the destination itself),
// when an entry is not a file, folder or symbolic link, when a link's target is absolute or
// resolves outside the destination (through the archive's other links as well), or when an entry
// lies below one of its links; a refused or failed extraction leaves nothing in the destination.
// Entries keep their modes, except that a folder always keeps its owner's read, write and search
// access.
class ZipArchiveTool final : public ArchiveTool {
public:
    Run run(const std::vector<std::string>& arguments) override;
};

}  // namespace kestrune
