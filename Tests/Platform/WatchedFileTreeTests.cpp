#include "Platform/FileTreeIdentity.hpp"
#include "Platform/Files.hpp"
#include "Platform/WatchedFileTree.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace kestrune {
namespace {

class WatchedFileTreeTest : public ::testing::Test {
protected:
    testing::TemporaryFolder temporary{"kestrune-watched-tree"};
    const std::filesystem::path folder = temporary.path();
    // A plug-in's tree, and one that is not there yet, in a folder that is not there either.
    const std::filesystem::path tree = folder / "above" / "plugin";
    const std::filesystem::path later = folder / "missing" / "legacy";

    void make() {
        std::filesystem::remove_all(folder / "above");
        std::filesystem::remove_all(folder / "elsewhere");
        std::filesystem::remove_all(folder / "missing");
        std::filesystem::create_directories(tree / "module");
        std::ofstream(tree / "Info.lua") << "info";
        std::ofstream(tree / "module" / "Init.lua") << "init";
    }
};

TEST_F(WatchedFileTreeTest, AnUnchangedTreeIsWalkedOnceAndAnyChangeIsSeenAtTheNextAsk) {
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a deep file rewritten in place", [&] { std::ofstream(tree / "module" / "Init.lua") << "init, longer"; }},
        {"a deep file replaced atomically", [&] { Files::writeAtomically(tree / "module" / "Init.lua", "other"); }},
        {"a file added below", [&] { std::ofstream(tree / "module" / "New.lua") << ""; }},
        {"the tree removed", [&] { std::filesystem::remove_all(tree); }},
        {"a folder on the path renamed", [&] { std::filesystem::rename(folder / "above", folder / "elsewhere"); }},
        {"a missing tree made with the folder holding it", [&] {
             std::filesystem::create_directories(later);
             std::ofstream(later / "Info.lua") << "";
         }},
    };
    for (const auto& c : cases) {
        make();
        // Trusted for an hour: only a reported change makes it walk again. A settle time of zero:
        // every change counts as settled.
        WatchedFileTree watched({tree, later}, 3600);
        const auto before = watched.identity(0);
        ASSERT_TRUE(before) << c.name;
        EXPECT_EQ(watched.identity(0), before) << c.name;
        EXPECT_EQ(watched.walks(), 1) << c.name;
        c.change();
        const auto after = watched.identity(0);
        EXPECT_EQ(watched.walks(), 2) << c.name;
        EXPECT_NE(after, before) << c.name;
        EXPECT_EQ(after, FileTreeIdentity::of({tree, later}, 0)) << c.name;
        EXPECT_EQ(watched.identity(0), after) << c.name;
        EXPECT_EQ(watched.walks(), 2) << c.name << ": unchanged again";
    }
}

TEST_F(WatchedFileTreeTest, AFolderMadeAfterTheFirstWalkIsWatchedToo) {
    make();
    WatchedFileTree watched({tree}, 3600);
    watched.identity(0);
    std::filesystem::create_directories(tree / "module" / "deeper");
    const auto withFolder = watched.identity(0);
    std::ofstream(tree / "module" / "deeper" / "File.lua") << "x";
    EXPECT_NE(watched.identity(0), withFolder);
    EXPECT_EQ(watched.walks(), 3);
}

TEST_F(WatchedFileTreeTest, AnIdentityPastItsTrustIsTakenAgainAndOneWithheldIsNeverKept) {
    make();
    WatchedFileTree untrusted({tree}, 0);
    untrusted.identity(0);
    untrusted.identity(0);
    EXPECT_EQ(untrusted.walks(), 2);
    // Just made: within an hour's settle time nothing can be told, so every ask walks.
    WatchedFileTree recent({tree}, 3600);
    EXPECT_EQ(recent.identity(3600), std::nullopt);
    EXPECT_EQ(recent.identity(3600), std::nullopt);
    EXPECT_EQ(recent.walks(), 2);
}

// A change no watch reports (written through a hard link from outside the trees) is found by the
// walk that the last identity's age calls for, and the trees are watched again from there.
TEST_F(WatchedFileTreeTest, AWalkForItsAgeFindsAChangeTheWatchesMissed) {
    make();
    std::filesystem::create_directories(folder / "outside");
    const auto link = folder / "outside" / "Init.lua";
    std::filesystem::remove(link);
    std::filesystem::create_hard_link(tree / "module" / "Init.lua", link);
    WatchedFileTree watched({tree}, 0);
    const auto before = watched.identity(0);
    ASSERT_TRUE(before);
    EXPECT_EQ(watched.identity(0), before) << "unchanged: the walk for its age finds the same trees";
    std::ofstream(link, std::ios::app) << ", written elsewhere";
    const auto after = watched.identity(0);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, FileTreeIdentity::of({tree}, 0));
    EXPECT_EQ(watched.identity(0), after);
    std::ofstream(tree / "module" / "New.lua") << "";
    EXPECT_EQ(watched.identity(0), FileTreeIdentity::of({tree}, 0)) << "still watched after the walk";
}

}  // namespace
}  // namespace kestrune
