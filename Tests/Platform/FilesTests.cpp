/*
 * Exercises the file helpers against real files in a temporary folder: whole-file replacement,
 * bounded reads, folder creation, modification dates, tree identities and trace files. Each test
 * builds its own files, calls a helper and then looks at the disk again, so a return value is
 * checked together with what it left behind. Refusals matter as much as successes: links, FIFOs,
 * folders and missing parents are offered where a regular file is wanted, and what lies behind
 * them must stay untouched. Modes and inodes serve as evidence where the text alone could not tell
 * a swap from a rewrite.
 */
#include "Platform/FileTreeIdentity.hpp"
#include "Platform/Files.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {

// Gives each test a folder of its own. The order of the two members matters: the reference binds
// to a path held by the temporary folder, which must therefore be constructed first and outlive
// it.
class FilesTest : public ::testing::Test {
protected:
    testing::TemporaryFolder temporary{"kestrune-files"};
    const std::filesystem::path& folder = temporary.path();
};

TEST_F(FilesTest, AtomicWritesReplaceWholeFilesWithTheGivenPermissions) {
    auto path = folder / "state.json";
    // The first write creates the file and the second replaces it, so both routes are covered with
    // the same mode.
    ASSERT_TRUE(Files::writeAtomically(path, "first", 0600));
    ASSERT_TRUE(Files::writeAtomically(path, "second and longer", 0600));
    EXPECT_EQ(Files::readRegularFile(path, 1024), "second and longer");
    EXPECT_EQ(Files::permissions(path), 0600u);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    // The parent folder does not exist, and the write must report failure instead of creating it.
    EXPECT_FALSE(Files::writeAtomically(folder / "missing" / "x", "y"));
}

// Follows two files, A and B, through four writes. The first puts A at the path; the second puts B
// there and leaves A as scratch; the third brings A back with new text; the fourth brings B back.
// Only two inodes are in play, which is why the third write can be recognised by the first one's
// inode.
TEST_F(FilesTest, ReplacingThroughAScratchFileSwapsWholeFilesAndMakesNoNewOnes) {
    const auto records = folder / "records";
    std::filesystem::create_directory(records);
    const auto path = records / "status";
    const auto scratch = folder / "scratch" / "status";  // its folder is made by the first write
    ASSERT_TRUE(Files::replaceThroughScratch(path, "a first and longer text", scratch));
    EXPECT_EQ(Files::readRegularFile(path, 1024), "a first and longer text");
    // Taken before the second write, as the later inode checks need the identity of the file that
    // was at the path first.
    const auto first = Files::status(path);
    ASSERT_TRUE(first);

    // The new text is shorter than the old, so a rewrite that forgot to truncate would show a
    // leftover tail. The mode also differs from the 0644 that a call without one gives.
    ASSERT_TRUE(Files::replaceThroughScratch(path, "short", scratch, 0600));
    EXPECT_EQ(Files::readRegularFile(path, 1024), "short") << "nothing of the longer text is left";
    EXPECT_EQ(Files::permissions(path), 0600u);
    EXPECT_NE(Files::status(path)->inode, first->inode) << "swapped in whole, not rewritten in place";
    // The scratch path now holds the file just displaced, old text included; the next write reuses
    // it.
    EXPECT_EQ(Files::readRegularFile(scratch, 1024), "a first and longer text");

    ASSERT_TRUE(Files::replaceThroughScratch(path, "third", scratch));
    EXPECT_EQ(Files::readRegularFile(path, 1024), "third");
    EXPECT_EQ(Files::status(path)->inode, first->inode) << "the two files take turns";
    EXPECT_EQ(Files::permissions(path), 0644u);
    // The other twin still has the mode of the write before: it is set again.
    ASSERT_TRUE(Files::replaceThroughScratch(path, "fourth", scratch));
    EXPECT_EQ(Files::readRegularFile(path, 1024), "fourth");
    EXPECT_EQ(Files::permissions(path), 0644u);
    // The scratch file lives outside this folder, so a listing of it shows one entry however often
    // the file is replaced.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(records), std::filesystem::directory_iterator()), 1);

    // What cannot be replaced is left as it was.
    std::filesystem::create_directory(records / "folder");
    EXPECT_FALSE(Files::replaceThroughScratch(records / "folder", "x", scratch));
    EXPECT_TRUE(std::filesystem::is_directory(records / "folder"));
    // The scratch file can be written here, but there is no folder to move it into; the failure
    // must not disturb the earlier file, as the last check shows.
    EXPECT_FALSE(Files::replaceThroughScratch(folder / "missing" / "x", "y", scratch));
    EXPECT_EQ(Files::readRegularFile(path, 1024), "fourth");
}

// The twin's place is derived from three parts: the tree's name and the given label make a hidden
// folder beside the tree, and the path inside the tree becomes one name joined by a dot. Here
// "Lightroom", "App" and "Mode/client" give ".Lightroom App/Mode.client".
TEST_F(FilesTest, FrequentlyWrittenFilesKeepTheirTwinsOutsideTheirTree) {
    const auto tree = folder / "Lightroom";
    std::filesystem::create_directories(tree / "Mode");
    const auto file = tree / "Mode" / "client";
    ASSERT_TRUE(Files::replaceFrequentlyWritten(tree, file, "v1\nenabled\n", "App"));
    ASSERT_TRUE(Files::replaceFrequentlyWritten(tree, file, "v1\ndisabled\n", "App"));
    EXPECT_EQ(Files::readRegularFile(file, 64), "v1\ndisabled\n");
    // After two writes the twin holds the text of the first, having been swapped out by the
    // second.
    EXPECT_EQ(Files::readRegularFile(folder / ".Lightroom App" / "Mode.client", 64), "v1\nenabled\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree / "Mode"), std::filesystem::directory_iterator()), 1);

    // A file kept for its rewrites goes through the same twin, each rewrite swapping it in whole.
    const Files::FrequentlyWrittenFile kept(tree, file, "App");
    EXPECT_EQ(kept.path(), file);
    EXPECT_EQ(kept.twin(), folder / ".Lightroom App" / "Mode.client");
    // At this point the file says "disabled" and the twin "enabled". This write turns the longer
    // text into the file, and the next one pushes it out to the twin, where it is found below.
    ASSERT_TRUE(kept.replace("v1\nenabled\nlonger\n"));
    ASSERT_TRUE(kept.replace("v1\nshort\n"));
    EXPECT_EQ(Files::readRegularFile(file, 64), "v1\nshort\n");
    EXPECT_EQ(Files::readRegularFile(kept.twin(), 64), "v1\nenabled\nlonger\n");
    // With the file gone there is nothing to swap with, yet the next replacement must still put
    // one at the path.
    std::filesystem::remove(file);
    ASSERT_TRUE(kept.replace("v1\nagain\n"));
    EXPECT_EQ(Files::readRegularFile(file, 64), "v1\nagain\n");

    // Where no twin can be kept the file is still written, atomically and leaving nothing behind.
    const auto other = folder / "Other";
    std::filesystem::create_directory(other);
    // A regular file already has the name of the twins' folder, so that folder cannot be made and
    // the write has to manage without a twin.
    std::ofstream(folder / ".Other App") << "a file where the twins' folder would be";
    ASSERT_TRUE(Files::replaceFrequentlyWritten(other, other / "axis", "v1\n", "App"));
    EXPECT_EQ(Files::readRegularFile(other / "axis", 64), "v1\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other), std::filesystem::directory_iterator()), 1);
    // Doing without a twin does not extend to making missing parents.
    EXPECT_FALSE(Files::replaceFrequentlyWritten(other, other / "missing" / "x", "y", "App"));
}

TEST_F(FilesTest, BoundedReadsRefuseWhatIsNotASmallRegularFile) {
    auto file = folder / "record";
    Files::writeAtomically(file, std::string(100, 'x'));
    auto link = folder / "link";
    std::filesystem::create_symlink(file, link);
    auto fifo = folder / "fifo";
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here; a read
    // that did not guard against this would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // The limit is inclusive, and a file over it is refused, not cut: 100 bytes pass a limit of
    // 100, while 99 yields no value.
    EXPECT_EQ(Files::readRegularFile(file, 100)->size(), 100u);
    EXPECT_FALSE(Files::readRegularFile(file, 99));
    Files::writeAtomically(folder / "empty", "");
    // An empty file gives an empty string, which is distinct from the missing value that stands
    // for a refusal, even with a limit of zero.
    EXPECT_EQ(Files::readRegularFile(folder / "empty", 0), "");
    // The link leads to a readable file of 100 bytes, well under the limit, so it is refused for
    // being a link.
    EXPECT_FALSE(Files::readRegularFile(link, 1000));
    EXPECT_FALSE(Files::readRegularFile(fifo, 1000));
    EXPECT_FALSE(Files::readRegularFile(folder, 1000));
    EXPECT_FALSE(Files::readRegularFile(folder / "absent", 1000));
}

TEST_F(FilesTest, UniqueSiblingsNeverReuseAnExistingName) {
    auto path = folder / "prefs.plist";
    auto first = Files::uniqueSibling(path, ".unreadable");
    EXPECT_EQ(first.filename(), "prefs.plist.unreadable");
    // Occupies the first name, so the next call has to move on; numbering starts at 2.
    std::ofstream(first) << "x";
    EXPECT_EQ(Files::uniqueSibling(path, ".unreadable").filename(), "prefs.plist.unreadable-2");
}

TEST_F(FilesTest, DirectoriesGetTheirMode) {
    auto diagnostics = folder / "a" / "Diagnostics";
    // Neither "a" nor the folder below it exists yet, so the missing parent has to be made as
    // well.
    ASSERT_TRUE(Files::createDirectory(diagnostics, 0700));
    EXPECT_EQ(Files::permissions(diagnostics), 0700u);
}

TEST_F(FilesTest, FoldersAreMadeWithoutFollowingTheirOwnLinkAndOnlyNewOnesGetAMode) {
    auto outside = folder / "outside";
    ASSERT_TRUE(Files::createDirectory(outside, 0755));
    ASSERT_TRUE(Files::createDirectory(folder / "Logs"));

    auto linked = folder / "Logs" / "Kestrune";
    std::filesystem::create_symlink(outside, linked);
    // The link leads to a real folder, but the last part of the path may not be a link. The mode
    // of 0755 checked next shows that 0700 was not applied through it.
    EXPECT_FALSE(Files::createDirectory(linked, 0700));
    EXPECT_EQ(Files::permissions(outside), 0755u);

    auto dangling = folder / "Logs" / "Dangling";
    std::filesystem::create_symlink(folder / "absent", dangling);
    EXPECT_FALSE(Files::createDirectory(dangling, 0700));
    EXPECT_FALSE(std::filesystem::exists(folder / "absent"));

    auto existing = folder / "existing";
    // 0751 differs from both 0700 and 0755, so a mode changed by the second call could not go
    // unnoticed.
    ASSERT_TRUE(Files::createDirectory(existing, 0751));
    EXPECT_TRUE(Files::createDirectory(existing, 0700));
    EXPECT_EQ(Files::permissions(existing), 0751u) << "a folder that was there keeps its mode";

    // Folders above ours may be links: what is made below them gets its mode.
    std::filesystem::create_symlink(outside, folder / "above");
    EXPECT_TRUE(Files::createDirectory(folder / "above" / "made", 0700));
    EXPECT_EQ(Files::permissions(outside / "made"), 0700u);

    Files::writeAtomically(folder / "file", "x");
    EXPECT_FALSE(Files::createDirectory(folder / "file" / "sub"));
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

TEST_F(FilesTest, ATreeIdentityChangesWithAnyChangeBelowItAndIsWithheldWhileAChangeIsRecent) {
    const auto tree = folder / "plugin";
    const auto outside = folder / "outside";
    // Rebuilds the tree and the link's target from nothing, since the cases delete, rename and
    // rewrite files and must not see each other's changes.
    auto make = [&] {
        std::filesystem::remove_all(tree);
        std::filesystem::remove_all(outside);
        std::filesystem::create_directories(tree / "module");
        std::filesystem::create_directories(outside);
        std::ofstream(tree / "Info.lua") << "info";
        std::ofstream(tree / "module" / "Init.lua") << "init";
        std::ofstream(outside / "target") << "target";
        std::filesystem::create_symlink(outside / "target", tree / "link");
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        bool changes;
    };
    // The atomic replacement writes the same four bytes again, so neither text nor size can reveal
    // it; the identity has to take in something else about the file. The last case changes a file
    // outside the tree, reachable only through the link, and must leave the identity alone.
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a deep file rewritten in place, longer", [&] { std::ofstream(tree / "module" / "Init.lua") << "init, longer"; }, true},
        {"a deep file replaced atomically", [&] { Files::writeAtomically(tree / "module" / "Init.lua", "init"); }, true},
        {"a file added", [&] { std::ofstream(tree / "module" / "New.lua") << ""; }, true},
        {"a file removed", [&] { std::filesystem::remove(tree / "Info.lua"); }, true},
        {"a file renamed", [&] { std::filesystem::rename(tree / "Info.lua", tree / "Info2.lua"); }, true},
        {"a date set back", [&] { Files::setModificationDate(tree / "Info.lua", 1000); }, true},
        {"the link's target changed (links are not followed)", [&] { std::ofstream(outside / "target") << "changed!"; }, false},
    };
    for (const auto& c : cases) {
        make();
        // A settle time of zero: every change counts as settled.
        const auto before = FileTreeIdentity::of({tree, folder / "missing"}, 0);
        ASSERT_TRUE(before) << c.name;
        c.change();
        const auto after = FileTreeIdentity::of({tree, folder / "missing"}, 0);
        ASSERT_TRUE(after) << c.name;
        // Compares the values inside the two optionals, which is why both are asserted to be
        // present first.
        EXPECT_EQ(*before != *after, c.changes) << c.name;
    }
    // A missing path has an identity of its own, and one appearing changes it.
    const auto without = FileTreeIdentity::of({folder / "missing"}, 0);
    // Opening the stream is enough to create the file; the empty text adds nothing to it.
    std::ofstream(folder / "missing") << "";
    EXPECT_NE(without, FileTreeIdentity::of({folder / "missing"}, 0));
    // Just made: within an hour's settle time nothing can be told.
    EXPECT_EQ(FileTreeIdentity::of({tree}, 3600), std::nullopt);
}

TEST_F(FilesTest, ModificationDatesCanBeReadAndSetWithoutFollowingLinks) {
    auto file = folder / "request";
    ASSERT_TRUE(Files::writeAtomically(file, "x"));
    // A quarter of a second is exact in binary, so the date can come back equal and shows that
    // fractions of a second are kept.
    ASSERT_TRUE(Files::setModificationDate(file, 1700000000.25));
    EXPECT_DOUBLE_EQ(*Files::modificationDate(file), 1700000000.25);

    auto link = folder / "link";
    std::filesystem::create_symlink(file, link);
    // The link and its target get dates far apart, so a call that followed the link would show in
    // either of the next two checks.
    ASSERT_TRUE(Files::setModificationDate(link, 1600000000.0));
    EXPECT_DOUBLE_EQ(*Files::modificationDate(link), 1600000000.0);
    EXPECT_DOUBLE_EQ(*Files::modificationDate(file), 1700000000.25) << "the link's target keeps its date";

    EXPECT_FALSE(Files::modificationDate(folder / "missing"));
    EXPECT_FALSE(Files::setModificationDate(folder / "missing", 1.0));
    // NaN is no point in time and must be refused before it is converted to one.
    EXPECT_FALSE(Files::setModificationDate(file, std::numeric_limits<double>::quiet_NaN()));
}

class TraceFileTest : public FilesTest {};

// The limit is compared with the size before the append, not after it. With a limit of 20, a file
// of 21 bytes is dropped and restarted, while one of 20 still takes the new text and grows to 21.
// A trace can thus exceed its limit by the last text appended.
TEST_F(TraceFileTest, TracesAreOwnerOnlyAndStartAfreshUnreadOnceTooLarge) {
    auto trace = folder / "Kestrune-trace.txt";
    ASSERT_TRUE(Files::appendToTrace(trace, "one\n", 20));
    ASSERT_TRUE(Files::appendToTrace(trace, "two\n", 20));
    EXPECT_EQ(Files::readRegularFile(trace, 100), "one\ntwo\n");
    EXPECT_EQ(Files::permissions(trace), 0600u);
    // A file already over the limit is not read: the trace starts again with the new text.
    Files::writeAtomically(trace, std::string(21, 'x'), 0600);
    ASSERT_TRUE(Files::appendToTrace(trace, "three\n", 20));
    EXPECT_EQ(Files::readRegularFile(trace, 100), "three\n");
    // At the limit it is kept.
    Files::writeAtomically(trace, std::string(20, 'y'), 0600);
    ASSERT_TRUE(Files::appendToTrace(trace, "!", 20));
    EXPECT_EQ(Files::readRegularFile(trace, 100), std::string(20, 'y') + "!");
}

TEST_F(TraceFileTest, AnythingButOurOwnRegularFileIsLeftAlone) {
    auto target = folder / "elsewhere";
    Files::writeAtomically(target, "precious", 0644);

    auto link = folder / "link-trace";
    std::filesystem::create_symlink(target, link);
    EXPECT_FALSE(Files::appendToTrace(link, "line\n", 1000));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Files::readRegularFile(target, 100), "precious");

    auto dangling = folder / "dangling-trace";
    std::filesystem::create_symlink(folder / "would-be-created", dangling);
    // Opening with creation allowed would follow a dangling link and make its target, so the
    // absence of that target is checked too.
    EXPECT_FALSE(Files::appendToTrace(dangling, "line\n", 1000));
    EXPECT_FALSE(std::filesystem::exists(folder / "would-be-created"));

    auto directory = folder / "dir-trace";
    std::filesystem::create_directory(directory);
    EXPECT_FALSE(Files::appendToTrace(directory, "line\n", 1000));

    auto fifo = folder / "fifo-trace";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // As with reading, opening a FIFO for writing normally waits for the other end, so a missing
    // guard would show as a hang.
    EXPECT_FALSE(Files::appendToTrace(fifo, "line\n", 1000));

    // Another user's file (only a privileged test run can make one).
    auto foreign = folder / "foreign-trace";
    Files::writeAtomically(foreign, "theirs", 0644);
    // Giving a file away needs privilege, so an ordinary run skips these checks. Root could write
    // to the file whatever its mode, which means the refusal has to come from looking at the
    // owner.
    if (::geteuid() == 0 && ::chown(foreign.c_str(), 12345, 12345) == 0) {
        EXPECT_FALSE(Files::appendToTrace(foreign, "line\n", 1000));
        EXPECT_EQ(Files::readRegularFile(foreign, 100), "theirs");
    }
    EXPECT_FALSE(Files::appendToTrace(folder / "missing-folder" / "trace", "line\n", 1000));
}

}  // namespace
}  // namespace kestrune
