/*
 * Runs HomeFolderCheck::problem on a table of home folders, good and bad, and compares its whole
 * message with the expected one. Each case first arranges its folder, then the check runs while a
 * WithoutFileAccessOverride is in scope, because root passes over permission bits on Linux and the
 * refusals would not occur. The home made by the first case is looked at again after the loop, so
 * that case has to stay in the table.
 */
#include "LiveSession/HomeFolderCheck.hpp"

#include "LiveSession/LivePlatform.hpp"
#include "Platform/Files.hpp"
#include "Support/FileAccess.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

class HomeFolderCheckTest : public ::testing::Test {
protected:
    testing::TemporaryFolder temporary{"kestrune-home"};
    // Declared after `temporary` because members are initialised in order: the other way round,
    // path() would be called on an object not yet constructed.
    const fs::path& root = temporary.path();
};

TEST_F(HomeFolderCheckTest, SaysWhatIsWrongWithAHomeFolder) {
    struct Case {
        const char* name;
        // Called in the loop just before the check; returns the home to pass to it.
        std::function<fs::path()> arrange;
        std::string problem;  // with "@" for the home folder; empty: none
    };
    const Case cases[] = {
        {"a missing home is made", [&] { return root / "new" / "home"; }, ""},
        {"a file", [&] {
             Files::writeAtomically(root / "file", "x");
             return root / "file";
         }, "the home folder @ is not a folder"},
        {"a home that cannot be written", [&] {
             // Mode 0500 lets the owner list and enter the folder but add nothing, so Library
             // cannot be made in it.
             Files::createDirectory(root / "locked", 0500);
             return root / "locked";
         }, "cannot make the folder @/Library/Preferences: Permission denied"},
        {"preferences that cannot be written", [&] {
             // Here Preferences exists already, so the failure is in writing, not in making the
             // folder.
             Files::createDirectory(root / "prefs" / "Library" / "Preferences", 0500);
             return root / "prefs";
         }, "cannot write in the folder @/Library/Preferences: Permission denied"},
        {"a home that cannot be read", [&] {
             Files::createDirectory(root / "hidden" / "Library" / "Preferences", 0700);
             // Write and enter without read: paths below the home still resolve, but the home
             // itself cannot be listed.
             fs::permissions(root / "hidden", fs::perms::owner_write | fs::perms::owner_exec);
             return root / "hidden";
         }, "cannot read the home folder @: Permission denied"},
        {"preferences that are a link", [&] {
             Files::createDirectory(root / "linked" / "Library");
             Files::createDirectory(root / "elsewhere");
             // The link leads to a real folder and is refused all the same.
             fs::create_symlink(root / "elsewhere", root / "linked" / "Library" / "Preferences");
             return root / "linked";
         }, "cannot make the folder @/Library/Preferences: it is not a folder"},
        {"a place no one may write", [] { return fs::path("/proc/self/kestrune-home"); },
         "cannot make the folder @/Library/Preferences: No such file or directory"},
        {"a file where the session's folder goes", [&] {
             Files::createDirectory(root / "blocked");
             Files::writeAtomically(LivePlatform::sessionFolder(root / "blocked"), "x");
             return root / "blocked";
         }, "cannot make the folder " + LivePlatform::sessionFolder("@").string() + ": it is not a folder"},
        {"a session's folder that cannot be written", [&] {
             // Preferences is made usable first, leaving the session's folder as the one obstacle.
             Files::createDirectory(root / "stuck" / "Library" / "Preferences", 0700);
             Files::createDirectory(LivePlatform::sessionFolder(root / "stuck"), 0500);
             return root / "stuck";
         }, "cannot write in the folder " + LivePlatform::sessionFolder("@").string() + ": Permission denied"},
    };
    for (const auto& c : cases) {
        const fs::path home = c.arrange();
        // Stands after arrange() and ends with each round, so the next case is arranged without
        // it.
        testing::WithoutFileAccessOverride asAUser;
        std::string expected = c.problem;
        // Replaces the first "@" only, so a message can name the home once.
        if (auto at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, home.string());
        EXPECT_EQ(HomeFolderCheck::problem(home).value_or(""), expected) << c.name;
    }
    const auto made = root / "new" / "home";
    for (const auto& folder : {HomeFolders{made}.preferences(), LivePlatform::sessionFolder(made)}) {
        // Has to stop the test here, since a directory_iterator on a missing folder throws.
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 0)
            << folder << ": the write check leaves nothing behind";
    }
}

}  // namespace
}  // namespace kestrune
