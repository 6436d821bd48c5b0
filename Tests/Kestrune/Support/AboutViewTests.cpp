// The About and support page and its sheets, offscreen. With KESTRUNE_RENDER_DIR set, the page with
// and without its banner and the guide sheet are also written there as pictures.
#include "Kestrune/Support/AboutView.hpp"
#include "Support/BuildPaths.hpp"

#include "FeedbackTestSupport.hpp"

#include "Kestrune/Analytics/AnalyticsBench.hpp"
#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Kestrune/Setup/ConnectionSetupView.hpp"
#include "Kestrune/Interface/SmallSpinner.hpp"
#include "Kestrune/Interface/SettingsCards.hpp"
#include "Kestrune/Setup/SettingsPointer.hpp"
#include "Kestrune/Setup/SettingsPointerOutline.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/App/ShellFixtures.hpp"
#include "Kestrune/Interface/AppIconImage.hpp"
#include "Kestrune/Support/ConnectionCheckSheet.hpp"
#include "Kestrune/Support/GuideSheet.hpp"
#include "Kestrune/Support/SendFeedbackView.hpp"
#include "Kestrune/Support/SupportInfo.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "Platform/Files.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/UpdateFixtures.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kestrune {
namespace {

using Issue = ConnectionSnapshot::Issue;
using Level = FirstRunGuidance::Level;


// The key goes straight to the widget, so neither focus nor an active window is needed. Settling
// afterwards lets the sheet finish closing before the caller looks at the page's pointer to it.
void pressEscape(QWidget* widget) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(widget, &escape);
    testing::settleQt();
}

std::string text(const QAbstractButton* button) { return button->text().toStdString(); }

// Whether the banner shows its indicator; otherwise the warning symbol shows.
bool spinning(const AboutView& view) {
    // The spinner sets its own flag and any other child sets the warning flag, so this relies on
    // the icon's holder having one of each. isVisible() is true only when the parents are shown
    // too, so the page must be open.
    bool spinner = false;
    bool warning = false;
    for (auto* child : view.bannerIcon()->findChildren<QWidget*>()) {
        (dynamic_cast<SmallSpinner*>(child) ? spinner : warning) = child->isVisible();
    }
    // A failure is recorded in the calling test, which still goes on with the returned value.
    EXPECT_NE(spinner, warning) << "one of the two shows";
    return spinner;
}

class AboutViewTest : public testing::PlatformTest {
protected:
    ~AboutViewTest() override { AboutPage::overrideWebsite(std::nullopt); }

    // One object shared by the whole program. An open page listens to it, so tests change the
    // guidance here and not on the view.
    FirstRunAutopilot& autopilot() { return FirstRunAutopilot::shared(); }
    // The guidance is completed first and assigned in one step, so an open page does not see it
    // half filled. The page follows at once, without settling.
    void guide(Level level, std::optional<int> waited = std::nullopt, std::optional<int> limit = std::nullopt,
               std::optional<FirstRunAction> primary = std::nullopt) {
        auto g = testing::guidanceOf(level, "Installing the plug-in\u2026", waited, limit);
        g.detail = "Kestrune copies its plug-in into Lightroom's Modules folder.";
        g.primary = primary;
        autopilot().guidance = g;
    }
    // Guidance that should be there from the start has to be set before this call. Settling
    // afterwards gives the widgets their final visibility and geometry. The caller owns the page.
    std::unique_ptr<AboutView> open(Issue issue, QSize size = QSize(620, 560)) {
        auto view = std::make_unique<AboutView>(testing::snapshotWith(issue), true);
        view->resize(size);
        view->show();
        testing::settleQt();
        return view;
    }
};

TEST_F(AboutViewTest, TheBannerFollowsTheSnapshotAndSetupsGuidance) {
    guide(Level::working, 3, 10);
    auto view = open(Issue::pluginMissing);
    ASSERT_TRUE(view->banner()->isVisible());
    EXPECT_EQ(view->bannerTitle()->text().toStdString(), "Installing the plug-in\u2026");
    EXPECT_TRUE(view->bannerTitle()->font().bold());
    EXPECT_EQ(view->bannerText()->text().toStdString(), "Kestrune copies its plug-in into Lightroom's Modules folder.");
    ASSERT_TRUE(view->bannerProgress()->isVisible());
    // Multiplied crosswise so that the bar may use any scale: 3 of 10 gives 30 on both sides, and
    // 300 of 1000 gives 3000 on both.
    EXPECT_EQ(view->bannerProgress()->value() * 10, view->bannerProgress()->maximum() * 3) << "3 of 10";
    EXPECT_LE(view->bannerProgress()->maximumWidth(), 260);
    EXPECT_FALSE(view->bannerPrimary()->isVisible());
    EXPECT_EQ(text(view->bannerConnectionButton()), "Details\u2026");
    EXPECT_TRUE(spinning(*view)) << "the indicator in place of the warning symbol";
    testing::render(view.get(), "AboutView-banner");

    // The guidance moves on: the warning symbol and the action first.
    guide(Level::action, std::nullopt, std::nullopt, FirstRunAction::installNow);
    // Nothing is settled between the new guidance and these checks, so the page has to change
    // within the assignment itself.
    EXPECT_FALSE(view->bannerProgress()->isVisible());
    ASSERT_TRUE(view->bannerPrimary()->isVisible());
    EXPECT_EQ(text(view->bannerPrimary()), std::string(label(FirstRunAction::installNow)));
    EXPECT_LT(view->bannerPrimary()->x(), view->bannerConnectionButton()->x());
    EXPECT_FALSE(spinning(*view));

    // Idle guidance: the issue speaks for itself.
    guide(Level::idle);
    // The issue reaches the page through update() and the guidance through the shared object. Both
    // are changed here, and the banner has to combine the latest of each.
    view->update(testing::snapshotWith(Issue::waitingForPlugin), true);
    testing::settleQt();
    EXPECT_FALSE(view->bannerTitle()->isVisible());
    EXPECT_EQ(view->bannerText()->text().toStdString(), std::string(description(Issue::waitingForPlugin)));
    EXPECT_FALSE(view->bannerPrimary()->isVisible());
    EXPECT_EQ(text(view->bannerConnectionButton()), "Fix connection");

    // Lightroom closed: no banner, even while setup calls for attention.
    guide(Level::attention);
    view->update(testing::snapshotWith(Issue::lightroomClosed), true);
    EXPECT_FALSE(view->banner()->isVisible());
    // The model is empty as well, so the banner is absent and not just hidden.
    EXPECT_FALSE(view->bannerModel());
    testing::render(view.get(), "AboutView");
}

TEST_F(AboutViewTest, TheHeaderShowsTheVersionAndFollowsTheUpdater) {
    // Opened before updates are configured, so the same page is seen in both states and must
    // change while it is open.
    auto view = open(Issue::ready);
    EXPECT_EQ(view->versionLabel()->text().toStdString(), "Version 1.0.0");
    EXPECT_EQ(view->icon()->size(), QSize(84, 84));
    EXPECT_EQ(text(view->checkButton()), "Retry update check\u2026");
    EXPECT_FALSE(view->checkButton()->isEnabled()) << "updates are not configured";
    EXPECT_EQ(view->checkButton()->toolTip().toStdString(), "The update service is not connected yet.")
        << "the greyed button says why";

    testing::ScopedUpdateHost host;
    // Configuration has to come before start(), and settling lets the result reach the button.
    // Only the public half of the test key is handed over.
    testing::configureUpdates(sim(), testing::TestSigningKey().publicKeyBase64());
    auto& updater = KestruneUpdater::shared();
    updater.start();
    sim().settle();
    EXPECT_EQ(text(view->checkButton()), "Check for Updates\u2026") << "the title follows the updater";
    EXPECT_TRUE(view->checkButton()->isEnabled());
    EXPECT_TRUE(view->checkButton()->toolTip().isEmpty()) << "no reason while it works";
}

TEST_F(AboutViewTest, TheIconComesFromTheBundleOrTheSymbolStandsIn) {
    {
        // Built while the bundle still has no icon. A second object is made after the file is
        // copied in.
        AppIconImage none;
        EXPECT_TRUE(none.image().isNull()) << "the minimal bundle has no icon";
    }
    // The icon is taken from the bundle that the build produced, not from the simulated one, so
    // that bundle has to exist before the test runs.
    const auto icon = std::filesystem::path(kestrune::testing::builtBundle()) / "Contents" / "Resources" / "KestruneAppIcon.icns";
    ASSERT_TRUE(std::filesystem::copy_file(icon, platform().mainBundle.resourcesPath() / "KestruneAppIcon.icns"));
    AppIconImage shipped;
    EXPECT_FALSE(shipped.image().isNull());
    EXPECT_GE(shipped.image().width(), 128);
    // Damaged files give no picture and nothing worse.
    for (const std::string& bytes : {std::string("icns"), std::string("icns\0\0\0\x10ic07\xff\xff\xff\xff", 16),
                                    std::string("icns\0\0\0\x10ic07\0\0\0\x08", 16)}) {
        // The explicit length of 16 in two of the inputs keeps their zero bytes. Made from the
        // bare literal, those strings would end at the first zero.
        EXPECT_TRUE(AppIconImage::decode(bytes).isNull());
    }
}

// Reading the shipped icon maps none of Qt's image-format plug-ins: checked in a fresh run of this
// program, where nothing else has read a picture yet.
TEST(AppIconImageDeathTest, TheShippedIconIsReadWithoutImageFormatPlugIns) {
    // The other style only forks, and the child would inherit every library that earlier tests had
    // loaded. This one starts the program anew and runs just this test up to the statement below.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Read with a standard stream, so that Qt has no part in it before decode() is called.
    std::ifstream file(std::filesystem::path(kestrune::testing::builtBundle()) / "Contents" / "Resources" /
                           "KestruneAppIcon.icns",
                       std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A missing icon is reported here, not as a puzzling exit code from the child.
    ASSERT_FALSE(bytes.empty());
    // The exit code tells the outcomes apart: 0 for success, 1 when the icon was not read and 2
    // when a plug-in was mapped. The child has to exit by itself even on success, because running
    // off the end of the statement counts as a failure.
    EXPECT_EXIT(
        {
            if (AppIconImage::decode(bytes).isNull()) {
                std::fprintf(stderr, "the icon was not read\n");
                std::exit(1);
            }
            std::ifstream maps("/proc/self/maps");
            for (std::string line; std::getline(maps, line);) {
                // On Linux this list names the file behind each mapped library, and Qt keeps its
                // picture plug-ins in a folder of this name, so the path is enough to spot one.
                if (line.find("/imageformats/") == std::string::npos) continue;
                std::fprintf(stderr, "mapped: %s\n", line.c_str());
                std::exit(2);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AboutViewTest, LinksOpenTheirPagesAndTheHelpLinksRecordOneEventEach) {
    testing::AnalyticsBench bench(sim());
    bench.run();
    // Starting the service may already have queued events, so only those after this position are
    // counted.
    const auto before = bench.service().state().queue().size();
    AboutPage::overrideWebsite("https://kestrune.test");
    auto view = open(Issue::ready);
    // Reads the queue anew at each call and keeps the order, so a doubled or swapped event would
    // show. It relies on nothing leaving the front of the queue during the test.
    auto helpEvents = [&] {
        std::vector<AnalyticsAction> actions;
        const auto& queue = bench.service().state().queue();
        for (auto i = before; i < queue.size(); ++i) {
            if (queue[i].name == AnalyticsName::helpOpened) actions.push_back(queue[i].action);
        }
        return actions;
    };

    // The four web links are clicked in the order in which their addresses are expected.
    view->link("Website")->click();
    for (const char* title : {"Imprint", "Privacy Policy", "Terms of Use"}) view->link(title)->click();
    EXPECT_EQ(sim().session().openedURLs(),
              (std::vector<std::string>{"https://kestrune.test", "https://kestrune.test/imprint",
                                        "https://kestrune.test/privacy", "https://kestrune.test/terms"}));

    // Each sheet's title bar, where the window system draws one, names the sheet.
    view->link("User Guide")->click();
    ASSERT_TRUE(view->guideSheet());
    EXPECT_EQ(view->guideSheet()->windowTitle().toStdString(), "User Guide");
    // Closing takes effect on the page only after settling, so the pointer is checked after that.
    view->guideSheet()->reject();
    testing::settleQt();
    EXPECT_FALSE(view->guideSheet()) << "a closed sheet clears its flag";
    view->link("Report a Problem\u2026")->click();
    ASSERT_TRUE(view->reportSheet());
    EXPECT_EQ(view->reportSheet()->windowTitle().toStdString(), "Report a Problem");
    view->reportSheet()->reject();
    testing::settleQt();
    EXPECT_FALSE(view->reportSheet());
    view->link("Send Feedback\u2026")->click();
    ASSERT_TRUE(view->feedbackSheet());
    EXPECT_TRUE(dynamic_cast<SendFeedbackView*>(view->feedbackSheet()));
    EXPECT_EQ(view->feedbackSheet()->windowTitle().toStdString(), "Send Feedback");
    view->feedbackSheet()->reject();
    testing::settleQt();
    EXPECT_FALSE(view->feedbackSheet());
    // The web links clicked earlier are covered here too: they add no help event.
    EXPECT_EQ(helpEvents(), (std::vector<AnalyticsAction>{AnalyticsAction::guide, AnalyticsAction::report}))
        << "Send Feedback records nothing";
}

TEST_F(AboutViewTest, CopySupportInfoShowsCopiedForTwoSecondsAfterEachCopy) {
    auto view = open(Issue::ready);
    auto& pasteboard = sim().pasteboard();
    // Puts something on the pasteboard first, so that the copy has a text to replace.
    pasteboard.setString("earlier");
    const int changes = pasteboard.changeCount();
    auto shown = [&] { return text(view->copyLink()); };
    EXPECT_EQ(shown(), "Copy Support Info");

    view->copyLink()->click();
    EXPECT_EQ(pasteboard.string(), SupportInfo::current());
    // At least two changes are required, one for the clearing and one for the writing.
    EXPECT_GT(pasteboard.changeCount(), changes + 1) << "cleared, then written";
    EXPECT_EQ(shown(), "Copied");
    sim().advance(1.5);
    EXPECT_EQ(shown(), "Copied");
    // The second copy comes at 1.5 seconds. The next steps reach 1.99, still "Copied", and 2.01,
    // just past the reset of the first copy.
    view->copyLink()->click();
    sim().advance(0.49);
    EXPECT_EQ(shown(), "Copied");
    sim().advance(0.02);
    EXPECT_EQ(shown(), "Copy Support Info") << "the first copy's reset is not moved by the second";
    // This reaches 3.61 seconds, past the 3.5 at which a reset for the second copy would be due.
    // It must leave the label as it is.
    sim().advance(1.6);
    EXPECT_EQ(shown(), "Copy Support Info");

    // A reset due after the page went away touches nothing.
    view->copyLink()->click();
    // The page is destroyed with a reset still pending, and the next step passes its due time. A
    // callback that still used the page would do so here.
    view.reset();
    sim().advance(2.5);
}

TEST_F(AboutViewTest, TheGuideSheetShowsTheGuideOfTheLanguageOrItsFallback) {
    auto view = open(Issue::ready);
    view->openGuide();
    ASSERT_TRUE(view->guideSheet());
    // The page hands out its sheet as a general type, so the cast also proves that the right sheet
    // opened.
    auto* sheet = dynamic_cast<GuideSheet*>(view->guideSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->size(), QSize(600, 420));
    // The sheet blocks only the window it belongs to, and openGuide() returns while it is still
    // up, so the test can go on and operate it.
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->text()->text().toStdString(), "The guide is unavailable in this build.");
    pressEscape(sheet);
    EXPECT_FALSE(view->guideSheet()) << "Escape closes it";

    const std::string guide = "Kestrune \u2014 User Guide\n\nHold a quick-edit key over a photo in Develop.\n";
    std::filesystem::create_directories(platform().mainBundle.resourcesPath() / "Guides");
    ASSERT_TRUE(Files::writeAtomically(platform().mainBundle.resourcesPath() / "Guides" / "en.txt", guide));
    // The first sheet is gone and this makes another, so the pointer has to be fetched again.
    view->openGuide();
    sheet = dynamic_cast<GuideSheet*>(view->guideSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->text()->text().toStdString(), guide) << "read anew for each sheet";
    EXPECT_TRUE(sheet->text()->textInteractionFlags() & Qt::TextSelectableByMouse);
    // This bundle has no notices file, so the button opens the folder's path instead.
    sheet->licensesButton()->click();
    EXPECT_EQ(sim().session().openedURLs(),
              std::vector<std::string>{(platform().mainBundle.resourcesPath() / "ThirdParty").string()});
    testing::render(sheet, "GuideSheet");
    sheet->closeButton()->click();
    testing::settleQt();
    EXPECT_FALSE(view->guideSheet());
}

// The guide that ships is written in paragraphs that the sheet flows to its width: a line ends
// only where a paragraph, a heading or a list item does, never in the middle of a sentence (which
// the sheet would show as a short ragged line).
TEST_F(AboutViewTest, TheShippedGuideBreaksLinesOnlyBetweenParagraphs) {
    // Two steps up from the scenario folder and down again: from X/A/B this gives
    // X/Resources/Guides/en.txt. The guide is read there and not from a bundle.
    const auto shipped =
        std::filesystem::path(testing::scenarioFolder()).parent_path().parent_path() / "Resources" / "Guides" / "en.txt";
    // Reads at most 1,048,576 bytes. An empty result stops the test before the text is used.
    const auto text = Files::readRegularFile(shipped, 1 << 20);
    ASSERT_TRUE(text) << shipped;
    std::istringstream lines(*text);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    // The last line has no successor to compare with. Adding 1 to i, instead of subtracting 1 from
    // the size, also keeps an empty list from wrapping around.
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        const std::string& line = all[i];
        // A blank line on either side marks the end of a paragraph, so only two filled lines in a
        // row need a closer look.
        if (line.empty() || all[i + 1].empty()) continue;
        // A heading is under 40 bytes and does not end in one of these marks; with no mark at all,
        // find_last_of() gives npos, which also differs from the last index. "Getting started"
        // passes. "Hold a key," has its comma at index 10 of 11 bytes, so it is no heading, and as
        // it ends no sentence either, it fails.
        const bool heading = line.size() < 40 && line.find_last_of(".,;:") != line.size() - 1;
        const bool sentenceEnds = line.back() == '.' || line.back() == ':' || line.back() == '?';
        EXPECT_TRUE(heading || sentenceEnds) << "line " << i + 1 << " breaks inside a sentence: " << line;
    }

    std::filesystem::create_directories(platform().mainBundle.resourcesPath() / "Guides");
    // Copied into the simulated bundle because that is where the page looks for its guide.
    ASSERT_TRUE(Files::writeAtomically(platform().mainBundle.resourcesPath() / "Guides" / "en.txt", *text));
    auto view = open(Issue::ready);
    view->openGuide();
    ASSERT_TRUE(view->guideSheet());
    testing::render(view->guideSheet(), "GuideSheetShipped");
    view->guideSheet()->reject();
    testing::settleQt();
}

TEST_F(AboutViewTest, TheConnectionCheckOpensFromTheBannerAndClosesBackToThePage) {
    guide(Level::idle);
    auto view = open(Issue::waitingForPlugin);
    // With idle guidance this button reads "Fix connection". It opens the same sheet as
    // openConnectionCheck() further down.
    view->bannerConnectionButton()->click();
    auto* sheet = dynamic_cast<ConnectionCheckSheet*>(view->connectionSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->size(), QSize(620, 410));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->windowTitle().toStdString(), "Check Connection");
    // The sheet reuses the setup page, but not in its first-run form.
    EXPECT_FALSE(sheet->page()->isInitialSetup());
    EXPECT_EQ(text(sheet->closeButton()), "Close");
    // The button's left edge lies past the middle of the sheet, which is the trailing side when
    // the layout runs from left to right.
    EXPECT_GT(sheet->closeButton()->geometry().left(), sheet->width() / 2) << "at the trailing end";
    // click() works in code even while the sheet blocks the page for the user, so the second
    // request really arrives. Comparing the pointers shows that no new sheet replaced the first.
    view->bannerConnectionButton()->click();
    EXPECT_EQ(view->connectionSheet(), sheet) << "one sheet at a time";
    sheet->closeButton()->click();
    testing::settleQt();
    EXPECT_FALSE(view->connectionSheet());

    view->openConnectionCheck();
    ASSERT_TRUE(view->connectionSheet());
    pressEscape(view->connectionSheet());
    EXPECT_FALSE(view->connectionSheet()) << "Escape closes it as Close does";
    EXPECT_TRUE(view->isVisible()) << "the page stays";
}

TEST_F(AboutViewTest, ThePointerScrollsTheBannerIntoViewAndNothingElse) {
    guide(Level::attention);
    // The low window makes the content taller than the view. Without something to scroll, the
    // checks of the bar's value would prove nothing.
    auto view = open(Issue::permissionMissing, QSize(560, 260));
    auto* bar = view->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the page is taller than its tab";
    bar->setValue(0);
    // Shared by the whole program like the guidance, and the open page reacts to it without being
    // called itself.
    auto& pointer = SettingsPointer::shared();

    pointer.point({"general", SettingsDestination::Target::plugin});
    EXPECT_EQ(bar->value(), 0) << "not a target of this page";

    pointer.point({"about", SettingsDestination::Target::connectionBanner});
    ASSERT_GT(bar->value(), 0);
    // The banner's centre is measured in the coordinates of the visible area, after the scrolling.
    const int centre = view->banner()->mapTo(view->scrollArea()->viewport(), view->banner()->rect().center()).y();
    const int middle = view->scrollArea()->viewport()->height() / 2;
    // One pixel is allowed for rounding. A banner near the end of the page cannot reach the
    // middle, so a bar at its maximum is accepted as well.
    EXPECT_TRUE(std::abs(centre - middle) <= 1 || bar->value() == bar->maximum()) << centre << " vs " << middle;
    std::vector<SettingsPointerOutline*> outlines;
    // Every child is searched, not just the banner's, so an outline around anything else would
    // show in the count.
    for (auto* widget : view->findChildren<QWidget*>()) {
        if (auto* outline = dynamic_cast<SettingsPointerOutline*>(widget)) outlines.push_back(outline);
    }
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_TRUE(outlines.front()->isOutlining());

    // Without a banner nothing scrolls.
    pointer.clear();
    view->update(testing::snapshotWith(Issue::ready), true);
    testing::settleQt();
    // Set back to 0 after the layout has settled, so any value above that would come from the
    // pointer.
    bar->setValue(0);
    pointer.point({"about", SettingsDestination::Target::connectionBanner});
    EXPECT_EQ(bar->value(), 0);
}

}  // namespace
}  // namespace kestrune
