// The recorded list, its window, clearing it, the widget's visual state and the update emphasis,
// on the simulated plug-in.

#include "Kestrune/Observation/NativeDevelopPresentationReader.hpp"
#include "Support/DialogAnswers.hpp"
#include "Kestrune/Widget/RecordedEditsController.hpp"
#include "Kestrune/Widget/RecordedEditsView.hpp"
#include "Kestrune/Widget/TrackedEditsTest.hpp"
#include "Platform/Unicode.hpp"

#include <QLabel>

#include <gmock/gmock.h>

namespace kestrune {
namespace {

using EditsService = TrackedEditsService;
using Role = ShortcutDialog::Button::Role;

// The tests put the simulated plug-in's records, or the stored defaults, into a chosen state,
// advance the simulated clock so that the service polls, and compare what it publishes with what
// was set up. The fixture's tracked() hands out the running service, so anything its first poll
// has to see is arranged before that call. A test that writes a record file itself stops the
// plug-in first, because a running one would overwrite the file. Two derived fixtures serve the
// other groups: one answers the confirmation question, the other collects the tests of the
// widget's look and of the emphasis on a moved value.
class TrackedEditsListTest : public testing::TrackedEditsTest {
protected:
    // Runs before a test can call tracked(), so the service starts without exclusions and its
    // display count equals the recorded count until a test excludes something.
    TrackedEditsListTest() { noExclusions(); }
    // Takes Lightroom out of the front and lets the session finish the switch. The visual tests
    // call it so that a change shows without waiting, and one clearing test so that there is no
    // Lightroom focus to give back.
    void toFinder() {
        sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
        sim().settle();
    }
};

// An unreadable list is tolerated for one second. The test samples both sides of that limit for
// three kinds of defect and checks that the entries already shown outlive the first two.
TEST_F(TrackedEditsListTest, AnUnreadableListKeepsItsEntriesAndOnlyItsStatusChangesAfterASecond) {
    auto& t = tracked();
    ASSERT_EQ(t.displayCount.get(), 2);
    for (int which = 0; which < 2; ++which) {
        // The first pass gives the list another owner, the second a count that does not match.
        // Both have to follow the same timeline.
        auto& tracking = plugin().tracking();
        (which == 0 ? tracking.listOtherOwner : tracking.listCountMismatch) = true;
        // At 0.9 s the grace still holds. The further 0.3 s below brings the defect to 1.2 s and
        // past it.
        sim().advance(0.9);
        EXPECT_EQ(t.recordedEntries->size(), 2u) << which;
        EXPECT_EQ(t.recordedListStatus.get(), "") << "within the grace, entries are shown";
        sim().advance(0.3);
        EXPECT_EQ(t.recordedEntries->size(), 2u) << which;
        EXPECT_EQ(t.recordedListStatus.get(), EditsService::kUpdatingListStatus);
        // Resets all the switches at once. The good read that follows also ends the grace, so the
        // second pass gets its own full second; otherwise its 0.9 s would already be over the
        // limit.
        tracking = {};
        sim().advance(0.2);
        EXPECT_EQ(t.recordedListStatus.get(), "") << "a good read clears it";
    }
    plugin().tracking().listFourFields = true;
    sim().advance(1.2);
    EXPECT_EQ(t.recordedListStatus.get(), EditsService::kUpdatingListStatus) << "four fields reject the whole list";
}

// The grace covers a list of the same photo. Entries of the photo before are dropped at the first
// poll, since they would otherwise be shown for the wrong one.
TEST_F(TrackedEditsListTest, AnotherPhotoEmptiesTheListAtOnce) {
    auto& t = tracked();
    // With the plug-in stopped, writeNow() below puts out a single set of records, in which the
    // state names photo-2 and the list still has another owner.
    plugin().stop();
    plugin().setOwner("photo-2");
    plugin().setRecordedEdits({{"Texture", "Texture", "10"}});
    plugin().tracking().listOtherOwner = true;  // the list of photo-2 is not written yet
    plugin().writeNow();
    // A tenth of a second is one poll and well inside the one-second grace, so an empty list here
    // shows that the grace was not applied.
    sim().advance(0.1);
    EXPECT_TRUE(t.recordedEntries->empty());
    EXPECT_EQ(t.displayCount.get(), 0);
    EXPECT_EQ(t.recordedListStatus.get(), EditsService::kUpdatingListStatus);
    plugin().tracking().listOtherOwner = false;
    plugin().start(0.1);
    sim().advance(0.15);
    EXPECT_THAT(t.recordedEntries.get(), ::testing::ElementsAre(RecordedEditEntry{"Texture", "Texture", "10"}));
}

// Leads one service through the statuses in turn, each caused by a different record or default.
TEST_F(TrackedEditsListTest, StatusesForExcludedEmptyAndOlderRecords) {
    // Set before tracked(), so the first list the service reads holds crop entries alone and the
    // crop exclusion hides all of it.
    plugin().setRecordedEdits({{"CropTop", "CropTop", "0.1"}, {"HasCrop", "HasCrop", "true"}});
    defaults().set("syncExcludeCrop", true);
    auto& t = tracked();
    EXPECT_TRUE(t.recordedEntries->empty());
    EXPECT_EQ(t.displayCount.get(), 0);
    // The plug-in's own count stays at 2 while the display count is 0. That difference is what
    // separates "all excluded" from "nothing recorded".
    EXPECT_EQ(t.count.get(), 2);
    EXPECT_EQ(t.recordedListStatus.get(), EditsService::kAllRecordedExcludedStatus);
    EXPECT_EQ(t.help(), EditsService::kAllRecordedExcludedStatus);
    defaults().set("syncExcludeCrop", false);
    sim().advance(0.1);
    EXPECT_EQ(t.displayCount.get(), 2);

    plugin().setRecordedEdits({});
    sim().advance(0.2);
    EXPECT_EQ(t.recordedListStatus.get(), EditsService::kNothingToCopyMessage);

    plugin().setRecordedEdits({{"Texture", "Texture", "10"}});
    sim().advance(0.2);
    plugin().tracking().withoutV3 = true;
    // Longer than the one-second grace for an unreadable list, so the status read next is the
    // lasting one.
    sim().advance(1.3);
    EXPECT_EQ(t.recordedListStatus.get(), EditsService::kRestartForListStatus);

    plugin().tracking().withoutV3 = false;
    // A heartbeat written 5 s in the past is over the 4 s limit, so the record as a whole is out
    // of date and the waiting message takes the place of the restart message.
    plugin().switches(Plugin::Record::state).staleBy = 5;
    sim().advance(1.3);
    EXPECT_EQ(t.recordedListStatus.get(), EditsService::kWaitingForPluginMessage);
}

// The list shown depends on the state record, the list record and the exclusions. Each is changed
// here while the others stay as they are, which would go unnoticed if the service looked for
// changes in just one of them.
TEST_F(TrackedEditsListTest, ARecordOrTheExclusionsChangedAloneShowAtTheNextPoll) {
    auto& t = tracked();
    plugin().stop();  // from here on only the test writes a record
    using ::testing::ElementsAre;
    const RecordedEditEntry exposure{"Exposure2012", "Exposure2012", "0.5"};
    const RecordedEditEntry contrast{"Contrast2012", "Contrast2012", "12"};
    ASSERT_THAT(t.recordedEntries.get(), ElementsAre(exposure, contrast));
    // Hides Exposure2012 through the defaults while both files keep their contents.
    defaults().set("syncExclusionOptions", std::string("exposure"));
    sim().advance(0.1);
    EXPECT_THAT(t.recordedEntries.get(), ElementsAre(contrast)) << "the same records under other exclusions";
    EXPECT_EQ(t.displayCount.get(), 1);
    defaults().set("syncExclusionOptions", std::string());
    sim().advance(0.1);
    EXPECT_THAT(t.recordedEntries.get(), ElementsAre(exposure, contrast));
    // The list rewritten while the state record stays as it was.
    write("Kestrune.tracked-list", "v1\n" + plugin().owner() + "\nExposure2012\tExposure2012\t0.9\nContrast2012\tContrast2012\t12");
    // Owner and number of entries still agree with the untouched state record, so the new list is
    // accepted and the value moves from 0.5 to 0.9.
    sim().advance(0.1);
    EXPECT_THAT(t.recordedEntries.get(), ElementsAre(RecordedEditEntry{"Exposure2012", "Exposure2012", "0.9"}, contrast));
    EXPECT_EQ(t.recordedListStatus.get(), "");
    // The state record rewritten with a new heartbeat and another count, the list left as it was:
    // the list no longer matches it, and after a second of such reads the status says so.
    const std::string written = read("Kestrune.tracked-state");
    const auto state = Unicode::splitAtLineFeeds(written);
    // The loop below replaces lines by their index, so a record of another shape has to end the
    // test here.
    ASSERT_EQ(state.size(), 13u);
    std::string recount;
    for (std::size_t i = 0; i < state.size(); ++i) {
        // Index 1 is the heartbeat and index 3 the count; the rest is copied. The count becomes 3
        // while the list still holds two entries, which is the mismatch wanted. The line feed goes
        // in front of each piece but the first, so none trails at the end to make a fourteenth
        // piece.
        recount += (i ? "\n" : "") + (i == 1 ? std::to_string(sim().clock().now()) : i == 3 ? "3" : std::string(state[i]));
    }
    write("Kestrune.tracked-state", recount);
    sim().advance(1.1);
    EXPECT_EQ(t.recordedListStatus.get(), EditsService::kUpdatingListStatus);
}

// Follows the window through opening, a second request while it is visible, a change of the list
// and closing.
TEST_F(TrackedEditsListTest, TheWindowOpensAtTheMouseWithTheList) {
    auto& t = tracked();
    sim().windowServer().setPointerLocation(Point{400, 300});  // top-left coordinates
    t.showRecordedEdits();
    // Showing the list is what creates the controller, and the next line dereferences it.
    ASSERT_TRUE(t.recordedController);
    auto& controller = *t.recordedController;
    EXPECT_TRUE(t.recordedListVisibility.requested);
    EXPECT_TRUE(controller.panel->isVisible());
    EXPECT_EQ(controller.panel->settings().title, "Recorded edits");
    EXPECT_EQ(controller.panel->settings().level, 6);
    // The panel has to outlive its closing, because the controller keeps using it: the last check
    // of this test asks the closed panel whether it is visible.
    EXPECT_FALSE(controller.panel->settings().releasedWhenClosed);
    EXPECT_EQ(controller.panel->frame().size, (Size{350, 280}));
    const double height = sim().windowServer().screens().front().frame.height();
    // The pointer is given from the top of the screen, the panel's origin from the bottom. The
    // first 300 converts the pointer's y and the second puts the origin 300 below it, so a screen
    // 982 high would give 382.
    EXPECT_EQ(controller.panel->frame().origin, (Point{400, height - 300 - 300}));
    EXPECT_EQ(controller.view()->content().sections.size(), 1u);
    EXPECT_EQ(controller.view()->content().sections[0].rows[0].title, "Exposure");
    EXPECT_EQ(controller.window()->windowTitle().toStdString(), "Recorded edits");

    // Shown again while visible: neither moved nor reordered.
    sim().windowServer().setPointerLocation(Point{10, 10});
    // Taken before the second request, with the pointer already moved away, so both a new
    // placement and a new ordering would show.
    const int fronts = static_cast<SimulatedPanel&>(*controller.panel).orderFrontCount();
    t.showRecordedEdits();
    EXPECT_EQ(controller.panel->frame().origin, (Point{400, height - 600}));
    EXPECT_EQ(static_cast<SimulatedPanel&>(*controller.panel).orderFrontCount(), fronts);
    // Changes of the list reach the view.
    plugin().setRecordedEdits({{"mask:1", "Mask 1", "changed"}});
    // Leaves time for the plug-in to write the list and for the service to poll it.
    sim().advance(0.2);
    ASSERT_EQ(controller.view()->content().sections.size(), 1u);
    // An entry whose key starts with "mask:" goes under "Masks". The section that held Exposure is
    // gone with its entries, which is why there is still one section.
    EXPECT_EQ(controller.view()->content().sections[0].title, "Masks");
    // Closes the window itself instead of going through the service, so this checks that the
    // closing is reported back. A request left standing would claim that the list is still wanted.
    controller.window()->close();
    EXPECT_FALSE(t.recordedListVisibility.requested);
    EXPECT_FALSE(controller.panel->isVisible());
}

// The origin is the mouse's x and its y less 300, then moved into the visible frame: x at most the
// right edge less 350, y at least the bottom and at most the top less 310.
TEST(RecordedEditsPlacementTest, ThePanelStaysInsideTheVisibleFrameOfTheMousesScreen) {
    // The visible frame is 37 shorter than the screen at the top, so the upper limit for y is 945
    // - 310 = 635 and not 672.
    const ScreenInfo main{Rect(0, 0, 1512, 982), Rect(0, 0, 1512, 945), 1, Rect(0, 0, 1512, 982)};
    const ScreenInfo right{Rect(1512, 0, 1920, 1080), Rect(1512, 0, 1920, 1055), 2, Rect(1512, 0, 1920, 1080)};
    const std::vector<ScreenInfo> screens = {main, right};
    // The mouse is given from the bottom of the screen here, unlike the pointer location in the
    // window test above.
    struct Case {
        Point mouse;
        std::optional<Point> origin;
    };
    // Traced: 1500 + 350 passes the right edge at 1512, so x becomes 1162. A mouse at y 100 would
    // give -200 and is raised to 0. One at y 970 would give 670 and is lowered to 635. At x 2000
    // the second screen's limits apply, so x stays.
    const Case cases[] = {
        {{400, 600}, Point{400, 300}},
        {{1500, 600}, Point{1512 - 350, 300}},      // near the right edge
        {{400, 100}, Point{400, 0}},                // near the bottom
        {{400, 970}, Point{400, 945 - 310}},        // near the top
        {{2000, 600}, Point{2000, 300}},            // on the second screen
        {{5000, 600}, Point{1512 - 350, 300}},      // on no screen: the main screen
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordedEditsController::origin(c.mouse, screens, main), c.origin) << c.mouse.x << "," << c.mouse.y;
    }
    // Without a mouse screen or a main screen there is no frame to stay inside, and the result is
    // empty instead of a made-up point.
    EXPECT_EQ(RecordedEditsController::origin(Point{5000, 0}, {}, std::nullopt), std::nullopt);
}

// Answers the confirmation as a test chooses, and lets it act while the question is still open.
class ClearRecordedEditsTest : public TrackedEditsListTest {
protected:
    ClearRecordedEditsTest() {
        dialogs.answer = [this](const ShortcutDialog&) {
            // Read before the hook runs, so it records the service's flag as it stood when the
            // question came up. The answer goes back after the hook, so the service continues with
            // whatever the hook changed.
            presenting = tracked().isPresentingClearConfirmation;
            if (during) during();
            return answer;
        };
    }
    // Built from the plug-in's values at the time of the call. After a change of owner or run it
    // gives a different text, so it has to be called while the expected photo is still current.
    std::string cleared() { return "resetCurrent:" + plugin().generation() + ":" + plugin().owner(); }

    DialogAnswers dialogs{sim().session().modalRuns()};
    Role answer = Role::confirm;
    // Empty unless a test sets it. The answering function checks it first, because calling an
    // empty std::function throws.
    std::function<void()> during;
    // Starts false, so a true value also proves that the question was asked.
    bool presenting = false;
};

TEST_F(ClearRecordedEditsTest, AConfirmedClearSendsTheRequestTheUserSaw) {
    auto& t = tracked();
    ASSERT_TRUE(t.canClearRecordedEdits());
    // Copied before the question, as the identity the user is asked about. The service gets it as
    // an argument and can compare it with the photo that is current once the answer arrives.
    const std::string owner = t.currentPhotoIdentity;
    EXPECT_EQ(t.clearRequest(owner), cleared());
    // The user switches to the application while the question is up; Lightroom gets the focus back.
    during = [this] { sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kOwnBundleIdentifier)); };
    t.clearRecordedEdits(owner);
    EXPECT_EQ(dialogs.presented.size(), 0u) << "asked on the next turn";
    // Runs the question, the hook, the answer and the writing of the request in one go, so the
    // checks below see the finished result.
    sim().settle();
    ASSERT_EQ(dialogs.presented.size(), 1u);
    const auto& dialog = dialogs.presented[0];
    EXPECT_EQ(dialog.title, "Clear recorded edits?");
    EXPECT_EQ(dialog.detail,
              "Only the current photo's recorded edits will be cleared. Photo settings and Lightroom history will be kept.");
    EXPECT_EQ(dialog.confirmLabel, "Clear");
    EXPECT_EQ(dialog.cancelTitle(), "Cancel");
    EXPECT_TRUE(dialog.destructive);
    EXPECT_FALSE(dialog.confirm);
    EXPECT_TRUE(dialog.keys.empty());
    EXPECT_TRUE(presenting);
    EXPECT_EQ(read("Kestrune.tracked-request"), cleared()) << "no line break";
    // The flag was true inside the dialog and is false again here, so it spans the question alone.
    EXPECT_FALSE(t.isPresentingClearConfirmation);
    // Lightroom was in front when the clearing was asked for, so it gets the focus back although
    // the hook had activated this application.
    EXPECT_EQ(sim().session().frontmostApplication()->processIdentifier(), lightroom().pid());
    // Time for the plug-in to take the request and write its emptied records, and for the service
    // to read them.
    sim().advance(0.2);
    EXPECT_EQ(plugin().messages(), std::vector<std::string>{cleared()});
    EXPECT_EQ(t.count.get(), 0) << "the plug-in forgot the edits";
}

// Two ways for a question to end without a request: the photo changes under a confirmed answer, or
// the user cancels.
TEST_F(ClearRecordedEditsTest, APhotoChangeWhileAskingOrADismissalSendsNothing) {
    auto& t = tracked();
    const std::string owner = t.currentPhotoIdentity;
    // writeNow() puts photo-2 into the record files while the question is open. The confirmed
    // answer is for the first photo and no longer fits the record, so it is dropped.
    during = [this] {
        plugin().setOwner("photo-2");
        plugin().writeNow();
    };
    t.clearRecordedEdits(owner);
    sim().settle();
    EXPECT_EQ(dialogs.presented.size(), 1u);
    EXPECT_FALSE(exists("Kestrune.tracked-request"));

    during = nullptr;
    answer = Role::cancel;
    // Lets the service read photo-2, so that the identity passed next is the current one. With the
    // old identity no question would be asked, and the cancelled answer would go untested.
    sim().advance(0.2);
    t.clearRecordedEdits(t.currentPhotoIdentity);
    sim().settle();
    EXPECT_EQ(dialogs.presented.size(), 2u);
    EXPECT_FALSE(exists("Kestrune.tracked-request"));
    EXPECT_FALSE(t.isPresentingClearConfirmation);
}

// Whatever rules out a request also rules out the question, so the user is not asked about
// something that could not be sent.
TEST_F(ClearRecordedEditsTest, NoRequestNoQuestion) {
    auto& t = tracked();
    struct Case {
        const char* why;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"busy", [this] { plugin().trackedState().busy = true; }},
        {"an error", [this] { plugin().trackedState().error = "E"; }},
        {"nothing recorded", [this] { plugin().setRecordedEdits({}); }},
        {"a generation with a line break", [this] { plugin().switches(Plugin::Record::generation).trailingLineBreak = true; }},
        {"a stale record", [this] { plugin().switches(Plugin::Record::state).staleBy = 5; }},
    };
    // Each case sets up one obstacle and everything is put back afterwards. An obstacle left over
    // would let the following cases pass for the wrong reason.
    for (const auto& c : cases) {
        c.arrange();
        sim().advance(0.2);
        EXPECT_FALSE(t.clearRequest(plugin().owner())) << c.why;
        t.clearRecordedEdits(plugin().owner());
        sim().settle();
        EXPECT_TRUE(dialogs.presented.empty()) << c.why;
        calmPlugin();
        plugin().switches(Plugin::Record::generation) = {};
        plugin().switches(Plugin::Record::state) = {};
        plugin().setRecordedEdits({{"Texture", "Texture", "10"}});
        sim().advance(0.2);
    }
    // By now everything is restored and a clear would be possible, so the refusal comes from the
    // photo's identity alone.
    EXPECT_FALSE(t.clearRequest("photo-9")) << "another photo than the one recorded";
}

// The counterpart of the confirmed clear: focus goes back to Lightroom only if it was in front
// when the clearing was asked for.
TEST_F(ClearRecordedEditsTest, TheFocusStaysWhereItWasWhenAnotherApplicationWasInFront) {
    auto& t = tracked();
    const std::string owner = t.currentPhotoIdentity;
    toFinder();
    during = [this] { sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kOwnBundleIdentifier)); };
    t.clearRecordedEdits(owner);
    sim().settle();
    EXPECT_EQ(read("Kestrune.tracked-request"), cleared());
    EXPECT_EQ(sim().session().frontmostApplication()->bundleIdentifier(), std::optional<std::string>(SimulatedSession::kOwnBundleIdentifier));
}

class WidgetVisualStateTest : public TrackedEditsListTest {};

// The widget has two sources for the selection: the fast visual report, while it is recent and
// fits the photo, and the slower state record otherwise.
TEST_F(WidgetVisualStateTest, TheVisualSelectionOfThePhotoGivesTheSelectedCount) {
    toFinder();  // the gate is bypassed: every change shows at once
    auto& t = tracked();
    // The first two values are the selected photos and the recorded count.
    EXPECT_EQ(t.visualState.get(), (WidgetVisualState{3, 2, false, false, true}));
    plugin().setVisualSelectedCount(5);
    sim().advance(0.2);
    EXPECT_EQ(t.visualState->selected, 5) << "the fast report of this photo";
    // The state record still says 3. The fast report changes the widget's look and leaves the
    // service's published selection alone.
    EXPECT_EQ(t.selected.get(), 3);
    // A report for another photo: the count is not this photo's.
    plugin().stop();
    write("Kestrune.tracked-visual-selection",
          "visual-selection-v1\n" + plugin().generation() + "\n" + std::to_string(sim().clock().now()) + "\n4\nphoto-other");
    // The report is recent but names another photo. Its 4 is ignored, and the recorded count drops
    // to 0 because it may belong to the photo just left.
    sim().advance(0.1);
    EXPECT_EQ(t.visualState.get(), (WidgetVisualState{3, 0, false, false, true})) << "the service's selection, no count";
    // The report is now 0.7 s old. It no longer casts doubt on the photo, and the record's count
    // of 2 is shown again.
    sim().advance(0.6);
    EXPECT_EQ(t.visualState.get(), (WidgetVisualState{3, 2, false, false, true})) << "the report is too old to count";
    // A generation with a line break is no run's name: the stored report stays and no report is read.
    const std::string stored = t.visualSelectionText;
    // Set before the new run starts, so its generation already carries the line break when the
    // service first meets it.
    plugin().switches(Plugin::Record::generation).trailingLineBreak = true;
    plugin().start(0.1);  // a new run
    sim().advance(0.2);
    EXPECT_EQ(t.visualSelectionText, stored);
    plugin().switches(Plugin::Record::generation) = {};
    sim().advance(0.25);
    EXPECT_EQ(t.visualGeneration, plugin().generation());
    EXPECT_NE(t.visualSelectionText.find(plugin().generation()), std::string::npos);
}

// A file's age grows although its contents do not. A service that judged a record only when its
// text changed would go on trusting an old one.
TEST_F(WidgetVisualStateTest, RecordsLeftAsTheyAreAreJudgedByTheirAgeOnEveryPass) {
    toFinder();  // the gate is bypassed: every change shows at once
    plugin().setVisualSelectedCount(5);
    auto& t = tracked();
    sim().advance(0.2);
    ASSERT_EQ(t.visualState->selected, 5);
    plugin().stop();  // from here on only the test writes a record
    // Past the visual report's short lifetime but well inside the 4 s of the state and module
    // records, so the selection falls back to 3 and the rest stays available.
    sim().advance(0.7);
    EXPECT_EQ(t.visualState->selected, 3) << "the report went out of date without being rewritten";
    EXPECT_TRUE(t.available.get());
    EXPECT_TRUE(t.developModuleAvailable.get());

    // A report from 0.3 s ahead is refused until its time has come, and counts from then on.
    const auto ahead = [&](double by, int selected) {
        return "visual-selection-v1\n" + plugin().generation() + "\n" + std::to_string(sim().clock().now() + by) + "\n" +
               std::to_string(selected) + "\n" + plugin().owner();
    };
    write("Kestrune.tracked-visual-selection", ahead(0.3, 6));
    sim().advance(0.1);
    EXPECT_EQ(t.visualState->selected, 3) << "written ahead of now";
    // The time stamp was 0.2 s ahead at the check before and is 0.1 s in the past at this one.
    // After another 0.7 s it is 0.8 s old and refused again.
    sim().advance(0.3);
    EXPECT_EQ(t.visualState->selected, 6) << "the same file, now current";
    sim().advance(0.7);
    EXPECT_EQ(t.visualState->selected, 3);

    // The state and module records, never rewritten, go out of date 4 s after they were written.
    sim().advance(2.5);
    EXPECT_FALSE(t.available.get());
    EXPECT_FALSE(t.developModuleAvailable.get());
    EXPECT_TRUE(t.pluginSilent.get());
}

// The first case shows that the ready state allows copying, so each refusal after it comes from
// its own arrangement. An empty recording does not stand in the way when the main action copies
// all settings.
TEST_F(WidgetVisualStateTest, CopyEnabledNeedsARunningCopyableState) {
    toFinder();
    auto& t = tracked();
    struct Case {
        const char* why;
        std::function<void()> arrange;
        bool enabled;
    };
    const Case cases[] = {
        {"ready", [] {}, true},
        {"one photo", [this] { plugin().setSelectedCount(1); plugin().setVisualSelectedCount(1); }, false},
        {"paused", [this] { plugin().trackedState().paused = true; }, false},
        {"a native sync", [&t] { t.token = "T"; }, false},
        {"nothing recorded", [this] { plugin().setRecordedEdits({}); }, false},
        {"nothing recorded, all settings", [this] { plugin().setRecordedEdits({}); defaults().set("widgetPrimaryRecorded", false); }, true},
        {"another module", [this] { lightroom().setModule("library"); }, false},
    };
    for (const auto& c : cases) {
        c.arrange();
        sim().advance(0.25);
        EXPECT_EQ(t.visualState->copyEnabled, c.enabled) << c.why;
        // Back to the ready state before the next case. The stored preference is removed, not set
        // to true, so its default applies again.
        calmPlugin();
        plugin().setSelectedCount(3);
        plugin().setVisualSelectedCount(3);
        plugin().setRecordedEdits({{"Texture", "Texture", "10"}});
        defaults().remove("widgetPrimaryRecorded");
        lightroom().setModule("develop");
        t.token.reset();
        sim().advance(0.25);
    }
}

TEST_F(WidgetVisualStateTest, AutoSyncAsTheEventMonitorReportsItAndWhileACommandHoldSwitchesIt) {
    toFinder();
    auto& t = tracked();
    // Leaves the temporary key out unless a value is given, because a missing key and a stored
    // false mean different things: no hold at all, or a hold that began with Auto Sync off.
    auto post = [&](bool active, std::optional<bool> original) {
        Notification notification{EditsService::kNativeAutoSyncChanged, nullptr, {{EditsService::kAutoSyncActiveKey, active}}};
        if (original) notification.userInfo[EditsService::kTemporaryOriginalKey] = *original;
        platform().notifications.post(notification);
        sim().settle();
    };
    post(true, std::nullopt);
    EXPECT_TRUE(t.autoSyncActive.get());
    EXPECT_TRUE(t.visualState->autoSyncActive);
    // A lasting Auto Sync rules out copying. In the temporary case further down, copying stays
    // enabled.
    EXPECT_FALSE(t.visualState->copyEnabled);
    // A Command hold switched Auto Sync on for a moment: the widget keeps its look.
    post(false, std::nullopt);
    post(true, false);
    // The service reports what is really switched on, while the visual state takes the value from
    // before the hold, so the widget does not flicker.
    EXPECT_TRUE(t.autoSyncActive.get());
    EXPECT_FALSE(t.visualState->autoSyncActive);
    EXPECT_TRUE(t.visualState->copyEnabled);
    EXPECT_EQ(t.temporaryAutoSyncOriginal, std::optional<bool>(false));
    post(false, std::nullopt);
    EXPECT_FALSE(t.temporaryAutoSyncOriginal);
}

// Checks two savings: no requests to Lightroom while another application is in front, and no
// publishing of an unchanged look.
TEST_F(WidgetVisualStateTest, TheWidgetPublishesOnlyChangesAndAsksLightroomOnlyInFront) {
    auto& t = tracked();
    const double asked = t.nativePresentationReader->lastRequest();
    EXPECT_GT(asked, -1e9) << "Lightroom in front and quiet: Develop is sampled";
    toFinder();
    // Lets the switch to the other application take effect before the time of the last request is
    // noted for comparison.
    sim().advance(0.2);
    const double later = t.nativePresentationReader->lastRequest();
    sim().advance(1);
    EXPECT_EQ(t.nativePresentationReader->lastRequest(), later) << "bypassed: nothing asked";
    int published = 0;
    auto subscription = t.visualState.subscribe([&](const WidgetVisualState&) { ++published; });
    sim().advance(1);
    EXPECT_EQ(published, 1) << "only the subscription's own first call";
}

// A single changed value is emphasised for a moment. An observed undo suppresses that for the next
// change, so a value jumping back is not shown as a slider being moved.
TEST_F(WidgetVisualStateTest, OneMovedSliderIsEmphasisedButAnUndoIsNot) {
    auto& t = tracked();
    sim().advance(0.5);
    plugin().setRecordedEdits({{"Exposure2012", "Exposure2012", "0.6"}, {"Contrast2012", "Contrast2012", "12"}});
    sim().advance(0.1);
    EXPECT_EQ(t.recordedUpdateEmphasis.get(), 1);
    // The emphasis is gone within 0.4 s of the change, without another change to end it.
    sim().advance(0.3);
    EXPECT_EQ(t.recordedUpdateEmphasis.get(), 0);

    t.observeHistoryInput(TrackedHistoryInput::Kind::undo);
    plugin().setRecordedEdits({{"Exposure2012", "Exposure2012", "0.5"}, {"Contrast2012", "Contrast2012", "12"}});
    sim().advance(0.1);
    EXPECT_EQ(t.recordedUpdateEmphasis.get(), 0) << "the undo's change";
    // An edit input does not lift the suppression by itself: the step to 0.7 still passes without
    // emphasis, and the step to 0.8 gets it.
    t.observeHistoryInput(TrackedHistoryInput::Kind::edit);
    sim().advance(0.5);
    plugin().setRecordedEdits({{"Exposure2012", "Exposure2012", "0.7"}, {"Contrast2012", "Contrast2012", "12"}});
    sim().advance(0.1);
    EXPECT_EQ(t.recordedUpdateEmphasis.get(), 0) << "the first change after it ends the suppression";
    plugin().setRecordedEdits({{"Exposure2012", "Exposure2012", "0.8"}, {"Contrast2012", "Contrast2012", "12"}});
    sim().advance(0.1);
    EXPECT_EQ(t.recordedUpdateEmphasis.get(), 1);
    // Busy: no context, no emphasis.
    plugin().trackedState().busy = true;
    sim().advance(0.1);
    EXPECT_EQ(t.recordedUpdateEmphasis.get(), 0);
}

TEST_F(WidgetVisualStateTest, AValueChangedAsTheExclusionsChangeIsNotEmphasised) {
    // The comparison starts afresh under other exclusions, even when they hide none of the entries.
    auto& t = tracked();
    struct Case {
        bool excludeCrop;
        const char* options;  // the stored list of other exclusions
        const char* exposure;
        double emphasis;
    };
    // The exposure moves in each case. Where an exclusion changes with it, as at 0.7 and 0.9,
    // there is nothing to compare with and the result is 0. Where the exclusions stay, as at 0.6,
    // 0.8 and 1.0, it is 1.
    const Case cases[] = {{false, "", "0.6", 1},       {true, "", "0.7", 0}, {true, "", "0.8", 1},
                          {true, "profile", "0.9", 0}, {true, "profile", "1.0", 1}};
    for (const auto& c : cases) {
        // Lets the emphasis of the case before run out, so a 1 left over cannot be taken for this
        // case's result.
        sim().advance(0.5);
        defaults().set("syncExcludeCrop", c.excludeCrop);
        defaults().set("syncExclusionOptions", std::string(c.options));
        plugin().setRecordedEdits({{"Exposure2012", "Exposure2012", c.exposure}, {"Contrast2012", "Contrast2012", "12"}});
        sim().advance(0.1);
        EXPECT_EQ(t.recordedUpdateEmphasis.get(), c.emphasis) << c.exposure;
        // Both entries are still listed, so the missing emphasis does not come from a hidden
        // entry.
        EXPECT_EQ(t.recordedEntries->size(), 2u);
    }
}

}  // namespace
}  // namespace kestrune
