#include "Platform/FolderChanges.hpp"

#include "Platform/Files.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;

class FolderChangesTest : public ::testing::Test {
protected:
    FolderChangesTest() {
        fs::create_directories(folder);
        Files::writeAtomically(folder / "record", "one");
    }
    testing::TemporaryFolder temporary{"kestrune-changes"};
    const fs::path& root = temporary.path();
    const fs::path folder = root / "Adobe" / "Lightroom";
};

// Each change of an entry is named; a quiet folder reports nothing; a change on the path to the
// folder (or of the folder itself) reports everything, and the next answer after that is
// everything again once the watch is set up at the path as it is then.
TEST_F(FolderChangesTest, NamesChangedEntriesAndTreatsPathChangesAsEverything) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& root, const fs::path& folder)> change;
        bool everything;
        const char* entry;  // named when not everything
    };
    const std::vector<Case> cases = {
        {"replaced by a rename", [](auto&, auto& f) { Files::writeAtomically(f / "record", "two"); }, false, "record"},
        {"written in place", [](auto&, auto& f) { std::ofstream(f / "record", std::ios::app) << "more"; }, false,
         "record"},
        {"removed", [](auto&, auto& f) { fs::remove(f / "record"); }, false, "record"},
        {"created", [](auto&, auto& f) { std::ofstream(f / "record") << "again"; }, false, "record"},
        {"made unreadable", [](auto&, auto& f) { ::chmod((f / "record").c_str(), 0); }, false, "record"},
        {"a parent renamed away and back",
         [](auto& r, auto&) {
             fs::rename(r / "Adobe", r / "Elsewhere");
             fs::rename(r / "Elsewhere", r / "Adobe");
         },
         true, nullptr},
        {"the folder replaced",
         [](auto&, auto& f) {
             fs::remove_all(f);
             fs::create_directories(f);
         },
         true, nullptr},
    };
    for (const auto& c : cases) {
        FolderChanges changes(folder);
        EXPECT_TRUE(changes.take().everything) << "the first answer: " << c.name;
        ASSERT_TRUE(changes.watching()) << c.name;
        const auto quiet = changes.take();
        EXPECT_FALSE(quiet.everything) << c.name;
        EXPECT_TRUE(quiet.entries.empty()) << c.name;

        c.change(root, folder);
        const auto report = changes.take();
        EXPECT_EQ(report.everything, c.everything) << c.name;
        if (c.entry) {
            EXPECT_THAT(report.entries, Contains(std::string(c.entry))) << c.name;
        }
        if (c.everything) {
            EXPECT_TRUE(changes.take().everything) << "watched afresh: " << c.name;
        }
        EXPECT_FALSE(changes.take().everything) << "quiet again: " << c.name;
        ::chmod((folder / "record").c_str(), 0600);
    }
}

TEST_F(FolderChangesTest, OtherEntriesOnThePathAreNotChanges) {
    FolderChanges changes(folder);
    ASSERT_TRUE(changes.take().everything);
    std::ofstream(root / "Adobe" / "Photoshop") << "x";
    std::ofstream(root / "unrelated") << "y";
    const auto report = changes.take();
    EXPECT_FALSE(report.everything);
    EXPECT_TRUE(report.entries.empty());
}

TEST_F(FolderChangesTest, AMissingFolderIsEverythingUntilItExists) {
    FolderChanges changes(root / "not-yet");
    for (int turn = 0; turn < 2; ++turn) {
        EXPECT_TRUE(changes.take().everything);
        EXPECT_FALSE(changes.watching());
    }
    fs::create_directories(root / "not-yet");
    EXPECT_TRUE(changes.take().everything);
    EXPECT_TRUE(changes.watching());
    EXPECT_FALSE(changes.take().everything);
}

// The path's watches follow its text: a spelling of the folder whose text does not lead through its
// real parents (a rename of "Adobe" would go unseen behind "/./" or "..") is never watched, and
// every answer for it is everything.
TEST_F(FolderChangesTest, AFolderNamedByAPathThatIsNotPlainIsNeverWatched) {
    const std::string plain = folder.string();
    const std::string adobe = (root / "Adobe").string();
    for (const std::string& spelling :
         {plain + "/", adobe + "//Lightroom", adobe + "/./Lightroom", adobe + "/../Adobe/Lightroom", plain + "/.",
          adobe + "/Lightroom/../Lightroom", fs::relative(folder).string()}) {
        FolderChanges changes(spelling);
        for (int turn = 0; turn < 2; ++turn) {
            EXPECT_TRUE(changes.take().everything) << spelling;
            EXPECT_FALSE(changes.watching()) << spelling;
        }
    }
    FolderChanges changes(plain);
    changes.take();
    EXPECT_TRUE(changes.watching());
}

}  // namespace
}  // namespace kestrune
