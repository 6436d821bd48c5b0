/*
 * Drives the settings window as a whole: tabs, Quick Edit cards, login and update state, reset and
 * appearance. SettingsViewTest::open() builds the window through KestruneSettingsController; the
 * tests then select a tab, post a notification, change defaults() or the simulated system, and
 * read the view, mostly after sim().settle() or sim().advance(). QuickEditPageTest takes the Quick
 * Edit page without the other tabs. The stored setupCompleted decides whether Setup is the first
 * tab, so tests that need only the regular tabs store true before open(). The correction services,
 * the autopilot and the pointer are shared objects that the view and the tests both touch.
 */
#include "Kestrune/Settings/KestruneSettingsView.hpp"

#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/Corrections/CorrectionService.hpp"
#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Recorder/KestruneDialogHost.hpp"
#include "Kestrune/Recorder/ShortcutDialogContent.hpp"
#include "Kestrune/Settings/KestruneSettingsController.hpp"
#include "Kestrune/Settings/QuickEditSettingsPage.hpp"
#include "Kestrune/Interface/SettingsCards.hpp"
#include "Kestrune/Setup/SettingsPointer.hpp"
#include "Kestrune/Settings/SettingsTabsModel.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/App/ShellFixtures.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"
#include "Kestrune/ShortcutEditor/ShortcutEditorPage.hpp"
#include "Kestrune/ShortcutEditor/ShortcutKeyField.hpp"
#include "Kestrune/Foundation/ShortcutReveal.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "Support/UpdateFixtures.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/ViewFit.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <any>
#include <cstdlib>

namespace kestrune {
namespace {

using Issue = ConnectionSnapshot::Issue;

class SettingsViewTest : public testing::PlatformTest {
protected:
    // Makes the controller on the first call and reuses it on later ones, so whatever the window
    // should start from, such as defaults or the autopilot's snapshot, has to be set before it.
    // The returned view must not be used after controller_.reset().
    KestruneSettingsView& open() {
        if (!controller_) controller_ = std::make_unique<KestruneSettingsController>();
        controller_->show();
        sim().settle();
        return *controller_->view();
    }
    KestruneSettingsController& controller() { return *controller_; }
    // Posts with the object under objectKey, or with no such entry when it is left out, which a
    // receiver can tell apart from a value of false. Settles before it returns, so callers can
    // check the view at once.
    void post(const char* name, std::optional<std::any> object = std::nullopt) {
        Notification notice{name, nullptr, {}};
        if (object) notice.userInfo[ShellNotifications::objectKey] = *object;
        platform().notifications.post(notice);
        sim().settle();
    }
    std::unique_ptr<KestruneSettingsController> controller_;
};

TEST_F(SettingsViewTest, TheSetupTabExistsUntilSetupIsCompleted) {
    auto& view = open();
    EXPECT_EQ(view.tabIDs(), (std::vector<std::string>{"setup", "shortcuts", "correction", "interface", "general", "about"}));
    EXPECT_EQ(view.selectedTab(), "setup");
    EXPECT_EQ(view.tabs()->pageCount(), 6);
    // The selected tab is the one that disappears, so the view has to move to shortcuts and stores
    // that as settingsLastPage; the six pages become five.
    defaults().set("setupCompleted", true);
    sim().settle();
    EXPECT_EQ(view.selectedTab(), "shortcuts");
    EXPECT_EQ(view.tabs()->pageCount(), 5);
    EXPECT_EQ(defaults().string("settingsLastPage"), std::optional<std::string>("shortcuts"));
    view.select("interface");
    defaults().set("setupCompleted", false);
    sim().settle();
    EXPECT_EQ(view.selectedTab(), "interface") << "a change back selects nothing";
    EXPECT_EQ(view.tabs()->pageCount(), 6);
}

TEST_F(SettingsViewTest, LeavingShortcutsTellsTheEditorAndOnlyRegularPagesAreRemembered) {
    defaults().set("setupCompleted", true);
    auto& view = open();
    int closes = 0;
    auto observer = platform().notifications.addObserver(ShellNotifications::shortcutsPanelDidClose, nullptr,
                                                         DeliveryQueue::postingThread, [&](const Notification&) { ++closes; });
    view.select("general");
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(defaults().string("settingsLastPage"), std::optional<std::string>("general"));
    view.select("about");
    // Going from general to about counts as well: the notice goes out here although Shortcuts
    // wasn't the tab being left.
    EXPECT_EQ(closes, 2);
    view.select("shortcuts");
    EXPECT_EQ(closes, 2) << "selecting Shortcuts posts nothing";
    // The settings key rows' request selects Shortcuts.
    view.select("correction");
    ShortcutReveal::shared().pending = "wb";
    post(ShortcutReveal::shortcutRevealRequested, std::string("wb"));
    EXPECT_EQ(view.selectedTab(), "shortcuts");
}

TEST_F(SettingsViewTest, TheShortcutsPageIsTheEditorOverTheConfiguredCommands) {
    defaults().set("setupCompleted", true);
    auto& view = open();
    // Index 0 is Shortcuts because setupCompleted was stored before open(); with Setup present it
    // would be 1.
    auto* page = dynamic_cast<ShortcutEditorPage*>(view.tabs()->pageView(0));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->model().filter(), KeyboardAssignmentsModel::Filter::mine);
    EXPECT_EQ(page->model().search(), "");

    // A key stored while another page is in front is on the list when Shortcuts comes back.
    view.select("general");
    sim().settle();
    EXPECT_FALSE(page->isVisible());
    // Saved straight to the defaults while the editor is hidden, so the model has to have the new
    // binding by the time the tab is back in front.
    KeyboardAssignments::save(RecordedShortcut{40, RecordedShortcut::kCommand, "K"}, "crop", defaults());
    view.select("shortcuts");
    sim().settle();
    EXPECT_EQ(page->model().bindings.get().count("crop"), 1u);

    // A reveal request from elsewhere selects the tab and the editor selects the row.
    view.select("correction");
    // The mode name travels both in pending and as the notification's object. Setting pending
    // first means it is in place when the tab comes up; it must be empty again once the row is
    // selected, and wb becomes the row tool:wb.
    ShortcutReveal::shared().pending = "wb";
    post(ShortcutReveal::shortcutRevealRequested, std::string("wb"));
    EXPECT_EQ(view.selectedTab(), "shortcuts");
    EXPECT_EQ(page->model().selectedRow.get(), std::optional<std::string>("tool:wb"));
    EXPECT_FALSE(ShortcutReveal::shared().pending);
}

TEST_F(SettingsViewTest, SelectCorrectionAppliesTheFocusOnEveryRequest) {
    defaults().set("setupCompleted", true);
    auto& view = open();
    // focus is what the view remembers of the request, card the Quick Edit card that it leads to.
    // They differ where several names share a card: brushFeather is kept as such and opens brush.
    struct Case {
        std::optional<std::any> object;
        const char* focus;
        const char* card;
    };
    // A string is taken as it is, true means whiteBalance and false exposure. No object, or one of
    // another type such as the number 42, falls back to exposure.
    const std::vector<Case> cases = {
        {std::any(std::string("crop")), "crop", "crop"},
        {std::any(true), "whiteBalance", "whiteBalance"},
        {std::any(false), "exposure", "exposure"},
        {std::nullopt, "exposure", "exposure"},
        {std::any(42), "exposure", "exposure"},
        {std::any(std::string("brushFeather")), "brushFeather", "brush"},
        {std::any(std::string("")), "", "exposure"},
    };
    for (const auto& c : cases) {
        post(ShellNotifications::kestruneSelectCorrection, c.object);
        EXPECT_EQ(view.selectedTab(), "correction");
        EXPECT_EQ(view.correctionTab(), c.focus);
        ASSERT_NE(view.quickEditPage(), nullptr);
        EXPECT_EQ(view.quickEditPage()->selected(), c.card) << c.focus;
    }
    // The user picks another edit in the sidebar; the same request again still shows its edit.
    post(ShellNotifications::kestruneSelectCorrection, std::string("crop"));
    view.quickEditPage()->sidebarButton("brush")->click();
    EXPECT_EQ(view.quickEditPage()->selected(), "brush");
    // The request carries the same value as the one before the sidebar click. A view that reacted
    // only to a changed value would stay on brush.
    post(ShellNotifications::kestruneSelectCorrection, std::string("crop"));
    EXPECT_EQ(view.quickEditPage()->selected(), "crop");
}

TEST_F(SettingsViewTest, LaunchAtLoginFollowsTheSystemAndExplainsAFailure) {
    auto& items = sim().loginItems();
    defaults().set("setupCompleted", true);
    auto& view = open();
    view.select("general");
    sim().settle();
    ASSERT_NE(view.loginRow(), nullptr);
    struct Case {
        LoginItemStatus status;
        bool enabled;
        bool approval;
        const char* description;
    };
    // requiresApproval counts as on although the user still has to approve it, so the checked
    // switch and the approval row show together. notFound is treated like notRegistered.
    for (const auto& c : std::vector<Case>{
             {LoginItemStatus::enabled, true, false, "Launch at login is enabled."},
             {LoginItemStatus::requiresApproval, true, true, "Approve launch at login in macOS Settings."},
             {LoginItemStatus::notRegistered, false, false, "Launch at login is disabled."},
             {LoginItemStatus::notFound, false, false, "Launch at login is disabled."},
         }) {
        items.setStatus(c.status);
        view.refreshLoginStatus();
        sim().settle();
        EXPECT_EQ(view.loginEnabled(), c.enabled);
        EXPECT_EQ(view.loginNeedsApproval(), c.approval);
        EXPECT_EQ(view.loginDescription(), c.description);
        EXPECT_EQ(view.loginRow()->toggle()->isChecked(), c.enabled);
        // isVisibleTo asks whether the row would show if the view did, so the result doesn't hang
        // on the window being on screen.
        EXPECT_EQ(view.approvalRow()->isVisibleTo(&view), c.approval);
    }
    items.setStatus(LoginItemStatus::requiresApproval);
    view.refreshLoginStatus();
    sim().settle();
    EXPECT_EQ(view.approvalRow()->titleLabel()->text().toStdString(), "Approve launch at login in macOS Settings.");
    view.approvalButton()->click();
    EXPECT_EQ(items.settingsOpened(), 1);

    // The switch has to be off first, so that the click below asks to register.
    items.setStatus(LoginItemStatus::notRegistered);
    view.refreshLoginStatus();
    sim().settle();
    items.failRegister("The operation couldn\u2019t be completed. Operation not permitted");
    view.loginRow()->toggle()->click();
    sim().settle();
    EXPECT_EQ(view.message(), "Could not change launch at login: The operation couldn\u2019t be completed. Operation not permitted");
    EXPECT_TRUE(view.messageLabel()->isVisibleTo(&view));
    EXPECT_FALSE(view.loginRow()->toggle()->isChecked()) << "back to what the system reports";
    // Takes the failure away. The second click registers, which empties the old message and makes
    // two requests in all, the refused one included.
    items.failRegister(std::nullopt);
    view.loginRow()->toggle()->click();
    sim().settle();
    EXPECT_EQ(view.message(), "");
    EXPECT_TRUE(view.loginRow()->toggle()->isChecked());
    EXPECT_EQ(items.registerRequests(), 2);
}

TEST_F(SettingsViewTest, TheStatusRefreshActsOnlyWhileAStatusTabIsOnScreen) {
    defaults().set("setupCompleted", true);
    auto& view = open();
    view.select("general");
    sim().settle();
    EXPECT_FALSE(view.accessibility());
    sim().session().setTrusted(true);
    // 2.1 seconds is enough for the next refresh on General. The checks that nothing is refreshed
    // wait 4.1, long enough for a running refresh to have shown.
    sim().advance(2.1);
    EXPECT_TRUE(view.accessibility());

    view.select("interface");
    sim().session().setTrusted(false);
    sim().advance(4.1);
    EXPECT_TRUE(view.accessibility()) << "Interface shows no status";
    view.select("about");
    EXPECT_FALSE(view.accessibility()) << "a change of tab refreshes at once";
    sim().session().setTrusted(true);
    controller().window()->miniaturize();
    sim().advance(4.1);
    EXPECT_FALSE(view.accessibility()) << "no refresh while miniaturised";
    controller().show();
    EXPECT_TRUE(view.accessibility()) << "showing the window refreshes";
}

TEST_F(SettingsViewTest, SelectConnectionPointsAtTheControlAndAnotherTabEndsIt) {
    defaults().set("setupCompleted", true);
    auto& autopilot = FirstRunAutopilot::shared();
    // Guidance and snapshot are in place before the view opens; with an outdated plug-in the
    // request leads to the plug-in card on General.
    autopilot.guidance = testing::guidanceOf(FirstRunGuidance::Level::action);
    autopilot.snapshot = testing::snapshotWith(Issue::pluginOutdated);
    auto& view = open();
    post(ShellNotifications::kestruneSelectConnection);
    EXPECT_EQ(view.selectedTab(), "general");
    EXPECT_EQ(SettingsPointer::shared().target.get(), SettingsDestination::Target::plugin);
    // Selecting the tab that is already in front isn't a change, so the pointer stays.
    view.select("general");
    EXPECT_EQ(SettingsPointer::shared().target.get(), SettingsDestination::Target::plugin);
    view.select("interface");
    EXPECT_EQ(SettingsPointer::shared().target.get(), std::nullopt);
    view.select("general");
    EXPECT_EQ(SettingsPointer::shared().target.get(), std::nullopt) << "coming back does not bring it back";

    // While setup isn't completed the same request goes to the Setup tab and sets no pointer.
    defaults().set("setupCompleted", false);
    sim().settle();
    post(ShellNotifications::kestruneSelectConnection);
    EXPECT_EQ(view.selectedTab(), "setup");
    EXPECT_EQ(SettingsPointer::shared().target.get(), std::nullopt);
}

TEST_F(SettingsViewTest, TheAboutTabIsBadgedWhileTheConnectionHasAProblem) {
    defaults().set("setupCompleted", true);
    auto& view = open();
    sim().settle();
    const auto& badged = SettingsTabsModel::shared().badged.get();
    // The expectation is computed from the view's own connection instead of being fixed, so the
    // test holds whatever state the check found. 4 is About in the five tabs: shortcuts 0,
    // correction 1, interface 2, general 3, about 4.
    const bool problem = view.connection().issue() != Issue::lightroomClosed && view.connection().issue() != Issue::ready;
    EXPECT_EQ(badged.count(4) == 1, problem) << toString(view.connection().issue());
}

TEST_F(SettingsViewTest, AConfirmedResetRestoresTheDefaultsInItsOrder) {
    defaults().set("setupCompleted", true);
    defaults().set("showMenuBarIcon", false);
    testing::ScopedUpdateHost host;
    testing::configureUpdates(sim(), testing::TestSigningKey().publicKeyBase64());
    auto& updater = KestruneUpdater::shared();
    updater.start();
    sim().settle();
    ASSERT_TRUE(updater.controller);
    // Automatic checks are switched off, like the menu bar icon above, so that the reset has
    // something to change. automaticChecks follows the framework's value after the settle.
    updater.controller->updater().setAutomaticallyChecksForUpdates(false);
    sim().settle();
    ASSERT_FALSE(updater.automaticChecks.get());
    auto& view = open();
    view.select("general");
    sim().settle();
    // askReset() puts up the question; the test then presses the dialog's own confirm button, so
    // the path through the dialog host is covered too.
    view.askReset();
    sim().settle();
    ASSERT_TRUE(view.confirmation().get().has_value());
    const auto& question = *view.confirmation().get();
    EXPECT_EQ(question.title, "Reset Kestrune settings?");
    EXPECT_EQ(question.detail, "The app settings will return to their default values.");
    EXPECT_EQ(question.confirmLabel, "Reset");
    EXPECT_EQ(question.cancelLabel, std::optional<std::string>("Cancel"));
    EXPECT_TRUE(question.destructive);
    ASSERT_NE(view.dialogHost()->content(), nullptr);
    view.dialogHost()->content()->button(ShortcutDialog::Button::Role::confirm)->click();
    sim().settle();
    EXPECT_TRUE(view.defaultsRestored());
    EXPECT_TRUE(defaults().boolean("showMenuBarIcon"));
    EXPECT_TRUE(updater.automaticChecks.get()) << "no entry in the information list: on";
    EXPECT_FALSE(CorrectionService::shared().enabled.get());
    EXPECT_EQ(view.backupSection()->resetRow()->detailLabel()->text().toStdString(), "Settings reset.");
    EXPECT_EQ(view.message(), "");

    // The framework's own entry says off.
    updater.controller->updater().setAutomaticallyChecksForUpdates(true);
    // The entry in the information list decides what the default is: checks were just switched on,
    // and the restore turns them off because the entry says false.
    testing::editInfo(sim(), {{UpdateFrameworkKeys::kAutomaticChecks, PlistValue(false)}});
    view.restoreDefaults();
    sim().settle();
    EXPECT_FALSE(updater.automaticChecks.get());
    // Without a configured updater the step is skipped.
    testing::editInfo(sim(), {{KestruneUpdater::kEnabledKey, std::nullopt}});
    view.restoreDefaults();
    sim().settle();
    EXPECT_FALSE(updater.controller->updater().automaticallyChecksForUpdates()) << "left as it was";
}

class QuickEditPageTest : public testing::PlatformTest {};

TEST_F(QuickEditPageTest, TheFocusNamesACard) {
    // Names of cards map to themselves and the two brush tools to brush. Matching is exact: Crop
    // with a capital and the key name wb are unknown and give exposure.
    for (const auto& [focus, card] : std::vector<std::pair<std::string, std::string>>{
             {"brushSize", "brush"}, {"brushFeather", "brush"}, {"exposure", "exposure"},
             {"whiteBalance", "whiteBalance"}, {"crop", "crop"}, {"brush", "brush"}, {"", "exposure"},
             {"wb", "exposure"}, {"Crop", "exposure"}}) {
        EXPECT_EQ(QuickEditSettingsPage::normalized(focus), card) << focus;
    }
}

TEST_F(QuickEditPageTest, TheConnectionCardStaysUntilAllThreeServicesHaveTheModule) {
    QuickEditSettingsPage page("exposure");
    auto& exposure = CorrectionService::shared();
    auto& whiteBalance = CorrectionService::whiteBalance();
    auto& crop = CorrectionService::crop();
    exposure.moduleAvailable = true;
    whiteBalance.moduleAvailable = true;
    // Two of three services have the module, and that isn't enough to take the connection card
    // away.
    crop.moduleAvailable = false;
    sim().settle();
    EXPECT_TRUE(page.connectionCardShown());
    crop.moduleAvailable = true;
    sim().settle();
    EXPECT_FALSE(page.connectionCardShown());
}

TEST_F(QuickEditPageTest, TheBrushSwitchWritesBothScrubsAndInvalidatesBoth) {
    // Only the size scrub is stored as on. That already makes the brush card count as on, and the
    // click then has to write both keys.
    defaults().set("brushSizeScrubEnabled", true);
    QuickEditSettingsPage page("brushSize");
    EXPECT_EQ(page.selected(), "brush");
    EXPECT_TRUE(page.isOn("brush"));
    EXPECT_TRUE(page.cardSwitch("brush")->isChecked());
    // Taken before the click. Each controller's generation has to grow, by however much, as the
    // sign that both were invalidated.
    const auto size = BrushSizeScrubController::shared().generation();
    const auto feather = BrushSizeScrubController::feather().generation();
    page.cardSwitch("brush")->click();
    sim().settle();
    ASSERT_TRUE(defaults().contains("brushFeatherScrubEnabled"));
    EXPECT_FALSE(defaults().boolean("brushSizeScrubEnabled"));
    EXPECT_FALSE(defaults().boolean("brushFeatherScrubEnabled"));
    EXPECT_GT(BrushSizeScrubController::shared().generation(), size);
    EXPECT_GT(BrushSizeScrubController::feather().generation(), feather);
    EXPECT_FALSE(page.isOn("brush"));

    // A brush key recorded elsewhere shows without a rebuild; other changes leave the keys alone.
    const auto before = page.featherKey();
    defaults().set("brushSizeScrubKey", 2);
    sim().settle();
    EXPECT_EQ(page.sizeKey().keyCode, 2);
    EXPECT_EQ(page.keyRow("size")->keyCap()->text().toStdString(), page.sizeKey().label());
    defaults().set("showMenuBarIcon", false);
    sim().settle();
    EXPECT_EQ(page.featherKey(), before);
}

TEST_F(QuickEditPageTest, LockedModeAppearsWithTheTapModeAndARefusalShowsOnItsCardOnly) {
    QuickEditSettingsPage page("crop");
    EXPECT_FALSE(page.lockedModeRow()->isVisibleTo(&page));
    // The locked mode hangs on two things: the tap mode brings up its row, while its button stays
    // disabled as long as the straighten correction is off.
    page.optionRow("Enter and exit with a tap")->toggle()->click();
    sim().settle();
    EXPECT_TRUE(CorrectionService::crop().cropToggleKey());
    EXPECT_TRUE(page.lockedModeRow()->isVisibleTo(&page));
    EXPECT_FALSE(page.lockedModeButton()->isEnabled()) << "the straighten correction is off";

    // With the standalone application running the service refuses to switch on. The switch has to
    // jump back and the reason appear on the exposure card.
    sim().session().launchApplication(std::string(CorrectionService::kStandaloneBundleIdentifier), "Quorvale", false);
    page.select("exposure");
    page.cardSwitch("exposure")->click();
    sim().settle();
    EXPECT_FALSE(page.cardSwitch("exposure")->isChecked());
    EXPECT_FALSE(page.isOn("exposure"));
    EXPECT_EQ(page.statusLine("exposure")->text().toStdString(), CorrectionService::kCloseStandaloneMessage);
    EXPECT_TRUE(page.statusLine("exposure")->isVisibleTo(&page));
    // Measured against its own card instead of the page, so the answer doesn't depend on which
    // card the page has in front.
    EXPECT_FALSE(page.statusLine("whiteBalance")->isVisibleTo(page.card("whiteBalance")));
}

TEST_F(QuickEditPageTest, TheAvailabilityRefreshRunsOnlyWhileTheWindowIsVisible) {
    KestruneSettingsController controller([] { return new QuickEditSettingsPage("exposure"); },
                                          [] { return new QWidget(); });
    controller.show();
    sim().settle();
    auto& exposure = CorrectionService::shared();
    ASSERT_FALSE(exposure.moduleAvailable.get()) << "no plug-in installed";
    // A value planted against the facts: no plug-in is installed, so the next refresh puts it back
    // to false. As long as it stays true, no refresh has run.
    exposure.moduleAvailable = true;
    controller.window()->miniaturize();
    sim().advance(4.1);
    EXPECT_TRUE(exposure.moduleAvailable.get()) << "no refresh while miniaturised";
    controller.window()->deminiaturize();
    sim().advance(2.1);
    EXPECT_FALSE(exposure.moduleAvailable.get()) << "the next tick re-checks";
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

// Renders every page in the light and the dark appearance for a person to look at, when
// KESTRUNE_RENDER_DIR names a folder: General with the approval row and an error line, each Quick
// Edit card, and the plug-in card's outlined button.
// Rows are laid out at the column's final width (a wrapped detail gets the lines it needs, not
// those of a wider column), and secondary texts take the window's text colour in either appearance,
// however early they were made.
TEST_F(SettingsViewTest, RowsFitTheirTextAndSecondaryTextsFollowTheAppearance) {
    defaults().set("setupCompleted", true);
    for (bool dark : {false, true}) {
        sim().systemSettings().setDarkAppearance(dark);
        // requiresApproval counts as on, so setLaunchAtLogin(false) tries to unregister, fails,
        // and leaves an error line. That gives General a text which appears only after the page
        // was laid out.
        sim().loginItems().setStatus(LoginItemStatus::requiresApproval);
        sim().loginItems().failUnregister("Operation not permitted");
        // A fresh window is built under the new appearance; references from the earlier open() end
        // here.
        controller_.reset();
        auto& view = open();
        for (const char* tab : {"general", "interface"}) {
            view.select(tab);
            sim().settle();
            // Rows shown and texts changed after the page was laid out.
            if (std::string(tab) == "general") view.setLaunchAtLogin(false);
            sim().settle();
            for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();  // the window system's layout passes
            // The rows' class has no meta-object of its own: find them among all widgets.
            std::vector<SettingsRow*> rows;
            for (auto* widget : controller().window()->findChildren<QWidget*>()) {
                auto* row = dynamic_cast<SettingsRow*>(widget);
                if (row && row->isVisible()) rows.push_back(row);
            }
            ASSERT_FALSE(rows.empty()) << tab;
            for (auto* row : rows) {
                const std::string title = row->titleLabel()->text().toStdString();
                // heightForWidth gives the height that the wrapped text needs at the row's real
                // width. A row laid out for a wider column would have fewer lines and come out too
                // short.
                EXPECT_GE(row->height(), row->heightForWidth(row->width())) << tab << ": " << title;
                if (!row->detailLabel()->isVisible()) continue;
                const QColor detail = row->detailLabel()->palette().color(QPalette::WindowText);
                const QColor primary = row->titleLabel()->palette().color(QPalette::WindowText);
                // rgb() leaves out transparency, so this compares the colour alone; what sets the
                // secondary text apart is its alpha, checked on the next line.
                EXPECT_EQ(detail.rgb(), primary.rgb()) << (dark ? "dark: " : "light: ") << title;
                EXPECT_LT(detail.alphaF(), 0.7) << title;
                // Lightness runs from 0 to 255, so text lies above 128 on a dark window and at or
                // below it on a light one.
                EXPECT_EQ(primary.lightness() > 128, dark) << title;
            }
        }
        // The shortcut list's key fields (a styled button inside a scrolled list) and row titles.
        view.select("shortcuts");
        sim().settle();
        int keyFields = 0;
        for (auto* widget : controller().window()->findChildren<QWidget*>()) {
            if (!widget->isVisible()) continue;
            std::optional<QColor> text;
            if (auto* field = dynamic_cast<ShortcutKeyField*>(widget)) {
                ++keyFields;
                // The Active group is named because an inactive window may use other colours.
                text = field->findChild<QPushButton*>()->palette().color(QPalette::Active, QPalette::ButtonText);
            } else if (widget->objectName() == "title") {
                text = widget->palette().color(QPalette::Active, QPalette::WindowText);
            }
            if (text) {
                EXPECT_EQ(text->lightness() > 128, dark) << widget->metaObject()->className();
            }
        }
        // Without this the loop could pass by finding no key field at all.
        EXPECT_GT(keyFields, 0);
    }
}

// Every card's badge names a symbol that has a drawing, on every page.
TEST_F(SettingsViewTest, EveryCardBadgeHasADrawing) {
    testing::ScopedUpdateHost host;
    auto& view = open();
    // Counts finds, not different icons: the search covers the whole window, hidden widgets too,
    // so a badge can turn up under more than one tab. It only has to be above zero.
    int badges = 0;
    for (const auto& tab : view.tabIDs()) {
        view.select(tab);
        sim().settle();
        for (auto* widget : controller().window()->findChildren<QWidget*>()) {
            auto* icon = dynamic_cast<SettingsCardIcon*>(widget);
            if (!icon) continue;
            ++badges;
            EXPECT_TRUE(SymbolIcons::knows(icon->symbol())) << tab << ": " << icon->symbol();
        }
    }
    EXPECT_GT(badges, 0);
}

// Every page in both appearances, laid out as the window shows it: each text fits (and each page
// is kept as a PNG under KESTRUNE_RENDER_DIR for a person to look at).
TEST_F(SettingsViewTest, RendersEveryPageInBothAppearances) {
    for (bool dark : {false, true}) {
        sim().systemSettings().setDarkAppearance(dark);
        const QString suffix = dark ? "-dark" : "-light";
        auto autopilot = &FirstRunAutopilot::shared();
        autopilot->guidance = testing::guidanceOf(FirstRunGuidance::Level::action);
        auto snapshot = testing::snapshotWith(Issue::pluginMissing);
        snapshot.lightroomRunning = true;
        autopilot->snapshot = snapshot;
        sim().loginItems().setStatus(LoginItemStatus::requiresApproval);
        sim().loginItems().failUnregister("Operation not permitted");
        controller_.reset();
        auto& view = open();
        // Waits for the view and the window system to settle before measuring. The window has to
        // keep 700 by 526 on every page, so a page with longer texts must fit instead of making
        // the window grow.
        auto grab = [&](const QString& name) {
            sim().settle();
            for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();  // the window system's layout passes
            EXPECT_EQ(controller().window()->size(), QSize(700, 526)) << name.toStdString();
            testing::expectViewFits(*controller().window(), ("Settings" + name + suffix).toStdString());
        };
        grab("Setup");
        // Lightroom runs without the plug-in: the step's longest detail.
        auto running = testing::snapshotWith(Issue::lightroomClosed);
        running.lightroomRunning = true;
        autopilot->snapshot = running;
        auto notRunning = testing::guidanceOf(FirstRunGuidance::Level::attention, "Kestrune is not running in Lightroom");
        notRunning.detail =
            "Most likely the plug-in is switched off. In Lightroom open File, Plug-in Manager, select Kestrune and "
            "click Enable (or Reload). If it is not in the list at all, click Add and choose the Kestrune.lrplugin "
            "folder (Show plug-in folder). If it already shows as enabled, restart Lightroom.";
        notRunning.primary = FirstRunAction::enablePlugin;
        notRunning.secondary = FirstRunAction::restartLightroom;
        autopilot->guidance = notRunning;
        sim().advance(3);
        grab("SetupNotRunning");
        defaults().set("setupCompleted", true);
        sim().settle();
        // The correction tab isn't in the list because its cards are drawn one by one further
        // down.
        for (const char* tab : {"shortcuts", "interface", "about"}) {
            view.select(tab);
            grab(QString::fromUtf8(tab));
        }
        view.select("general");
        sim().settle();
        view.setLaunchAtLogin(false);
        grab("General");
        platform().notifications.post(ShellNotifications::kestruneSelectConnection);
        grab("GeneralPointedPlugin");
        for (const char* card : {"exposure", "whiteBalance", "crop", "brush"}) {
            post(ShellNotifications::kestruneSelectCorrection, std::string(card));
            grab(QString("QuickEdit-") + card);
        }
        // Brings the Setup tab back, so the pass for the dark appearance can start with it as the
        // first one did.
        defaults().set("setupCompleted", false);
        sim().settle();
    }
}

}  // namespace
}  // namespace kestrune
