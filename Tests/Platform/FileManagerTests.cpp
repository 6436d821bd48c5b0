#include "Platform/FileManager.hpp"
#include "Platform/Files.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestrune {
namespace {

class FileManagerTest : public ::testing::Test {
protected:
    testing::TemporaryFolder temporary{"kestrune-fm"};
    const std::filesystem::path& folder = temporary.path();
    FileManager& files = FileManager::standard();
};

TEST_F(FileManagerTest, LinksAreHandledAsTheLinksThemselves) {
    auto outside = folder / "outside";
    std::filesystem::create_directories(outside / "inner");
    Files::writeAtomically(outside / "inner" / "keep.txt", "keep");
    auto link = folder / "link";
    std::filesystem::create_directory_symlink(outside, link);

    EXPECT_TRUE(files.exists(link));
    EXPECT_FALSE(files.isDirectory(link));
    EXPECT_FALSE(files.contents(link).has_value());
    ASSERT_TRUE(files.remove(link));
    EXPECT_FALSE(files.exists(link));
    EXPECT_TRUE(std::filesystem::exists(outside / "inner" / "keep.txt"));

    // A folder holding a link to elsewhere is deleted without touching what the link names.
    auto holder = folder / "holder";
    std::filesystem::create_directory(holder);
    std::filesystem::create_directory_symlink(outside, holder / "to-outside");
    ASSERT_TRUE(files.remove(holder));
    EXPECT_TRUE(std::filesystem::exists(outside / "inner" / "keep.txt"));
}

TEST_F(FileManagerTest, MovesNeverReplaceAndListingsNeedARealFolder) {
    Files::writeAtomically(folder / "a", "a");
    Files::writeAtomically(folder / "b", "b");
    EXPECT_FALSE(files.move(folder / "a", folder / "b"));
    EXPECT_EQ(Files::readRegularFile(folder / "b", 10), "b");
    EXPECT_TRUE(files.move(folder / "a", folder / "c"));
    auto items = files.contents(folder);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), 2u);
    EXPECT_TRUE(files.modificationDate(folder / "c").has_value());
    EXPECT_FALSE(files.modificationDate(folder / "absent").has_value());
    EXPECT_FALSE(files.contents(folder / "c").has_value());
}

}  // namespace
}  // namespace kestrune
