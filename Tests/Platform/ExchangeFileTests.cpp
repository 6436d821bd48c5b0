#include "Platform/Files.hpp"
#include "Support/PlatformTest.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace kestrune {
namespace {

class ExchangeFileTest : public testing::PlatformTest {
protected:
    std::filesystem::path folder() {
        auto path = sim().root() / "exchange";
        std::filesystem::create_directories(path);
        return path;
    }
};

TEST_F(ExchangeFileTest, UnsyncedWritesReplaceWholeFilesAndNothingElse) {
    const auto file = folder() / "request";
    ASSERT_TRUE(Files::writeAtomically(file, "first\n", 0644, Files::WriteDurability::unsynced));
    const auto before = Files::status(file);
    ASSERT_TRUE(before);
    ASSERT_TRUE(Files::writeAtomically(file, "second\n", 0644, Files::WriteDurability::unsynced));
    EXPECT_EQ(Files::readRegularFile(file, 100), "second\n");
    EXPECT_NE(Files::status(file)->inode, before->inode) << "a new file, not the old one rewritten";
    EXPECT_EQ(Files::permissions(file), 0644);
    int leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) leftovers += entry.path() != file ? 1 : 0;
    EXPECT_EQ(leftovers, 0);
    // A folder where the file should be is not replaced.
    const auto occupied = folder() / "request-tint";
    std::filesystem::create_directories(occupied / "inside");
    EXPECT_FALSE(Files::writeAtomically(occupied, "tint\n", 0644, Files::WriteDurability::unsynced));
    EXPECT_TRUE(std::filesystem::is_directory(occupied / "inside"));
}

TEST_F(ExchangeFileTest, StatusDoesNotFollowLinks) {
    const auto file = folder() / "status-a";
    ASSERT_TRUE(Files::writeAtomically(file, "12345"));
    auto status = Files::status(file);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->regular);
    EXPECT_EQ(status->size, 5);
    std::filesystem::create_symlink(file, folder() / "link");
    EXPECT_FALSE(Files::status(folder() / "link")->regular);
    EXPECT_FALSE(Files::status(folder() / "missing"));
    EXPECT_FALSE(Files::status(folder())->regular);
}

}  // namespace
}  // namespace kestrune
