#include "Platform/FileSnapshotCache.hpp"
#include "Platform/Files.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrune {
namespace {

class FileSnapshotCacheTest : public ::testing::Test {
protected:
    std::string read(const std::filesystem::path& path, std::uintmax_t maximum = 1024) {
        auto bytes = cache.read(path.string(), maximum);
        return bytes ? *bytes : "<none>";
    }
    // Rewrites the file in place (same inode), giving it a fixed modification time.
    static void rewriteInPlace(const std::filesystem::path& path, const std::string& text) {
        {
            std::ofstream out(path, std::ios::trunc);
            out << text;
        }
        timespec times[2] = {{1'800'000'000, 0}, {1'800'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    testing::TemporaryFolder temporary{"kestrune-snapshots"};
    const std::filesystem::path& folder = temporary.path();
    FileSnapshotCache cache;
};

TEST_F(FileSnapshotCacheTest, AnUnchangedFileIsReadOnceAndEveryKindOfChangeIsSeen) {
    const auto path = folder / "state";
    rewriteInPlace(path, "first");
    EXPECT_EQ(read(path), "first");
    EXPECT_EQ(read(path), "first");
    EXPECT_EQ(cache.diskReads(), 1);

    // Same inode, same size, same modification time: the status-change time still moves.
    rewriteInPlace(path, "again");
    EXPECT_EQ(read(path), "again");
    // Replaced by a rename.
    ASSERT_TRUE(Files::writeAtomically(path, "renamed", 0644, Files::WriteDurability::unsynced));
    EXPECT_EQ(read(path), "renamed");
    // Removed, then made again.
    std::filesystem::remove(path);
    EXPECT_EQ(read(path), "<none>");
    rewriteInPlace(path, "back");
    EXPECT_EQ(read(path), "back");
    EXPECT_EQ(cache.diskReads(), 4);
}

TEST_F(FileSnapshotCacheTest, OnlySmallRegularFilesAreGivenAndNeverThroughALink) {
    const auto path = folder / "record";
    rewriteInPlace(path, std::string(100, 'x'));
    std::filesystem::create_symlink(path, folder / "link");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);

    EXPECT_EQ(read(path, 100).size(), 100u);
    EXPECT_EQ(read(path, 99), "<none>") << "a cached file larger than this caller's limit";
    EXPECT_EQ(read(path, 100).size(), 100u);
    EXPECT_EQ(read(folder / "link"), "<none>");
    EXPECT_EQ(read(folder / "fifo"), "<none>") << "and without waiting for a writer";
    EXPECT_EQ(read(folder), "<none>");
    EXPECT_EQ(read(folder / "absent"), "<none>");
}

TEST_F(FileSnapshotCacheTest, AFullCacheStartsAgainWithoutGivingWrongBytes) {
    FileSnapshotCache small(2);
    const std::vector<std::string> names = {"a", "b", "c"};
    for (const auto& name : names) rewriteInPlace(folder / name, "text of " + name);
    for (int round = 0; round < 2; ++round) {
        for (const auto& name : names) EXPECT_EQ(*small.read((folder / name).string(), 64), "text of " + name);
    }
    // Three files never fit in two places: each one that finds the cache full empties it, so every
    // read of the second round goes to the disk again, and none gives another file's bytes.
    EXPECT_EQ(small.diskReads(), 6);
    small.removeAll();
    EXPECT_EQ(*small.read((folder / "a").string(), 64), "text of a");
    EXPECT_EQ(small.diskReads(), 7);
}

TEST_F(FileSnapshotCacheTest, AWatchedFolderSparesTheStatusQueriesAndStillShowsEveryChangeAtOnce) {
    const auto path = folder / "status";
    rewriteInPlace(path, "first");
    EXPECT_EQ(read(path), "first");
    EXPECT_EQ(read(path), "first");  // the folder is watched since the first read
    const auto queries = cache.statusQueries();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(read(path), "first");
    EXPECT_EQ(cache.statusQueries(), queries) << "an unchanged file of a watched folder is not asked again";

    struct Change {
        const char* what;
        std::function<void()> make;
        const char* expected;
    };
    const std::vector<Change> changes = {
        {"rewritten in place, same size and time", [&] { rewriteInPlace(path, "again"); }, "again"},
        {"replaced by a rename",
         [&] { ASSERT_TRUE(Files::writeAtomically(path, "renamed", 0644, Files::WriteDurability::unsynced)); }, "renamed"},
        {"removed", [&] { std::filesystem::remove(path); }, "<none>"},
        {"made again", [&] { rewriteInPlace(path, "back"); }, "back"},
    };
    for (const auto& change : changes) {
        change.make();
        EXPECT_EQ(read(path), change.expected) << change.what;
        EXPECT_EQ(read(path), change.expected) << change.what;
        EXPECT_EQ(read(path), change.expected) << change.what;
    }
    // A neighbour's changes leave the file's bytes to the cache.
    rewriteInPlace(path, "settled");
    EXPECT_EQ(read(path), "settled");
    EXPECT_EQ(read(path), "settled");
    const auto reads = cache.diskReads();
    for (int i = 0; i < 5; ++i) {
        rewriteInPlace(folder / "neighbour", "n" + std::to_string(i));
        EXPECT_EQ(read(path), "settled");
    }
    EXPECT_EQ(cache.diskReads(), reads);
}

// A change the folder's notifications never tell of, the file rewritten through a hard link in
// another folder, shows once the file of the watched folder has been trusted for a second.
TEST_F(FileSnapshotCacheTest, AChangeNoWatchReportsShowsWithinASecond) {
    FileSnapshotCache::SteadyClock::time_point now{};
    FileSnapshotCache timed(256, FileSnapshotCache::StatusQueries::unlessWatched, [&] { return now; });
    auto text = [&](const std::filesystem::path& path) {
        auto bytes = timed.read(path.string(), 1024);
        return bytes ? *bytes : "<none>";
    };
    std::filesystem::create_directories(folder / "mode");
    std::filesystem::create_directories(folder / "elsewhere");
    const auto path = folder / "mode" / "status";
    rewriteInPlace(path, "first");
    std::filesystem::create_hard_link(path, folder / "elsewhere" / "link");
    EXPECT_EQ(text(path), "first");
    EXPECT_EQ(text(path), "first");  // the folder is watched since the first read
    {
        std::ofstream out(folder / "elsewhere" / "link", std::ios::trunc);
        out << "written through the link";
    }
    now += std::chrono::milliseconds(900);
    EXPECT_EQ(text(path), "first") << "trusted within the second";
    now += std::chrono::milliseconds(200);
    EXPECT_EQ(text(path), "written through the link");
}

TEST_F(FileSnapshotCacheTest, AMissingFileOfAWatchedFolderIsNotAskedAgainUntilItIsMade) {
    rewriteInPlace(folder / "neighbour", "n");
    EXPECT_EQ(read(folder / "neighbour"), "n");  // the folder is watched from here on
    const auto path = folder / "later";
    EXPECT_EQ(read(path), "<none>");
    const auto queries = cache.statusQueries();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(read(path), "<none>");
    EXPECT_EQ(cache.statusQueries(), queries) << "a missing file of a watched folder was asked for again";
    ASSERT_TRUE(Files::writeAtomically(path, "made", 0644, Files::WriteDurability::unsynced));
    EXPECT_EQ(read(path), "made") << "made by a rename";
    std::filesystem::remove(path);
    EXPECT_EQ(read(path), "<none>");
    EXPECT_EQ(read(path), "<none>");
    rewriteInPlace(path, "again");
    EXPECT_EQ(read(path), "again") << "made in place";
}

TEST_F(FileSnapshotCacheTest, AFolderRemovedRenamedOrReachedTwoWaysGivesTheFilesThatAreThereNow) {
    const auto inner = folder / "mode";
    const auto path = inner / "generation";
    std::filesystem::create_directory(inner);
    rewriteInPlace(path, "one");
    EXPECT_EQ(read(path), "one");
    EXPECT_EQ(read(path), "one");

    // The watched folder goes with all it holds and comes back.
    std::filesystem::remove_all(inner);
    std::filesystem::create_directory(inner);
    rewriteInPlace(path, "two");
    EXPECT_EQ(read(path), "two");
    EXPECT_EQ(read(path), "two");

    // The watched folder moves away and another takes its place.
    std::filesystem::rename(inner, folder / "moved");
    std::filesystem::create_directory(inner);
    rewriteInPlace(path, "six");
    EXPECT_EQ(read(path), "six");
    EXPECT_EQ(read(path), "six");
    rewriteInPlace(path, "sixes");
    EXPECT_EQ(read(path), "sixes") << "the new folder is watched in its turn";
    rewriteInPlace(path, "six");
    EXPECT_EQ(read(path), "six");
    EXPECT_EQ(read(folder / "moved" / "generation"), "two");

    // A folder above it moves away and another path takes its place.
    std::filesystem::rename(folder, folder.string() + ".old");
    std::filesystem::create_directories(inner);
    rewriteInPlace(path, "ten");
    EXPECT_EQ(read(path), "ten");
    std::filesystem::remove_all(folder);
    std::filesystem::rename(folder.string() + ".old", folder);
    EXPECT_EQ(read(path), "six");

    // A file of a folder above a watched one.
    const auto outer = folder / "outer";
    rewriteInPlace(outer, "out");
    EXPECT_EQ(read(outer), "out");
    EXPECT_EQ(read(outer), "out");
    rewriteInPlace(outer, "new");
    EXPECT_EQ(read(outer), "new");

    // The same folder through a link: a change made under either name is seen under both.
    std::filesystem::create_directory_symlink(inner, folder / "alias");
    const auto alias = folder / "alias" / "generation";
    EXPECT_EQ(read(alias), "six");
    EXPECT_EQ(read(alias), "six");
    rewriteInPlace(path, "new");
    EXPECT_EQ(read(alias), "new");
    EXPECT_EQ(read(path), "new");
    rewriteInPlace(alias, "old");
    EXPECT_EQ(read(path), "old");
    EXPECT_EQ(read(alias), "old");
}

TEST_F(FileSnapshotCacheTest, ReadersOnOtherThreadsNeverKeepAVersionOlderThanTheLastWrite) {
    const auto path = folder / "record";
    rewriteInPlace(path, "0");
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> writing{true};
        std::vector<std::thread> readers;
        for (int i = 0; i < 3; ++i) {
            readers.emplace_back([&] {
                while (writing) cache.read(path.string(), 64);
            });
        }
        std::string last;
        for (int version = 1; version <= 50; ++version) {
            last = std::to_string(round) + "." + std::to_string(version);
            ASSERT_TRUE(Files::writeAtomically(path, last, 0644, Files::WriteDurability::unsynced));
        }
        writing = false;
        for (auto& reader : readers) reader.join();
        EXPECT_EQ(read(path), last);
        EXPECT_EQ(read(path), last);
    }
}

}  // namespace
}  // namespace kestrune
