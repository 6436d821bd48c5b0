#include "Platform/FileSnapshotCache.hpp"
#include "Platform/Files.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
}  // namespace kestrune
