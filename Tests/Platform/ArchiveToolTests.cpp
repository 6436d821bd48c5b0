/*
 * Drives ZipArchiveTool through the argument lists it takes, `-c` to archive and `-x` to extract,
 * and judges it by exit status and by what is on disk afterwards. The fixture builds hostile or
 * unusual zips directly with libarchive, so entry names, link targets and modes can be ones that
 * archiving a real folder would not yield. Refusals are mostly run twice, into a missing
 * destination and into one already holding a file, to show that a failed extraction removes what
 * it made and keeps what was there. The last test repeats the round trip and two refusals through
 * the bundle's loadable module and compares its statuses with the linked tool's.
 */
#include "Platform/ArchiveTool.hpp"

#include "Platform/Files.hpp"
#include "Support/BuildPaths.hpp"
#include "Support/TemporaryFolder.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <cstdlib>
#include <filesystem>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// temporary folder and may reuse names such as "out".
class ArchiveToolTest : public ::testing::Test {
protected:
    struct Entry {
        std::string name;
        std::string linkTarget;  // a symbolic link when not empty, else a file (or a folder for "name/")
        // Zero is a real mode here (a folder nobody may enter), which is why the default is
        // negative. Links ignore this field and are written as 0755.
        int mode = -1;           // the archive's mode; -1 for 0755 (folders and links) or 0644 (files)
    };
    // A zip archive of the given entries; files hold "bad".
    void writeArchive(const fs::path& archivePath, const std::vector<Entry>& entries) {
        // libarchive needs this order: the format before the file is opened, each header before
        // its data, and close before free.
        archive* out = archive_write_new();
        archive_write_set_format_zip(out);
        archive_write_open_filename(out, archivePath.c_str());
        for (const auto& item : entries) {
            archive_entry* entry = archive_entry_new();
            archive_entry_set_pathname(entry, item.name.c_str());
            // The empty check comes first because back() on an empty string is undefined, and one
            // test does write an entry with an empty name.
            const bool folder = !item.name.empty() && item.name.back() == '/';
            if (!item.linkTarget.empty()) {
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, item.linkTarget.c_str());
                archive_entry_set_perm(entry, 0755);
                archive_entry_set_size(entry, 0);
            } else {
                archive_entry_set_filetype(entry, folder ? AE_IFDIR : AE_IFREG);
                archive_entry_set_perm(entry, item.mode >= 0 ? item.mode : folder ? 0755 : 0644);
                // The declared size has to match the three bytes of "bad" written below; folders
                // carry no data, so theirs is 0.
                archive_entry_set_size(entry, folder ? 0 : 3);
            }
            archive_write_header(out, entry);
            if (!folder && item.linkTarget.empty()) archive_write_data(out, "bad", 3);
            archive_entry_free(entry);
        }
        archive_write_close(out);
        archive_write_free(out);
    }
    void writeArchiveWithEntry(const fs::path& archivePath, const std::string& name) {
        writeArchive(archivePath, {{name, ""}});
    }
    // Lists everything below the folder as relative paths, sorted because directory iteration has
    // no fixed order. A missing folder gives an empty list, just as an empty one does, so a test
    // that must tell them apart also checks that the folder exists. Links to folders are listed
    // but not entered.
    static std::vector<std::string> names(const fs::path& folder) {
        std::vector<std::string> found;
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            found.push_back(it->path().lexically_relative(folder).string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    testing::TemporaryFolder temporary{"kestrune-zip"};
    // Refers into `temporary`, so it must stay declared after it: members are initialised in
    // declaration order.
    const fs::path& root = temporary.path();
    ZipArchiveTool tool;
};

TEST_F(ArchiveToolTest, ArchivesAFolderWithOrWithoutItsParentAndRestoresIt) {
    Files::createDirectory(root / "Module.lrplugin" / "Sub");
    Files::writeAtomically(root / "Module.lrplugin" / "Info.lua", "return {}\n");
    Files::writeAtomically(root / "Module.lrplugin" / "Sub" / ".hidden", "x");
    for (bool keepParent : {true, false}) {
        auto archive = root / (keepParent ? "kept.zip" : "flat.zip");
        std::vector<std::string> create{"-c", "-k", "--sequesterRsrc"};
        if (keepParent) create.push_back("--keepParent");
        // The source and then the archive go last, after any option.
        create.insert(create.end(), {(root / "Module.lrplugin").string(), archive.string()});
        ASSERT_TRUE(tool.run(create).succeeded());
        auto out = root / (keepParent ? "kept" : "flat");
        ASSERT_TRUE(tool.run({"-x", "-k", archive.string(), out.string()}).succeeded());
        // With --keepParent the folder's own name is the top level of the archive, so the files
        // come back one level deeper; without it they land directly in the destination.
        auto top = keepParent ? out / "Module.lrplugin" : out;
        EXPECT_EQ(Files::readRegularFile(top / "Info.lua", 100), "return {}\n");
        EXPECT_EQ(Files::readRegularFile(top / "Sub" / ".hidden", 100), "x");
    }
}

TEST_F(ArchiveToolTest, RefusesEntriesOutsideTheDestinationAndOtherForms) {
    // An absolute name that still lies in the temporary folder, so a tool that did obey it would
    // write nothing elsewhere.
    const auto absolute = (root / "absolute-escape.txt").string();
    // Seen from root/out, both relative names lead to root/escaped.txt: the second enters
    // "inside", then climbs two levels.
    for (const std::string& name : {std::string("../escaped.txt"), std::string("inside/../../escaped.txt"), absolute}) {
        auto archive = root / "evil.zip";
        writeArchiveWithEntry(archive, name);
        auto run = tool.run({"-x", "-k", archive.string(), (root / "out").string()});
        EXPECT_EQ(run.exitStatus, 1) << name;
        EXPECT_FALSE(fs::exists(root / "escaped.txt")) << name;
        EXPECT_FALSE(fs::exists(absolute)) << name;
    }
    // Argument lists the tool does not accept give 64, while accepted ones whose work fails give
    // 1.
    EXPECT_EQ(tool.run({"-c", "-k", "--rsrc", "a", "b"}).exitStatus, 64);
    EXPECT_EQ(tool.run({"-x", "a"}).exitStatus, 64);
    EXPECT_EQ(tool.run({"-c", "-k", (root / "missing").string(), (root / "m.zip").string()}).exitStatus, 1);
    EXPECT_FALSE(fs::exists(root / "m.zip"));
    EXPECT_EQ(tool.run({"-x", "-k", (root / "missing.zip").string(), (root / "out2").string()}).exitStatus, 1);
}

// An entry named "." or "" names the destination itself, and one with a "." component names a
// place twice: the whole archive is refused, and nothing of it is left.
TEST_F(ArchiveToolTest, RefusesWholeArchivesWithAnEntryNamedDotOrNothing) {
    // "Module/../Module/x" never leaves the destination, yet it is refused like the others.
    for (const std::string& odd : {std::string("."), std::string("./"), std::string(""), std::string("./Module/Info.lua"),
                                   std::string("Module/./Info.lua"), std::string("Module/."), std::string("Module/../Module/x")}) {
        SCOPED_TRACE("\"" + odd + "\"");
        const auto archive = root / "dots.zip";
        // The odd entry comes last, after two good ones, so a tool that extracts as it reads would
        // already have written files by the time it meets it.
        writeArchive(archive, {{"Module/", ""}, {"Module/Info.lua", ""}, {odd, ""}});
        for (bool existing : {false, true}) {
            const auto destination = root / "out";
            // The round before may have left a folder with "mine" in it, and the first case needs
            // no destination at all.
            fs::remove_all(destination);
            if (existing) {
                Files::createDirectory(destination);
                Files::writeAtomically(destination / "mine", "x");
            }
            EXPECT_EQ(tool.run({"-x", "-k", archive.string(), destination.string()}).exitStatus, 1);
            // names() cannot tell a missing folder from an empty one; this shows that a
            // destination made by the failed run is gone too.
            EXPECT_EQ(fs::is_directory(destination), existing);
            EXPECT_EQ(names(destination), existing ? std::vector<std::string>{"mine"} : std::vector<std::string>{});
        }
    }
}

TEST_F(ArchiveToolTest, RefusesWholeArchivesWhoseLinksLeadOutAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
    };
    // Targets are resolved from the link's own folder: "../../outside" in out/Module climbs to
    // out, then to root. In the chain, "Sub/here/../.." looks like Module when the text alone is
    // shortened, but "here" already leads to Module, so the two ".." reach root. "Module/Current"
    // stays inside, and is refused only because a later entry is placed below it.
    const Case cases[] = {
        {"an absolute target", {{"Module/", ""}, {"Module/Info.lua", ""}, {"Module/etc", "/etc"}}},
        {"a target above the destination", {{"Module/", ""}, {"Module/Info.lua", ""}, {"Module/up", "../../outside"}}},
        {"a chain of links that climbs out",
         {{"Module/", ""}, {"Module/Sub/", ""}, {"Module/Sub/here", ".."}, {"Module/out", "Sub/here/../.."}}},
        {"a link that points at itself", {{"loop", "loop"}}},
        {"a file below a link", {{"Module/", ""}, {"Module/Current", "."}, {"Module/Current/Info.lua", ""}}},
        {"the link last, after the files", {{"Module/Info.lua", ""}, {"Module/Resources", "/"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto archive = root / "links.zip";
        writeArchive(archive, c.entries);
        for (bool existing : {false, true}) {
            auto destination = root / "out";
            fs::remove_all(destination);
            if (existing) {
                Files::createDirectory(destination);
                Files::writeAtomically(destination / "mine", "x");
            }
            EXPECT_EQ(tool.run({"-x", "-k", archive.string(), destination.string()}).exitStatus, 1);
            EXPECT_EQ(names(destination), existing ? std::vector<std::string>{"mine"} : std::vector<std::string>{});
        }
    }
}

// Folders whose archived modes shut their owner out (read only, or no access at all) are
// extracted with the owner's access kept and the other bits as archived; files keep their modes.
// A failed extraction of the same folders removes them all again.
TEST_F(ArchiveToolTest, FoldersKeepTheirOwnersAccessWhateverTheArchiveSays) {
    // The expected modes are the archived ones with 0700 added for folders: 0555 becomes 0755, 0
    // becomes 0700 and 0600 becomes 0700. The file's 0444 stays. Writable expects all of 0777, so
    // a usual umask such as 022 must not show in the result.
    const std::vector<Entry> entries = {{"ReadOnly/", "", 0555},       {"ReadOnly/Info.lua", "", 0444},
                                        {"ReadOnly/Closed/", "", 0},   {"ReadOnly/Closed/run", "", 0755},
                                        {"Writable/", "", 0777},       {"NoSearch/", "", 0600}};
    auto archive = root / "modes.zip";
    writeArchive(archive, entries);
    const auto destination = root / "out";
    ASSERT_EQ(tool.run({"-x", "-k", archive.string(), destination.string()}).exitStatus, 0);
    struct Expected {
        const char* name;
        unsigned mode;
    };
    const Expected modes[] = {{"ReadOnly", 0755},         {"ReadOnly/Info.lua", 0444}, {"ReadOnly/Closed", 0700},
                              {"ReadOnly/Closed/run", 0755}, {"Writable", 0777},        {"NoSearch", 0700}};
    for (const auto& expected : modes) {
        const auto mode = static_cast<unsigned>(fs::status(destination / expected.name).permissions() & fs::perms::mask);
        EXPECT_EQ(mode, expected.mode) << expected.name;
    }
    // Reading this file needs search permission on Closed, which its archived mode of 0 would deny
    // to an ordinary user.
    EXPECT_EQ(Files::readRegularFile(destination / "ReadOnly" / "Closed" / "run", 10), "bad");

    // A file where a later entry needs a folder makes the extraction fail after the folders were made.
    auto failing = entries;
    failing.push_back({"Clash", ""});
    failing.push_back({"Clash/inside", ""});
    writeArchive(archive, failing);
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "into a folder with a file" : "into a new folder");
        // New names, because "out" still holds the successful extraction from above.
        const auto target = root / (existing ? "existing" : "fresh");
        if (existing) {
            Files::createDirectory(target);
            Files::writeAtomically(target / "mine", "x");
        }
        EXPECT_EQ(tool.run({"-x", "-k", archive.string(), target.string()}).exitStatus, 1);
        EXPECT_EQ(names(target), existing ? std::vector<std::string>{"mine"} : std::vector<std::string>{});
        EXPECT_EQ(fs::exists(target), existing);
    }
}

TEST_F(ArchiveToolTest, KeepsLinksThatStayInside) {
    auto archive = root / "framework.zip";
    // Info.lua reaches its file through a second link, Current, and Self points to the very folder
    // it lies in ("../A/." from A is A). Both end inside the destination, unlike a link that names
    // itself.
    writeArchive(archive, {{"Module/", ""},
                           {"Module/Versions/", ""},
                           {"Module/Versions/A/", ""},
                           {"Module/Versions/A/Info.lua", ""},
                           {"Module/Versions/Current", "A"},
                           {"Module/Info.lua", "Versions/Current/Info.lua"},
                           {"Module/Versions/A/Self", "../A/."}});
    auto destination = root / "out";
    ASSERT_EQ(tool.run({"-x", "-k", archive.string(), destination.string()}).exitStatus, 0);
    // Compares the stored text of the link, so a target rewritten to a full path would fail even
    // if it led to the same folder.
    EXPECT_EQ(fs::read_symlink(destination / "Module" / "Versions" / "Current"), "A");
    EXPECT_EQ(Files::readRegularFile(fs::canonical(destination / "Module" / "Info.lua"), 10), "bad");
}

// The application's ZipArchiveTool forwards to its bundle's module: the module archives and
// extracts as the linked tool does, and refuses what it refuses.
TEST_F(ArchiveToolTest, TheBundlesArchiveModuleWorksAsTheLinkedToolDoes) {
    const fs::path module = fs::path(testing::builtBundle()) / "Contents" / "PlugIns" / "KestruneArchive.so";
    // RTLD_NOW binds the module's undefined functions at load, so a missing one fails here with a
    // message and not at some later call.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    using Entry = void (*)(const std::vector<std::string>*, ArchiveTool::Run*);
    // dlsym gives an untyped pointer, so nothing checks this signature against the module's.
    // Standard library types cross the boundary, and both sides must therefore agree on their
    // layout.
    auto forward = reinterpret_cast<Entry>(::dlsym(handle, "kestrune_archive_run"));
    ASSERT_NE(forward, nullptr);
    auto run = [&](const std::vector<std::string>& arguments) {
        ArchiveTool::Run result;
        // A start value that is not 0, so a call that never fills in the result is not taken for
        // exit status 0.
        result.exitStatus = -1;
        forward(&arguments, &result);
        return result;
    };
    Files::createDirectory(root / "Module.lrplugin");
    Files::writeAtomically(root / "Module.lrplugin" / "Info.lua", "return {}\n");
    const auto archive = root / "module.zip";
    ASSERT_TRUE(run({"-c", "-k", "--keepParent", (root / "Module.lrplugin").string(), archive.string()}).succeeded());
    ASSERT_TRUE(run({"-x", "-k", archive.string(), (root / "out").string()}).succeeded());
    EXPECT_EQ(Files::readRegularFile(root / "out" / "Module.lrplugin" / "Info.lua", 64), "return {}\n");
    writeArchive(root / "escape.zip", {{"../outside", ""}});
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"-x", "-k", (root / "escape.zip").string(), (root / "refused").string()}, {"-q", "unknown"}}) {
        EXPECT_EQ(run(arguments).exitStatus, tool.run(arguments).exitStatus) << arguments[0];
        // Equal statuses alone would also hold if both tools accepted the arguments, so the
        // refusal is checked separately.
        EXPECT_FALSE(run(arguments).succeeded()) << arguments[0];
    }
}

}  // namespace
}  // namespace kestrune
