/*
 * Checks how an app path and the user's home folder become an install location, and how that
 * location, the paths of other running copies and the Input Monitoring state become a list of
 * notices. The list keeps a fixed order: location, other copy, Input Monitoring. A notice may
 * carry an argument, which goes into its detail text when that text is asked for.
 */
#include "Kestrune/Setup/FirstRunNotice.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(AppInstallLocationTest, TheFirstMatchingRuleWins) {
    const std::string home = "/Users/ana";
    // Rows that fit two rules pin the order of the rules: /Volumes/X/AppTranslocation/ also lies
    // under /Volumes, yet has to come out as translocated, so that rule must win over the disk
    // image one. The last two rows pin whole folder names: /Users/anaB begins with /Users/ana, and
    // ApplicationsOld with Applications, but neither counts as a match.
    const std::vector<std::pair<std::string, AppInstallLocation::Value>> table = {
        {"/Applications/Kestrune.app", AppInstallLocation::applications},
        {"/Users/ana/Applications/Kestrune.app", AppInstallLocation::applications},
        {"/Volumes/Kestrune/Kestrune.app", AppInstallLocation::diskImage},
        {"/Volumes/X/AppTranslocation/ABC/d/Kestrune.app", AppInstallLocation::translocated},
        {"/private/var/folders/x/AppTranslocation/ABC/d/Kestrune.app", AppInstallLocation::translocated},
        {"/Users/ana/Library/Developer/Xcode/DerivedData/K/Build/Kestrune.app", AppInstallLocation::development},
        {"/Users/ana/src/kestrune/.build/debug/Kestrune.app", AppInstallLocation::development},
        {"/Users/ana/Downloads/Kestrune.app", AppInstallLocation::downloads},
        {"/Users/ana/Desktop/Kestrune.app", AppInstallLocation::desktop},
        {"/Users/ana/Tools/Kestrune.app", AppInstallLocation::other},
        {"/Users/anaB/Downloads/Kestrune.app", AppInstallLocation::other},  // another user's folder
        {"/Users/ana/ApplicationsOld/Kestrune.app", AppInstallLocation::other},
    };
    for (const auto& [path, expected] : table) {
        EXPECT_EQ(AppInstallLocation::classify(path, home).value, expected) << path;
    }
}

TEST(FirstRunNoticeTest, NoticesComeInTheirOrderAndOnlyForTheirConditions) {
    using Location = AppInstallLocation;
    auto titles = [](const std::vector<FirstRunNotice>& notices) {
        std::vector<std::string> out;
        for (const auto& n : notices) out.push_back(n.title);
        return out;
    };
    for (Location::Value quiet : {Location::applications, Location::development, Location::other}) {
        EXPECT_TRUE(FirstRunNotice::current(quiet, {}, true).empty()) << quiet;
    }
    for (Location::Value loud : {Location::diskImage, Location::translocated, Location::downloads, Location::desktop}) {
        // The count is asserted, not just expected, because notices[0] is read next.
        auto notices = FirstRunNotice::current(loud, {}, std::nullopt);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].action, FirstRunAction::showAppInFinder);
    }
    EXPECT_TRUE(FirstRunNotice::current(Location::applications, {}, std::nullopt).empty()) << "not probed yet";

    // False means Input Monitoring is known to be off, unlike the empty value used above, which
    // adds no notice. Two other copies still give a single notice.
    auto all = FirstRunNotice::current(Location::downloads, {"/Volumes/K/Kestrune.app", "/tmp/Kestrune.app"}, false);
    EXPECT_EQ(titles(all), (std::vector<std::string>{"Kestrune is not in the Applications folder",
                                                     "Another copy of Kestrune is running", "Input Monitoring is off"}));
    EXPECT_EQ(all[1].argument, "/Volumes/K/Kestrune.app") << "the first copy's path";
    EXPECT_EQ(all[1].detailText(),
              "Another copy is running from /Volumes/K/Kestrune.app. Two copies handle the keyboard twice. Quit the "
              "other one.");
    EXPECT_EQ(all[2].action, FirstRunAction::openInputMonitoringSettings);
    EXPECT_EQ(all[0].detailText(), all[0].detail) << "no argument: the detail unchanged";
}

TEST(FirstRunNoticeTest, TheArgumentIsPlainText) {
    // The path holds %@ and printf marks itself. They must come out as they went in, so the text
    // put in is neither searched again for %@ nor used as a format.
    FirstRunNotice notice{"t", "From %@. Done.", FirstRunAction::quitOtherCopy, std::string("/x/%@%d%s%n/K.app")};
    EXPECT_EQ(notice.detailText(), "From /x/%@%d%s%n/K.app. Done.");
}

}  // namespace
}  // namespace kestrune
