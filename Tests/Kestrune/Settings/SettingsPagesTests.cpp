/*
 * Builds the settings rows, the interface page and the plug-in card on their own, without the
 * settings window, and drives them with clicks, sent events and stored values. What a click does
 * is read straight back from defaults(), a notification or the counters behind FirstRunAutopilot's
 * env. The other direction, a value changed behind a widget's back, needs sim().settle() before
 * the widget is read. The plug-in card is covered in two steps: PluginCardState::make turns a
 * snapshot and guidance into texts and actions, and PluginSettingsSection shows the result for the
 * autopilot's current snapshot.
 */
#include "Kestrune/Settings/InterfaceSettingsPage.hpp"
#include "Kestrune/Settings/PluginSettingsSection.hpp"
#include "Kestrune/Interface/SettingsCards.hpp"
#include "Kestrune/Interface/SettingsHelp.hpp"

#include "Kestrune/Setup/SettingsPointer.hpp"
#include "Kestrune/Setup/SettingsPointerOutline.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/App/ShellFixtures.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Kestrune/Foundation/ShortcutReveal.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/ViewFit.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace kestrune {
namespace {

using Issue = ConnectionSnapshot::Issue;
using Level = FirstRunGuidance::Level;

class SettingsPagesTest : public testing::PlatformTest {};

// The rows are addressed by position: 0 is the menu bar icon, 1 the fade, 2 the highlight, 3 the
// hints. Moving a switch on the page shifts these indexes.
TEST_F(SettingsPagesTest, TheInterfacePageShowsTheReadersDefaultsAndWritesItsKeys) {
    InterfaceSettingsPage page;
    const auto& rows = page.switches();
    ASSERT_EQ(rows.size(), 4u);
    // Nothing stored: icon on, "Recorded edits", fade off, highlight on, hints on.
    EXPECT_TRUE(rows[0]->toggle()->isChecked());
    EXPECT_TRUE(page.segment(true)->isChecked());
    EXPECT_FALSE(page.segment(false)->isChecked());
    EXPECT_FALSE(rows[1]->toggle()->isChecked());
    EXPECT_TRUE(rows[2]->toggle()->isChecked());
    EXPECT_TRUE(rows[3]->toggle()->isChecked()) << "the relative hint is on by default";

    // One switch stands for two keys: a click off writes false to both showRelativeHint and
    // showAutoSyncHint, and a click on writes true to both.
    rows[3]->toggle()->click();
    EXPECT_FALSE(defaults().boolean("showRelativeHint"));
    // The key has to be present as well, so that a value which was never written can't pass for a
    // stored false.
    ASSERT_TRUE(defaults().contains("showAutoSyncHint"));
    EXPECT_FALSE(defaults().boolean("showAutoSyncHint"));
    rows[3]->toggle()->click();
    EXPECT_TRUE(defaults().boolean("showRelativeHint"));
    EXPECT_TRUE(defaults().boolean("showAutoSyncHint"));

    page.segment(false)->click();
    EXPECT_FALSE(defaults().boolean("widgetPrimaryRecorded"));
    ASSERT_TRUE(defaults().contains("widgetPrimaryRecorded"));
    rows[0]->toggle()->click();
    EXPECT_FALSE(defaults().boolean("showMenuBarIcon"));

    // Written elsewhere (a reset, an import): the page follows.
    defaults().set("showRelativeHint", false);
    // The two keys now disagree, false and true, and the switch still shows on. It goes off once
    // showAutoSyncHint is false as well.
    defaults().set("showAutoSyncHint", true);
    sim().settle();
    EXPECT_TRUE(rows[3]->toggle()->isChecked());
    defaults().set("showAutoSyncHint", false);
    sim().settle();
    EXPECT_FALSE(rows[3]->toggle()->isChecked());
    // The click on segment(false) left false in this key. Removing the key, unlike writing true,
    // checks that the page falls back to the default.
    defaults().remove("widgetPrimaryRecorded");
    sim().settle();
    EXPECT_TRUE(page.segment(true)->isChecked());
}

TEST_F(SettingsPagesTest, ALinkButtonPushesThePointingHandWhileThePointerIsOverIt) {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    // Qt keeps override cursors on a stack shared by the whole application. The loop empties it,
    // then this I-beam goes on as a known base, so that a pointing hand left behind and a cursor
    // popped once too often both show up below.
    QGuiApplication::setOverrideCursor(Qt::IBeamCursor);
    {
        // The row lives only in this block, so that it is destroyed while its button still counts
        // as hovered.
        SettingsLinkRow row("What exactly is sent\u2026", [] {});
        row.show();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(row.button(), &enter);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(row.button()->isHovering());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row.button(), &leave);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::IBeamCursor) << "the earlier cursor returns";
        // A button that goes away under the pointer gives its cursor back too.
        QCoreApplication::sendEvent(row.button(), &enter);
    }
    // The I-beam must be on top again: null would mean that the destroyed button popped a cursor
    // it had not pushed, a pointing hand that it popped none.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::IBeamCursor);
    QGuiApplication::restoreOverrideCursor();
}

TEST_F(SettingsPagesTest, AKeyRowAsksTheEditorToRevealTheLatestModeOnly) {
    std::vector<std::string> objects;
    // The postingThread queue runs the handler inside the click that posts, which is why the list
    // can be compared without a settle.
    auto observer = platform().notifications.addObserver(
        ShortcutReveal::shortcutRevealRequested, nullptr, DeliveryQueue::postingThread, [&](const Notification& n) {
            auto found = n.userInfo.find(ShellNotifications::objectKey);
            objects.push_back(found == n.userInfo.end() ? "<none>" : std::any_cast<std::string>(found->second));
        });
    SettingsKeyRow exposure("Key", "W", "exposure");
    SettingsKeyRow feather("Feather", "§", "feather");
    EXPECT_EQ(exposure.keyCap()->accessibleName().toStdString(), "Key: W");
    EXPECT_GE(exposure.keyCap()->minimumWidth(), 44);
    exposure.changeButton()->click();
    feather.changeButton()->click();
    EXPECT_EQ(objects, (std::vector<std::string>{"exposure", "feather"}));
    // Both requests were posted, but pending holds one mode: feather has replaced exposure.
    EXPECT_EQ(ShortcutReveal::shared().pending, std::optional<std::string>("feather"));
    EXPECT_EQ(exposure.changeButton()->text().toStdString(), "Change in Shortcuts\u2026");
}

TEST_F(SettingsPagesTest, HelpButtonsAndInfoRows) {
    SettingsInfoRow bare("Plug-in", "", "");
    EXPECT_EQ(bare.valueLabel(), nullptr);
    EXPECT_EQ(bare.helpButton(), nullptr);
    EXPECT_GE(bare.minimumHeight(), 28);
    SettingsInfoRow helped("Plug-in", "", "Lightroom loads Kestrune through its plug-in.");
    EXPECT_EQ(helped.valueLabel(), nullptr);
    ASSERT_NE(helped.helpButton(), nullptr);
    EXPECT_EQ(helped.helpButton()->toolTip().toStdString(), "Help: Plug-in");
    EXPECT_EQ(helped.helpButton()->accessibleName().toStdString(), "Help: Plug-in");
    SettingsHelpButton untitled("", "Text");
    EXPECT_EQ(untitled.toolTip().toStdString(), "Help: ");

    helped.show();
    helped.helpButton()->click();
    ASSERT_TRUE(helped.helpButton()->isPresented());
    auto* popover = helped.helpButton()->popover();
    EXPECT_EQ(popover->width(), 260);
    testing::expectViewFits(helped, "settings-help-popover");
    QTest::keyClick(popover, Qt::Key_Escape);
    // Objects released with deleteLater() go only when their deferred delete event is handled.
    // Sending those events here lets isPresented() be read with the closing complete.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(helped.helpButton()->isPresented()) << "Escape closes the popover";
    helped.helpButton()->click();
    helped.helpButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(helped.helpButton()->isPresented()) << "a second click closes it";

    // A long explanation makes the popover taller, never wider.
    std::string paragraph;
    for (int i = 0; i < 40; ++i) paragraph += "Kestrune explains this value at some length. ";
    // Forty sentences of 45 characters make 1800 characters. At the fixed width of 260 they can
    // only wrap into more lines, so the height has to grow by more than 100 over the short text.
    SettingsHelpPopover tall("Title", paragraph, nullptr);
    SettingsHelpPopover small("Title", "Short.", nullptr);
    EXPECT_EQ(tall.width(), 260);
    EXPECT_GT(tall.height(), small.height() + 100);
}

// One row of the plug-in card's table: what goes into PluginCardState::make and the whole state
// that has to come out. A row without an issue passes no snapshot at all, which gives the Checking
// text.
struct CardCase {
    const char* name;
    std::optional<Issue> issue;
    bool lightroomRunning;
    FirstRunGuidance guidance;
    PluginCardState expected;
};

FirstRunGuidance cardGuidance(Level level, std::string title, std::string detail, std::optional<FirstRunAction> primary,
                          std::optional<FirstRunAction> secondary) {
    FirstRunGuidance g;
    g.level = level;
    g.title = std::move(title);
    g.detail = std::move(detail);
    g.primary = primary;
    g.secondary = secondary;
    return g;
}

TEST_F(SettingsPagesTest, ThePluginCardStateTable) {
    const FirstRunGuidance idle;
    const auto attention = cardGuidance(Level::attention, "Lightroom keeps an old copy", "Close it first.",
                                    FirstRunAction::restartLightroom, FirstRunAction::cancelLightroomClose);
    const auto working = cardGuidance(Level::working, "Installing\u2026", "A moment.", FirstRunAction::installNow,
                                  FirstRunAction::cancelLightroomClose);
    using A = FirstRunAction;
    // Added to the missing plug-in's text only when Lightroom runs, where the action is
    // closeLightroomAndInstall instead of installNow.
    const std::string closing =
        " Lightroom has to close for a moment while Kestrune puts it in place, then it opens again.";
    // The six values of an expected state are title, detail, action, a flag that is true in the
    // checking and working rows, second action, and a flag that is true in the two installed rows.
    // Guidance counts only for a missing or outdated plug-in: at attention it supplies texts and
    // both actions, at working its texts and second action while its installNow is dropped. The
    // rows for no Lightroom, a newer plug-in and a ready one are given such guidance too and
    // ignore it.
    const std::vector<CardCase> cases = {
        {"checking", std::nullopt, false, idle, {"Checking\u2026", "", std::nullopt, true, std::nullopt, false}},
        {"no Lightroom", Issue::lightroomMissing, false, attention,
         {"Lightroom Classic was not found",
          "Install Lightroom Classic 13.3 or newer. Kestrune puts its plug-in in place as soon as it can.",
          A::getLightroom, false, std::nullopt, false}},
        {"old Lightroom", Issue::unsupportedLightroom, true, idle,
         {"Lightroom Classic is too old", "Kestrune needs Lightroom Classic 13.3 or newer. You have 12.5.",
          A::openCreativeCloud, false, std::nullopt, false}},
        {"no bundled plug-in", Issue::bundleUnavailable, true, working,
         {"This copy of Kestrune has no plug-in", "The app is damaged or incomplete. Download Kestrune again.",
          A::downloadApp, false, std::nullopt, false}},
        {"missing, Lightroom running", Issue::pluginMissing, true, idle,
         {"The plug-in is not installed", "Kestrune works in Lightroom through its plug-in." + closing,
          A::closeLightroomAndInstall, false, std::nullopt, false}},
        {"missing, Lightroom closed", Issue::pluginMissing, false, idle,
         {"The plug-in is not installed", "Kestrune works in Lightroom through its plug-in.", A::installNow, false,
          std::nullopt, false}},
        {"outdated", Issue::pluginOutdated, false, idle,
         {"The plug-in needs an update", "Installed 0.9.0, this Kestrune needs 1.0.0.", A::installNow, false,
          std::nullopt, false}},
        {"outdated, attention", Issue::pluginOutdated, true, attention,
         {"Lightroom keeps an old copy", "Close it first.", A::restartLightroom, false, A::cancelLightroomClose, false}},
        {"missing, working", Issue::pluginMissing, true, working,
         {"Installing\u2026", "A moment.", std::nullopt, true, A::cancelLightroomClose, false}},
        {"newer", Issue::pluginNewer, true, attention,
         {"A newer plug-in is installed", "Plug-in 2.0.0 is newer than this Kestrune (1.0.0). Update Kestrune.",
          A::checkForUpdates, false, std::nullopt, false}},
        {"ready", Issue::ready, true, working,
         {"The plug-in is installed", "Version 1.0.0.", std::nullopt, false, std::nullopt, true}},
        {"closed", Issue::lightroomClosed, false, idle,
         {"The plug-in is installed", "Version 1.0.0.", std::nullopt, false, std::nullopt, true}},
    };
    for (const auto& c : cases) {
        std::optional<ConnectionSnapshot> snapshot;
        if (c.issue) {
            snapshot = testing::snapshotWith(*c.issue);
            snapshot->lightroomRunning = c.lightroomRunning;
            // The table has rows for these two issues with Lightroom both running and closed. The
            // issue is asked for again after the flag was replaced, to make sure the snapshot
            // still stands for the row's case.
            if (*c.issue == Issue::pluginMissing || *c.issue == Issue::pluginOutdated) {
                ASSERT_EQ(snapshot->issue(), *c.issue) << c.name;
            }
        }
        const auto state = PluginCardState::make(snapshot, c.guidance);
        // Title and detail are compared by themselves first, which makes a wrong text readable in
        // the failure; the comparison of whole states adds the actions and flags.
        EXPECT_EQ(state.title, c.expected.title) << c.name;
        EXPECT_EQ(state.detail, c.expected.detail) << c.name;
        EXPECT_EQ(state, c.expected) << c.name;
    }
    // Versions that cannot be read get their fallback texts.
    auto outdated = testing::snapshotWith(Issue::pluginOutdated);
    outdated.pluginVersion.reset();
    outdated.lightroomRunning = false;
    EXPECT_EQ(PluginCardState::make(outdated, idle).detail, "Installed an old version, this Kestrune needs 1.0.0.");
    auto unknown = testing::snapshotWith(Issue::unsupportedLightroom);
    // 12.0 in place of the fixture's 12.5 shows that the text quotes the snapshot's version.
    unknown.lightroomVersion = "12.0";
    EXPECT_EQ(PluginCardState::make(unknown, idle).detail,
              "Kestrune needs Lightroom Classic 13.3 or newer. You have 12.0.");
}

TEST_F(SettingsPagesTest, ThePluginCardHandsItsButtonsToSetupAndTicksWhenShown) {
    auto& autopilot = FirstRunAutopilot::shared();
    std::vector<std::filesystem::path> revealed;
    // The autopilot's outside calls are replaced before the card is made, so showing it and
    // pressing its buttons end in these lambdas and counters.
    autopilot.env.pluginFolder = [] { return std::filesystem::path("/Modules"); };
    autopilot.env.reveal = [&](const std::filesystem::path& path) { revealed.push_back(path); };
    auto snapshot = testing::snapshotWith(Issue::pluginMissing);
    snapshot.lightroomRunning = true;
    autopilot.snapshot = snapshot;
    int checks = 0;
    int quits = 0;
    autopilot.env.capture = [&] {
        ++checks;
        return snapshot;
    };
    autopilot.env.quitLightroom = [&] { ++quits; };
    PluginSettingsSection card(autopilot);
    // The row's text isn't taken from env.pluginFolder, which answers /Modules here. That path
    // turns up only when the folder button reveals it.
    EXPECT_EQ(card.folderRow()->detailLabel()->text().toStdString(),
              "~/Library/Application Support/Adobe/Lightroom/Modules");
    card.show();
    // Showing the card runs the first capture. The action and the folder button each add one,
    // which makes the 3 further down.
    EXPECT_EQ(checks, 1);
    ASSERT_TRUE(card.actionButton()->isVisible());
    EXPECT_EQ(card.actionButton()->text().toStdString(), "Close Lightroom and install");
    EXPECT_FALSE(card.cancelButton()->isVisible());
    EXPECT_FALSE(card.checkmark()->isVisible());
    card.actionButton()->click();
    EXPECT_EQ(quits, 1) << "closing Lightroom to install";
    EXPECT_TRUE(autopilot.closeRequestedAt());
    card.showFolderButton()->click();
    EXPECT_EQ(revealed, std::vector<std::filesystem::path>{"/Modules"});
    EXPECT_EQ(checks, 3) << "the action and the folder button check again";

    // The primary action carries the pointer's outline.
    SettingsPointer::shared().point({"general", SettingsDestination::Target::plugin});
    std::vector<SettingsPointerOutline*> outlines;
    for (auto* child : card.findChildren<QWidget*>()) {
        if (auto* outline = dynamic_cast<SettingsPointerOutline*>(child)) outlines.push_back(outline);
    }
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_TRUE(outlines[0]->isVisible());

    // Only the snapshot changes and the pointer's target isn't touched, so it is the missing
    // action that hides the outline.
    autopilot.snapshot = testing::snapshotWith(Issue::ready);
    sim().settle();
    EXPECT_TRUE(card.checkmark()->isVisible());
    EXPECT_FALSE(card.actionButton()->isVisible());
    EXPECT_FALSE(outlines[0]->isVisible()) << "no action, nothing to outline";
    EXPECT_EQ(card.stateRow()->detailLabel()->text().toStdString(), "Version 1.0.0.");
}

TEST_F(SettingsPagesTest, TheFolderIsWrittenWithTheHomeAsATilde) {
    EXPECT_EQ(PluginSettingsSection::folderText("/home/ann/Library/Application Support", "/home/ann"),
              "~/Library/Application Support/Adobe/Lightroom/Modules");
    EXPECT_EQ(PluginSettingsSection::folderText("/home/ann/Library/Application Support", "/home/ann/"),
              "~/Library/Application Support/Adobe/Lightroom/Modules");
    // /home/annie begins with the characters of /home/ann, but the next one is an i and not a
    // slash, so the path is left whole.
    EXPECT_EQ(PluginSettingsSection::folderText("/home/annie/Library", "/home/ann"),
              "/home/annie/Library/Adobe/Lightroom/Modules")
        << "only the whole home folder is abbreviated";
}

}  // namespace
}  // namespace kestrune
