/*
 * Checks the update card of the settings and the update window through their real widgets. The
 * card's tests set up a simulated update framework, click a control and settle the platform before
 * they read anything, because the card shows what the updater reports back and not the click
 * itself. The window's tests call the driver directly and collect its replies. The driver shows
 * one window again and again, so texts, buttons, height and position are also checked from one
 * message to the next.
 */
#include "Kestrune/Connection/PluginUpdateCoordinator.hpp"
#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Interface/SettingsCards.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "Kestrune/Updates/UpdateSettingsSection.hpp"
#include "Kestrune/Updates/UpdateWindow.hpp"
#include "Platform/SessionScreen.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/UpdateFixtures.hpp"
#include "Support/ViewFit.hpp"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cstdlib>

namespace kestrune {
namespace {

using Channel = KestruneReleaseChannel;
using Cycle = SimulatedUpdateFramework::Cycle;

// Lays the widget out as the settings window shows it and checks that its texts fit (kept as a PNG
// under KESTRUNE_RENDER_DIR for a person to look at).
void render(QWidget* widget, const char* name) {
    // The width is fixed and the height follows from the size hint, so a text that needs more
    // lines at this width makes the widget taller instead of being cut off. A widget that fixes
    // its own width keeps it.
    widget->resize(560, widget->sizeHint().height());
    testing::expectViewFits(*widget, name);
}

std::string textOf(QLabel* label) { return label->text().toStdString(); }
// Enabled as the user meets it: the control and every parent.
bool usable(QWidget* widget) { return widget->isEnabledTo(nullptr) && widget->isEnabled(); }
// Asks only whether the widget itself was hidden, so a row counts as shown even when a parent is
// not on the screen, where isVisible would say no.
bool shown(QWidget* widget) { return !widget->isHidden(); }

// A copy of the built bundle, made before the platform that uses it: the tests change its
// information list.
struct WithBundleCopy {
    testing::BuiltBundleCopy bundleCopy;
};

// Base classes are built in the order they are listed, so the copy already exists when its path
// goes into the platform's options. As an ordinary member it would be built only after the
// platform.
class UpdateSettingsSectionTest : private WithBundleCopy, public testing::PlatformTest {
protected:
    UpdateSettingsSectionTest() : testing::PlatformTest(options(bundleCopy)) {}
    static SimulatedPlatform::Options options(const testing::BuiltBundleCopy& bundle) {
        SimulatedPlatform::Options o;
        o.bundle = bundle.path();
        return o;
    }
    void configure(const std::string& channel = "stable") {
        testing::configureUpdates(sim(), key.publicKeyBase64(), channel);
        // Starting the updater runs a check, so the cycle that answers it is queued first.
        // Settling then lets the result reach the updater before a test looks at the card.
        sim().simulatedUpdates()->enqueue(Cycle::none());
        updater().start();
        sim().settle();
    }
    KestruneUpdater& updater() { return KestruneUpdater::shared(); }
    UpdateSettingsSection& section() {
        // Made on first use, so a test can configure the updater or change the bundle's
        // information before the card reads them.
        if (!section_) section_ = std::make_unique<UpdateSettingsSection>(updater(), PluginUpdateCoordinator::shared());
        return *section_;
    }

    testing::ScopedUpdateHost host;
    testing::TestSigningKey key;
    // Declared last, so the card is destroyed first, while the updater and the platform it looks
    // at still exist.
    std::unique_ptr<UpdateSettingsSection> section_;
};

TEST_F(UpdateSettingsSectionTest, AStableInstallationShowsFourRowsAndTheCheck) {
    configure();
    auto& s = section();
    s.show();
    render(&s, "updates-card-stable");
    EXPECT_EQ(textOf(s.card()->titleLabel()), "Updates");
    EXPECT_EQ(s.card()->symbol(), "arrow.triangle.2.circlepath");
    EXPECT_EQ(textOf(s.installedLabel()), platform().mainBundle.shortVersion() + " \u00b7 stable build");
    EXPECT_EQ(textOf(s.channelRow()->detailLabel()), "Tested releases only. Recommended for everyday work.");
    EXPECT_TRUE(s.segment(Channel::stable)->isChecked());
    // The chosen channel is the installed one, so there is no other build to switch to.
    EXPECT_FALSE(shown(s.switchRow())) << "no switch-channel row";
    EXPECT_EQ(textOf(s.checkRow()->detailLabel()), "No new updates found.");
    EXPECT_EQ(s.checkButton()->text().toStdString(), "Check for Updates\u2026");
    for (QWidget* control : std::initializer_list<QWidget*>{s.segment(Channel::beta), s.checksRow()->toggle(),
                                                            s.checkButton()}) {
        EXPECT_TRUE(usable(control));
    }
    EXPECT_TRUE(s.checksRow()->toggle()->isChecked());
    EXPECT_FALSE(s.updatesRow()->toggle()->isChecked());
    EXPECT_TRUE(usable(s.updatesRow()->toggle()));

    // The switches act on the framework; the card shows what the updater reports back.
    s.checksRow()->toggle()->click();
    sim().settle();
    EXPECT_FALSE(updater().automaticChecks.get());
    EXPECT_FALSE(s.checksRow()->toggle()->isChecked());
    EXPECT_FALSE(usable(s.updatesRow()->toggle())) << "no automatic installs without automatic checks";

    s.checkButton()->click();
    sim().settle();
    // One request comes from the start in configure, the second from this click.
    EXPECT_EQ(sim().simulatedUpdates()->feedRequests().size(), 2u) << "the manual check ran";
}

// The badge is the green tile with the white glyph on it; a glyph without a drawing would leave
// the tile bare.
TEST_F(UpdateSettingsSectionTest, TheBadgeDrawsItsGlyphOnTheTile) {
    configure();
    auto& s = section();
    s.show();
    SettingsCardIcon* icon = s.card()->icon();
    // Asserted before the pixels are counted, so that an unknown symbol is reported by its name
    // and not as a low count.
    ASSERT_TRUE(SymbolIcons::knows(icon->symbol())) << icon->symbol();
    const QImage image = icon->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int glyph = 0;
    int tile = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Near white needs all three colours above 230, while the tile's green needs red below
            // 120, so no pixel is counted twice. Blended pixels at the edges may fall into neither
            // count.
            if (pixel.red() > 230 && pixel.green() > 230 && pixel.blue() > 230) ++glyph;
            if (pixel.green() > 150 && pixel.red() < 120 && pixel.blue() < 140) ++tile;
        }
    }
    const int area = image.width() * image.height();
    // Shares of the area are used because the size of the grabbed image depends on the screen's
    // pixel ratio. At 40 by 40 there are 1600 pixels, so more than 80 must be white and more than
    // 533 green.
    EXPECT_GT(glyph, area / 20) << "white glyph pixels";
    EXPECT_GT(tile, area / 3) << "green tile pixels";
}

TEST_F(UpdateSettingsSectionTest, ChoosingTheOtherChannelOffersItsBuild) {
    configure();
    auto& s = section();
    s.show();
    s.segment(Channel::beta)->click();
    sim().settle();
    render(&s, "updates-card-beta-on-stable");
    EXPECT_TRUE(s.segment(Channel::beta)->isChecked());
    EXPECT_EQ(textOf(s.channelRow()->detailLabel()), "Early builds with the newest fixes. They may contain bugs.");
    // The installed build is still stable, so choosing beta makes the two differ, and that brings
    // up the row.
    ASSERT_TRUE(shown(s.switchRow()));
    EXPECT_EQ(textOf(s.switchRow()->titleLabel()), "Switch this Mac to the beta build now");
    EXPECT_EQ(textOf(s.switchRow()->detailLabel()), "Checks only offer newer versions of the chosen channel. This "
                                                   "installs its build of the version you have.");
    EXPECT_EQ(s.switchButton()->text().toStdString(), "Install beta version\u2026");
    EXPECT_TRUE(usable(s.switchButton()));
    EXPECT_EQ(textOf(s.checkRow()->detailLabel()), "Beta updates are shown. Check for updates to see the latest beta.");

    // While a check runs the channel cannot change: the picker stays where the updater is.
    sim().simulatedUpdates()->enqueue(Cycle::held());
    s.checkButton()->click();
    sim().settle();
    EXPECT_FALSE(usable(s.segment(Channel::stable)));
    EXPECT_FALSE(usable(s.switchButton()));
    EXPECT_EQ(s.checkButton()->text().toStdString(), "Update status\u2026");
    // Qt ignores a click on a disabled button, so the choice stays on beta.
    s.segment(Channel::stable)->click();
    EXPECT_TRUE(s.segment(Channel::beta)->isChecked());
    // The check must be finished and settled before the next click, since the channel buttons stay
    // disabled until then.
    sim().simulatedUpdates()->releaseHeld();
    sim().settle();

    s.segment(Channel::stable)->click();
    sim().settle();
    EXPECT_FALSE(shown(s.switchRow())) << "choosing stable again removes the row";
}

TEST_F(UpdateSettingsSectionTest, ABetaInstallationOffersTheWayBack) {
    // Marks the installed build itself as beta, so the card starts on beta without a channel
    // having been chosen.
    configure("beta");
    auto& s = section();
    s.show();
    EXPECT_TRUE(s.segment(Channel::beta)->isChecked());
    s.segment(Channel::stable)->click();
    sim().settle();
    // The label describes the installed build, so it still says beta after stable was chosen.
    EXPECT_EQ(textOf(s.installedLabel()), platform().mainBundle.shortVersion() + " \u00b7 beta build");
    EXPECT_EQ(textOf(s.switchRow()->titleLabel()), "Switch this Mac to the stable build now");
    EXPECT_EQ(s.switchButton()->text().toStdString(), "Return to stable version\u2026");
}

TEST_F(UpdateSettingsSectionTest, WithoutUpdateSettingsEveryControlIsDisabled) {
    // The missing display version leaves the updater without usable settings, so it starts without
    // a connection and the label shows a dash in place of the version.
    testing::editInfo(sim(), {{"CFBundleShortVersionString", std::nullopt}});
    updater().start();
    auto& s = section();
    s.show();
    EXPECT_EQ(textOf(s.installedLabel()), "\u2014 \u00b7 stable build");
    EXPECT_EQ(textOf(s.checkRow()->detailLabel()), KestruneUpdater::kNotConnected);
    for (QWidget* control : std::initializer_list<QWidget*>{s.segment(Channel::stable), s.segment(Channel::beta),
                                                            s.switchButton(), s.checksRow()->toggle(),
                                                            s.updatesRow()->toggle(), s.checkButton()}) {
        EXPECT_FALSE(usable(control));
    }
    // Without a controller a switch changes nothing.
    s.checksRow()->toggle()->setChecked(true);
    sim().settle();
    EXPECT_FALSE(updater().automaticChecks.get());
}

TEST_F(UpdateSettingsSectionTest, ThePluginMessageRowFollowsTheCoordinator) {
    auto& coordinator = PluginUpdateCoordinator::shared();
    auto& s = section();
    s.show();
    // Without a message from the coordinator the row stays hidden instead of showing an empty
    // line.
    EXPECT_FALSE(shown(s.pluginRow()));
    sim().lightroom().install();
    ASSERT_TRUE(PluginInstaller::bundled().install(std::string("14.1"), [] { return false; }).ok());
    // An installed copy that differs from the carried one waits for Lightroom to close.
    const auto info = PluginInstaller::bundled().destination() / PluginInstaller::kInfoFile;
    // The added line makes the installed copy differ from the carried one, which gives the
    // coordinator something to update.
    ASSERT_TRUE(Files::writeAtomically(info, *Files::readRegularFile(info, 1 << 20) + "\n-- changed\n"));
    // The callback reports that Lightroom is running, so the update has to wait and the message
    // appears. The second call below reports it closed, the plug-in is updated, and the message
    // goes away.
    coordinator.reconcile(std::string("14.1"), [] { return true; });
    sim().settle();
    ASSERT_EQ(coordinator.message(), PluginUpdateCoordinator::kWaitsForLightroom);
    EXPECT_TRUE(shown(s.pluginRow()));
    EXPECT_EQ(textOf(s.pluginRow()->titleLabel()), coordinator.message());
    coordinator.reconcile(std::string("14.1"), [] { return false; });
    sim().settle();
    EXPECT_EQ(coordinator.message(), "");
    EXPECT_FALSE(shown(s.pluginRow()));
}

class UpdateWindowTest : public testing::PlatformTest {
protected:
    // The version is the build number and the display version is the text the user reads; the
    // window's sentences are expected to show the second.
    static UpdateFeedItem release(std::string version, std::string displayVersion, std::string page = "") {
        UpdateFeedItem item;
        item.version = std::move(version);
        item.displayVersion = std::move(displayVersion);
        item.infoURL = std::move(page);
        return item;
    }
};

TEST_F(UpdateWindowTest, TheFoundUpdateWindowAnswersOnce) {
    UpdateWindowDriver driver;
    const auto item = release("200", "2.0.0");
    std::vector<UpdateChoice> answers;
    driver.showFoundUpdate(item, "1.0.0", [&](UpdateChoice choice) { answers.push_back(choice); });
    // The pointer is used for the rest of the test, which relies on the driver showing this same
    // window again instead of making a new one.
    auto* window = driver.window();
    ASSERT_TRUE(window);
    render(window, "update-found");
    EXPECT_EQ(textOf(window->titleLabel()), "A new version of Kestrune is available!");
    EXPECT_EQ(textOf(window->textLabel()),
              "Kestrune 2.0.0 is now available\u2014you have 1.0.0. Would you like to install it now?");
    ASSERT_EQ(window->buttons().size(), 3u);
    // Asked relative to the window, so the answer concerns the bar alone and does not depend on
    // whether the window is on the screen.
    EXPECT_FALSE(window->progressBar()->isVisibleTo(window));
    for (const auto& [title, choice] : std::vector<std::pair<std::string, UpdateChoice>>{
             {"Skip This Version", UpdateChoice::skip},
             {"Remind Me Later", UpdateChoice::dismiss},
             {"Install Update", UpdateChoice::install}}) {
        answers.clear();
        // The question has to be shown anew in each round, because a click answers it and hides
        // the window. In the first round it replaces one that was never answered, whose reply must
        // stay silent.
        driver.showFoundUpdate(item, "1.0.0", [&](UpdateChoice c) { answers.push_back(c); });
        window->button(title)->click();
        // The whole list is compared, so a second reply to the same click would fail the test as
        // well.
        EXPECT_EQ(answers, std::vector<UpdateChoice>{choice}) << title;
        EXPECT_FALSE(window->isVisible());
    }
    // Closing the window is a dismissal.
    answers.clear();
    driver.showFoundUpdate(item, "1.0.0", [&](UpdateChoice c) { answers.push_back(c); });
    // Nobody pressed a button here, yet the waiting reply must still be called once, or the
    // framework would be left without an answer.
    window->close();
    EXPECT_EQ(answers, std::vector<UpdateChoice>{UpdateChoice::dismiss});
}

// A release that is informational here offers its web page where another offers its install.
TEST_F(UpdateWindowTest, TheInformationalWindowOffersTheReleasesPage) {
    UpdateWindowDriver driver;
    const auto item = release("300", "3.0", "https://kestrune.test/3.0");
    std::vector<UpdateChoice> answers;
    driver.showInformationalUpdate(item, "2.0.0", [&](UpdateChoice c) { answers.push_back(c); });
    auto* window = driver.window();
    ASSERT_TRUE(window);
    render(window, "update-informational");
    EXPECT_EQ(textOf(window->titleLabel()), "A new version of Kestrune is available!");
    EXPECT_EQ(textOf(window->textLabel()),
              "Kestrune 3.0 is now available\u2014you have 2.0.0. Would you like to learn more about this update on the web?");
    std::vector<std::string> titles;
    for (auto* button : window->buttons()) titles.push_back(button->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"Skip This Version", "Remind Me Later", "Learn More\u2026"}));
    EXPECT_TRUE(window->button("Learn More\u2026")->isDefault());
    window->button("Learn More\u2026")->click();
    // Opening the page does not install anything, so the framework is told dismiss, and the
    // release is not marked as skipped.
    EXPECT_EQ(answers, std::vector<UpdateChoice>{UpdateChoice::dismiss});
    EXPECT_EQ(sim().session().openedURLs(), std::vector<std::string>{"https://kestrune.test/3.0"});
    EXPECT_FALSE(window->isVisible());
    answers.clear();
    driver.showInformationalUpdate(item, "2.0.0", [&](UpdateChoice c) { answers.push_back(c); });
    window->button("Skip This Version")->click();
    EXPECT_EQ(answers, std::vector<UpdateChoice>{UpdateChoice::skip});
    // The count is still the one from the earlier click, as the list of opened pages is not
    // cleared in between.
    EXPECT_EQ(sim().session().openedURLs().size(), 1u) << "only Learn More opens the page";
}

// The window comes up centred on the session's screen, wherever and however large that screen is
// drawn, and stays whole within its visible frame when a taller answer follows while it shows.
TEST_F(UpdateWindowTest, ComesUpCentredOnTheSessionsScreenAndStaysWholeOnItWhenItGrows) {
    // Restores the mapping in its destructor, so a failed ASSERT that leaves the test early cannot
    // pass the changed mapping on to other tests.
    struct MappingRestored {
        ~MappingRestored() { SessionScreen::setMapping({}); }
    } restored;
    // Set before the area is read and the window is made, so both use the same mapping. With an
    // offset and a scale unlike the plain ones, a window placed without the mapping would not end
    // up in the centre.
    SessionScreen::setMapping({QPointF(200, 100), 0.5});
    const auto area = SessionScreen::mainScreenVisibleArea();
    ASSERT_TRUE(area);
    const auto centredOnScreen = [&](QWidget* window) {
        const QPoint offset = window->frameGeometry().center() - area->center();
        // One pixel of difference is allowed because the centre of a rectangle is rounded to whole
        // pixels, so an even and an odd size cannot share an exact middle.
        return std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1;
    };
    UpdateWindowDriver driver;
    const auto item = release("200", "2.0.0");
    driver.showProgress({"Checking for updates\u2026", -1});
    auto* window = driver.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(centredOnScreen(window)) << "at " << window->frameGeometry().x() << ", " << window->frameGeometry().y();
    // Moved down to the screen's bottom edge while it checks; its answer is taller.
    const int shortHeight = window->frameGeometry().height();
    // In Qt the bottom of a rectangle is its last row, top plus height minus one, hence the added
    // one. With a bottom of 499 and a height of 120 the window moves to 380 and covers rows 380 to
    // 499.
    window->move(area->left() + 10, area->bottom() + 1 - shortHeight);
    driver.showFoundUpdate(item, "1.0.0", [](UpdateChoice) {});
    const QRect grown = window->frameGeometry();
    // Makes sure that the window really grew; with an unchanged height it would stay on the screen
    // without being moved.
    EXPECT_GT(grown.height(), shortHeight);
    EXPECT_TRUE(area->contains(grown)) << "its bottom at " << grown.bottom() << ", the screen's at " << area->bottom();
    EXPECT_EQ(grown.left(), area->left() + 10) << "moved no more than it must";
    // The window moves up only as far as its new height needs: the bottom rests on the screen's
    // edge and the left side stays where it was put.
    EXPECT_EQ(grown.bottom(), area->bottom());
    // Answered and gone, the next window comes up centred again.
    window->button("Remind Me Later")->click();
    driver.showUpToDate("1.0.0");
    EXPECT_TRUE(centredOnScreen(window));
}

TEST_F(UpdateWindowTest, ProgressUpToDateAndErrors) {
    UpdateWindowDriver driver;
    driver.showProgress({"Downloading update\u2026", 0.25});
    auto* window = driver.window();
    EXPECT_TRUE(window->progressBar()->isVisibleTo(window));
    // The bar counts in thousandths, so a fraction of 0.25 becomes 250.
    EXPECT_EQ(window->progressBar()->value(), 250);
    EXPECT_TRUE(window->buttons().empty());
    driver.showProgress({"Installing update\u2026", -1});
    // A negative fraction means that the progress is not known. The range then becomes zero to
    // zero, which Qt draws as a busy bar without a value.
    EXPECT_EQ(window->progressBar()->maximum(), 0) << "indeterminate";
    driver.showUpToDate("1.0.0");
    EXPECT_EQ(textOf(window->titleLabel()), "You\u2019re up to date!");
    EXPECT_EQ(textOf(window->textLabel()), "Kestrune 1.0.0 is currently the newest version available.");
    driver.showError("The update's signature is not valid.");
    render(window, "update-error");
    EXPECT_EQ(textOf(window->textLabel()), "The update's signature is not valid.");
    // The error has a single button to close it, and pressing that hides the window although no
    // reply is waiting.
    window->button("OK")->click();
    EXPECT_FALSE(window->isVisible());
}

// The window is made once and shown again with each answer: every time it takes the height its
// texts need at its width, whether the earlier answer was shorter or longer.
TEST_F(UpdateWindowTest, AReusedWindowTakesTheHeightOfItsNewTexts) {
    UpdateWindowDriver driver;
    const auto item = release("200", "2.0.0");
    driver.showUpToDate("1.0.0");
    auto* window = driver.window();
    ASSERT_TRUE(window);
    // Heights are compared with each other and not with fixed numbers, since they depend on the
    // fonts in use.
    const int upToDate = window->height();
    window->button("OK")->click();
    // A check shows its progress, then its answer in the same window.
    driver.showProgress({"Checking for updates\u2026", -1});
    driver.showFoundUpdate(item, "1.0.0", [](UpdateChoice) {});
    render(window, "update-found-after-up-to-date");
    // The helper asked for a width of 560, so this shows that the window keeps its own width. The
    // height comparisons rely on that, because the line breaks depend on the width.
    EXPECT_EQ(window->width(), 460);
    const int found = window->height();
    EXPECT_GT(found, upToDate) << "its text takes two lines, the earlier answer's one";
    window->button("Remind Me Later")->click();
    driver.showUpToDate("1.0.0");
    render(window, "update-up-to-date-after-found");
    // The height must come back to exactly the first value, which a window that only ever grows
    // would not manage.
    EXPECT_EQ(window->height(), upToDate) << "a shorter answer leaves no empty room below it";
}

}  // namespace
}  // namespace kestrune
