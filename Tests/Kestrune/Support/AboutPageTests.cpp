/*
 * Checks what stands behind the About page without building a widget. The banner tests pass an
 * issue and setup's guidance to AboutBanner::make() and look at the value it returns, which is
 * empty when no banner is due. The file tests write into the simulated bundle's resource folder,
 * call AboutPage and compare the text it returns or the addresses that the simulated session was
 * asked to open.
 */
#include "Kestrune/Support/AboutPage.hpp"

#include "Kestrune/App/ShellFixtures.hpp"
#include "Platform/Bundle.hpp"
#include "Platform/Files.hpp"
#include "Platform/PlistValue.hpp"
#include "Support/PlatformTest.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrune {
namespace {

using Issue = ConnectionSnapshot::Issue;
using Level = FirstRunGuidance::Level;
using Progress = AboutBanner::Progress;

// Title and detail are fixed so that the expected banners can spell them out. The optional values
// left out stay empty, which is a different case from zero.
FirstRunGuidance bannerGuidance(Level level, std::optional<int> waited = std::nullopt, std::optional<int> limit = std::nullopt,
                          std::optional<FirstRunAction> primary = std::nullopt) {
    auto g = testing::guidanceOf(level, "Guidance title", waited, limit);
    g.detail = "Guidance detail";
    g.primary = primary;
    return g;
}

TEST(AboutBannerTest, ShowsOnlyForAnIssueThatNeedsAttention) {
    // Closed Lightroom and a ready connection never show it, whatever setup says.
    for (Level level : {Level::ready, Level::idle, Level::working, Level::action, Level::attention}) {
        EXPECT_FALSE(AboutBanner::make(Issue::lightroomClosed, bannerGuidance(level))) << toString(level);
        EXPECT_FALSE(AboutBanner::make(Issue::ready, bannerGuidance(level))) << toString(level);
    }
    // Idle guidance has nothing of its own to say, so a banner here is due to the issue alone.
    for (Issue issue : {Issue::lightroomMissing, Issue::unsupportedLightroom, Issue::bundleUnavailable,
                        Issue::pluginMissing, Issue::pluginOutdated, Issue::pluginNewer, Issue::permissionMissing,
                        Issue::waitingForPlugin}) {
        EXPECT_TRUE(AboutBanner::make(issue, bannerGuidance(Level::idle))) << toString(issue);
    }
}

TEST(AboutBannerTest, ActiveGuidanceLeadsAndOtherwiseTheIssueSpeaks) {
    struct Case {
        const char* name;
        Issue issue;
        FirstRunGuidance guidance;
        // Written in member order: whether the guidance leads, whether the indicator runs, title,
        // text, progress, primary action and the label of the connection button.
        AboutBanner expected;
    };
    // Taken from the same function as the banner's text, so a change of wording does not break the
    // cases.
    const std::string waitingText(description(Issue::waitingForPlugin));
    // Working, action and attention lead; idle and ready do not, and then even a given progress or
    // primary action is dropped. The total is at least 1 and the progress at most the total: 12 of
    // 10 becomes 10 of 10, and 0 of 0 becomes 0 of 1. In Qt a bar from 0 to 0 would show as busy.
    // Without a limit there is no progress.
    const Case cases[] = {
        {"idle guidance: the issue's description and Fix connection", Issue::waitingForPlugin, bannerGuidance(Level::idle, 3, 10),
         {false, false, "", waitingText, std::nullopt, std::nullopt, "Fix connection"}},
        {"ready guidance counts as not active either", Issue::waitingForPlugin,
         bannerGuidance(Level::ready, 3, 10, FirstRunAction::openLightroom),
         {false, false, "", waitingText, std::nullopt, std::nullopt, "Fix connection"}},
        {"working: the indicator, title, detail, a bar at 3 of 10 and Details", Issue::pluginMissing,
         bannerGuidance(Level::working, 3, 10), {true, true, "Guidance title", "Guidance detail", Progress{3, 10}, std::nullopt,
                                           "Details\u2026"}},
        {"action with a primary action: the warning symbol and both buttons", Issue::pluginMissing,
         bannerGuidance(Level::action, std::nullopt, std::nullopt, FirstRunAction::installNow),
         {true, false, "Guidance title", "Guidance detail", std::nullopt, FirstRunAction::installNow, "Details\u2026"}},
        {"attention is active", Issue::permissionMissing, bannerGuidance(Level::attention),
         {true, false, "Guidance title", "Guidance detail", std::nullopt, std::nullopt, "Details\u2026"}},
        {"waited past the limit fills the bar", Issue::pluginMissing, bannerGuidance(Level::working, 12, 10),
         {true, true, "Guidance title", "Guidance detail", Progress{10, 10}, std::nullopt, "Details\u2026"}},
        {"a zero limit still has a total of one", Issue::pluginMissing, bannerGuidance(Level::working, 0, 0),
         {true, true, "Guidance title", "Guidance detail", Progress{0, 1}, std::nullopt, "Details\u2026"}},
        {"waited without a limit has no bar", Issue::pluginMissing, bannerGuidance(Level::working, 4),
         {true, true, "Guidance title", "Guidance detail", std::nullopt, std::nullopt, "Details\u2026"}},
    };
    for (const auto& c : cases) {
        const auto banner = AboutBanner::make(c.issue, c.guidance);
        // An empty result ends the test here, before it is dereferenced.
        ASSERT_TRUE(banner) << c.name;
        EXPECT_EQ(*banner, c.expected) << c.name;
    }
}

class AboutPageFilesTest : public testing::PlatformTest {
protected:
    // The override is static and would otherwise carry over into later tests.
    ~AboutPageFilesTest() override { AboutPage::overrideWebsite(std::nullopt); }
    std::filesystem::path resources() { return platform().mainBundle.resourcesPath(); }
};

TEST_F(AboutPageFilesTest, TheGuideIsReadAsUtf8WithinItsLimitOrNotAtAll) {
    const std::string unavailable = "The guide is unavailable in this build.";
    const auto guides = resources() / "Guides";
    std::filesystem::create_directories(guides);
    // A missing folder and a missing file both give the same sentence, not an error or an empty
    // text.
    EXPECT_EQ(AboutPage::guideText(std::nullopt, "en"), unavailable) << "no resource folder";
    EXPECT_EQ(AboutPage::guideText(resources(), "en"), unavailable) << "no guide";

    Files::writeAtomically(guides / "de.txt", "Anleitung");
    EXPECT_EQ(AboutPage::guideText(resources(), "en"), unavailable) << "no other language stands in";

    struct Case {
        const char* name;
        std::string content;
        bool readable;
    };
    // The limit counts bytes and is inclusive. The last two cases break UTF-8 in different ways:
    // \xE9 announces bytes that do not follow, and \xE2\x80 is a three-byte character without its
    // third byte.
    const Case cases[] = {
        {"UTF-8 text", "Kestrune \u2014 guide\n\u00A9 caf\u00E9\n", true},
        {"exactly the limit", std::string(AboutPage::kGuideLimit, 'a'), true},
        {"one byte past the limit", std::string(AboutPage::kGuideLimit + 1, 'a'), false},
        {"Latin-1, not UTF-8", "caf\xE9", false},
        {"a truncated sequence", "guide \xE2\x80", false},
    };
    for (const auto& c : cases) {
        // The same file is replaced for each case, so a text kept from an earlier read would fail
        // the next one.
        ASSERT_TRUE(Files::writeAtomically(guides / "en.txt", c.content)) << c.name;
        EXPECT_EQ(AboutPage::guideText(resources(), "en"), c.readable ? c.content : unavailable) << c.name;
    }
    // Here the path exists but is no regular file, so testing for existence alone would not be
    // enough.
    std::filesystem::remove(guides / "en.txt");
    std::filesystem::create_directory(guides / "en.txt");
    EXPECT_EQ(AboutPage::guideText(resources(), "en"), unavailable) << "a folder in the guide's place";
}

TEST_F(AboutPageFilesTest, TheLicenceNoticesOpenOrElseTheirFolder) {
    const auto folder = resources() / "ThirdParty";
    // Called before the folder is made: its path is opened all the same, as the fallback for the
    // missing notices.
    AboutPage::openThirdPartyLicenses();
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(Files::writeAtomically(folder / "THIRD-PARTY-NOTICES.txt", "notices"));
    AboutPage::openThirdPartyLicenses();
    // The two calls in order: first the folder, then the notices file once it exists.
    EXPECT_EQ(sim().session().openedURLs(),
              (std::vector<std::string>{folder.string(), (folder / "THIRD-PARTY-NOTICES.txt").string()}));

    // Without the resource folder there is not even a fallback to open, so the count stays at the
    // two from before.
    std::filesystem::remove_all(resources());
    EXPECT_FALSE(AboutPage::resourceFolder());
    AboutPage::openThirdPartyLicenses();
    EXPECT_EQ(sim().session().openedURLs().size(), 2u) << "nothing opens without a resource folder";
}

TEST_F(AboutPageFilesTest, TheVersionAndTheLegalAddresses) {
    EXPECT_EQ(AboutPage::version(platform().mainBundle), "1.0.0");
    // A bundle whose Info.plist holds a name but no version. The page then shows a dash instead of
    // an empty text.
    const auto bare = sim().home().home / "Bare.app";
    Files::writeAtomically(bare / "Contents" / "Info.plist", PlistValue(PlistValue::Dictionary{{"CFBundleName", "Bare"}}).toXml());
    EXPECT_EQ(AboutPage::version(Bundle(bare)), "\u2014");

    AboutPage::overrideWebsite("https://example.test");
    // Each address is the website with a fixed path added, and the order of the list counts too.
    EXPECT_EQ(AboutPage::legalPages(), (std::vector<AboutLink>{{"Imprint", "https://example.test/imprint"},
                                                               {"Privacy Policy", "https://example.test/privacy"},
                                                               {"Terms of Use", "https://example.test/terms"}}));
}

}  // namespace
}  // namespace kestrune
