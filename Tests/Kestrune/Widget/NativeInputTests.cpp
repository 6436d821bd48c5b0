/*
 * Checks the notices that the application writes for the plug-in when the user works directly in
 * Lightroom: history rows for undo, redo and the edit after them, a report of the user's own
 * Synchronize press, and prepare, commit or cancel for a press on Reset. The first tests call the
 * history code directly with hand-made state records. The others send mouse and key events through
 * the simulated event stream and read the resulting files. Those notices depend on the plug-in's
 * current records, so a test that changes the plug-in's state must let time pass or force a write
 * before the next event.
 */
#include "Kestrune/Widget/NativeSyncTest.hpp"
#include "Kestrune/Widget/PhotoResetInput.hpp"
#include "Kestrune/Widget/TrackedHistoryInput.hpp"
#include "Platform/ApplicationHost.hpp"

#include <sstream>

namespace kestrune {
namespace {

using testing::NativeSyncTest;
using InputKind = TrackedHistoryInput::Kind;
using Input = SimulatedLightroomPlugin::InputFile;

// Keeps empty lines in the middle but adds none for a final line break: "a\n\nb\n" gives three
// entries. Empty text gives an empty list, so callers check the size before they use an index.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

// Builds a state record in which the tests vary just two things: the time on the second line and
// the photo on the ninth.
std::string inputState(double time, const std::string& photo = "PHOTO-1") {
    std::ostringstream text;
    // With the stream's default of six digits, 1700000000.5 would be written as 1.7e+09 and the
    // record's age could not be told.
    text.precision(15);
    text << "v1\n" << time << "\n3\n2\nrecording\nidle\n\nv3\n" << photo << "\ndispatch-v1\n\n\n";
    return text.str();
}

// --- History rows ---

TEST(TrackedHistoryInputTest, WritesUndoRedoAndTheFirstEditAfterThem) {
    TrackedHistoryInput history;
    const double now = 1'700'000'000.5;
    EXPECT_FALSE(history.append(InputKind::edit, inputState(now), now)) << "an edit before any undo";
    auto text = history.append(InputKind::undo, inputState(now - 4), now);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "v1\n" + history.session + "\n1\t1700000000.5\tundo\tPHOTO-1");
    EXPECT_EQ(history.session.size(), 36u);
    text = history.append(InputKind::edit, inputState(now), now + 0.5);
    ASSERT_TRUE(text);
    EXPECT_EQ(lines(*text).back(), "2\t1700000001.0\tedit\tPHOTO-1") << "whole seconds keep their point";
    EXPECT_FALSE(history.append(InputKind::edit, inputState(now), now + 1)) << "only the first edit";
    EXPECT_TRUE(history.append(InputKind::redo, inputState(now), now + 1));
    // Undo, edit and redo took numbers 1 to 3; the two refused edits used up none.
    EXPECT_EQ(history.sequence, 3);
}

TEST(TrackedHistoryInputTest, RefusesStateRecordsThatNameNoUsablePhoto) {
    TrackedHistoryInput history;
    const double now = 1'700'000'000;
    // In turn: a photo with a tab, which would split the row's columns, no photo, a record 4.5 s
    // old, one from the future and one cut short. The test above accepts an age of 4 s.
    for (const auto& record : {inputState(now, "PHOTO\tTAB"), inputState(now, ""), inputState(now - 4.5), inputState(now + 0.5), std::string("v1\n1")}) {
        EXPECT_FALSE(history.append(InputKind::undo, record, now));
    }
    // A refused undo must leave no trace: it takes no number and does not arm the history for a
    // following edit.
    EXPECT_EQ(history.sequence, 0);
    EXPECT_FALSE(history.armed);
}

TEST(TrackedHistoryInputTest, KeepsTheNewest128Rows) {
    TrackedHistoryInput history;
    const double now = 1'700'000'000;
    std::optional<std::string> text;
    for (int i = 0; i < 129; ++i) text = history.append(InputKind::undo, inputState(now), now);
    ASSERT_TRUE(text);
    const auto rows = lines(*text);
    // Two header lines, then rows 2 to 129. Numbers go on counting when old rows are dropped, so
    // they do not match a row's position.
    EXPECT_EQ(rows.size(), 2u + 128u);
    EXPECT_EQ(rows[2].substr(0, 2), "2\t") << "row 1 dropped";
    EXPECT_EQ(rows.back().substr(0, 4), "129\t");
}

TEST(TrackedHistoryInputTest, CoverageNeedsAPlainGeneration) {
    TrackedHistoryInput history;
    const std::string generation = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    EXPECT_EQ(history.coveragePayload(generation, 10, true),
              std::optional<std::string>("v1\n" + history.session + "\n10.0\nready\n" + generation));
    EXPECT_EQ(lines(*history.coveragePayload(generation, 10, false))[3], "unavailable");
    // A line break would add a line to a record that is read by line position, so the generation
    // is refused rather than shortened.
    EXPECT_FALSE(history.coveragePayload(generation + "\n", 10, true));
    EXPECT_FALSE(history.coveragePayload("", 10, true));
    EXPECT_FALSE(history.coveragePayload(generation, std::numeric_limits<double>::infinity(), true));
}

// --- Through the event monitor's tap ---

TEST_F(NativeSyncTest, UndoThroughTheTapWritesARowAndTheNextClickAnEdit) {
    SessionEvent undo = SessionEvent::keyboard(6, true);
    undo.setFlags(SessionEventFlags::command);
    sim().eventStream().inject(undo);
    sim().eventStream().inject(SessionEvent::mouse(SessionEventType::leftMouseDown, Point{500, 400}));
    sim().eventStream().inject(SessionEvent::mouse(SessionEventType::leftMouseDown, Point{500, 400}));
    // Two header lines, the undo and one edit: the second click adds no row because the first one
    // used up the edit that the undo allowed.
    auto rows = lines(read("Kestrune.tracked-history-input"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], tracked().historyInput.session);
    EXPECT_NE(rows[2].find("\tundo\t" + plugin().owner()), std::string::npos);
    EXPECT_NE(rows[3].find("\tedit\t" + plugin().owner()), std::string::npos);
}

TEST_F(NativeSyncTest, CoverageIsWrittenEveryHalfSecondAndRemovedOnlyWhenItIsThisRuns) {
    // Asks for the tap before its state, since there may be none. Without this callback the
    // coverage reads "unavailable", as the later part of the test checks.
    tracked().historyObserverReady = [this] { return monitor_->clickEventTap && monitor_->clickEventTap->isEnabled(); };
    sim().advance(1.0);
    auto coverage = lines(read("Kestrune.tracked-history-coverage"));
    ASSERT_EQ(coverage.size(), 5u);
    EXPECT_EQ(coverage[1], tracked().historyInput.session);
    EXPECT_EQ(coverage[3], "ready");
    EXPECT_EQ(coverage[4], plugin().generation());
    const auto seen = plugin().inputs(Input::coverage).size();
    sim().advance(1.0);
    EXPECT_GE(plugin().inputs(Input::coverage).size(), seen + 1);

    tracked().historyObserverReady = nullptr;
    sim().advance(0.6);
    EXPECT_EQ(lines(read("Kestrune.tracked-history-coverage"))[3], "unavailable");

    // A file of another run survives this run's end; this run's own file does not.
    const std::string other = "v1\nAAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA\n1.0\nready\n" + plugin().generation();
    // The session on the second line tells whose file it is; this one differs from the running
    // session, so the end of the run must leave it alone.
    write("Kestrune.tracked-history-coverage", other);
    platform().notifications.post(kApplicationWillTerminateNotification);
    sim().settle();
    EXPECT_EQ(read("Kestrune.tracked-history-coverage"), other);
    // More than one half-second interval, so the application replaces the foreign file with its
    // own. Only then can the second notification show that its own file is removed.
    sim().advance(0.6);
    platform().notifications.post(kApplicationWillTerminateNotification);
    sim().settle();
    EXPECT_FALSE(exists("Kestrune.tracked-history-coverage"));
}

TEST_F(NativeSyncTest, TheUsersOwnSynchronizePressIsReported) {
    lightroom().openSyncDialog();
    click("Synchronize");
    auto press = lines(read("Kestrune.tracked-user-native-sync-input"));
    ASSERT_EQ(press.size(), 4u);
    EXPECT_EQ(press[0], "v1");
    EXPECT_EQ(press[1].size(), 36u);
    EXPECT_EQ(press[2], plugin().generation());
    EXPECT_EQ(press[3], plugin().owner());

    // Return on the focused dialog's default button counts too, with a new press id.
    lightroom().openSyncDialog();
    key(36);
    auto second = lines(read("Kestrune.tracked-user-native-sync-input"));
    ASSERT_EQ(second.size(), 4u);
    EXPECT_NE(second[1], press[1]);

    // Not while recording is paused, nor on another button.
    std::filesystem::remove(exchange() / "Kestrune.tracked-user-native-sync-input");
    lightroom().openSyncDialog();
    click("Check All");
    plugin().trackedState().paused = true;
    // Lets the plug-in write its paused state before the click; until then its last record would
    // still say that it is recording.
    sim().advance(0.2);
    click("Synchronize");
    // One check covers both clicks: either "Check All" or the press while paused would have
    // brought back the file removed above.
    EXPECT_FALSE(exists("Kestrune.tracked-user-native-sync-input"));
}

TEST_F(NativeSyncTest, TheUsersOwnPressIsNotReportedDuringTheApplicationsNativeSync) {
    dialog().switches().rechecking = {"Tone Curve"};
    plugin().requestNativeSync(join({"v8", "T", "all", "no-masks", "0", "0", "0", "curve"}));
    sim().advance(1.0);
    // The held token shows that the application's sync is still under way. Had it ended already,
    // the click would be an ordinary press of the user and the check below would prove nothing.
    ASSERT_TRUE(tracked().token);
    click("Synchronize");
    EXPECT_FALSE(exists("Kestrune.tracked-user-native-sync-input"));
}

// --- Photo reset notices ---

class PhotoResetTest : public NativeSyncTest {
protected:
    // Reads the frame anew at each call, so the point stays right after Lightroom restarts or its
    // button moves.
    Point resetCentre() {
        const Rect frame = lightroom().resetButtonNode()->frame().value();
        return Point{frame.midX(), frame.midY()};
    }
    void mouse(std::uint32_t type, Point at, std::uint64_t flags = 0) {
        SessionEvent event = SessionEvent::mouse(type, at);
        event.setFlags(flags);
        sim().eventStream().inject(event);
    }
    std::vector<std::string> notice() { return lines(read(PhotoResetInput::kFileName)); }
    std::string kind() {
        auto current = notice();
        return current.size() == 6 ? current[5] : "<none>";
    }
};

TEST_F(PhotoResetTest, APressAndReleaseOnResetPreparesAndCommits) {
    mouse(SessionEventType::leftMouseDown, resetCentre());
    const auto prepared = notice();
    ASSERT_EQ(prepared.size(), 6u);
    EXPECT_EQ(prepared[5], "prepare");
    EXPECT_EQ(prepared[2], plugin().generation());
    EXPECT_EQ(prepared[3], plugin().owner());
    // Time passes with the button held so that the plug-in can read the "prepare" notice before
    // "commit" replaces it in the same file; the last check of this test needs that reading.
    sim().advance(0.3);
    mouse(SessionEventType::leftMouseUp, resetCentre());
    const auto committed = notice();
    ASSERT_EQ(committed.size(), 6u);
    EXPECT_EQ(committed[5], "commit");
    // Compares the second to fifth lines, among them the press id, the generation and the photo.
    // The commit must repeat them exactly, so that it can be matched to its prepare.
    EXPECT_EQ(std::vector<std::string>(committed.begin() + 1, committed.begin() + 5),
              std::vector<std::string>(prepared.begin() + 1, prepared.begin() + 5));

    // A click anywhere within 2 s cancels the committed press; on Reset again it prepares anew.
    mouse(SessionEventType::leftMouseDown, resetCentre());
    const auto again = notice();
    EXPECT_EQ(again[5], "prepare");
    EXPECT_NE(again[1], prepared[1]);
    ASSERT_FALSE(plugin().inputs(Input::reset).empty());
    EXPECT_EQ(lines(plugin().inputs(Input::reset).front()), prepared) << "the plug-in read the notice in its round";
}

TEST_F(PhotoResetTest, AReleaseThatChangedSomethingCancels) {
    const Point centre = resetCentre();
    struct Case {
        const char* what;
        std::function<void()> between;
        // Where the release happens and with which flags; the press itself is the same in each
        // case, on the button's centre without flags.
        Point at;
        std::uint64_t flags;
    };
    const Case cases[] = {
        {"outside the button", [] {}, Point{centre.x + 60, centre.y}, 0},
        {"with Shift", [] {}, centre, SessionEventFlags::shift},
        {"a new plug-in run", [this] { plugin().startNewRun(); }, centre, 0},
        {"another photo", [this] { plugin().setOwner("PHOTO-2"); plugin().writeNow(); }, centre, 0},
        {"Lightroom left the front", [this] { sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier)); }, centre, 0},
    };
    for (const auto& c : cases) {
        // Undoes what an earlier case changed, and writes the records at once because no time
        // passes before the press.
        lightroom().bringForward();
        plugin().setOwner("PHOTO-1");
        plugin().writeNow();
        mouse(SessionEventType::leftMouseDown, centre);
        ASSERT_EQ(kind(), "prepare") << c.what;
        c.between();
        mouse(SessionEventType::leftMouseUp, c.at, c.flags);
        EXPECT_EQ(kind(), "cancel") << c.what;
        // Longer than the 2 s for which a press counts, so that nothing of this case reaches the
        // next one.
        sim().advance(2.5);
    }
}

TEST_F(PhotoResetTest, APressExpiresAfterTwoSeconds) {
    mouse(SessionEventType::leftMouseDown, resetCentre());
    sim().advance(2.0);
    mouse(SessionEventType::leftMouseUp, resetCentre());
    EXPECT_EQ(kind(), "commit") << "exactly 2 s still counts";

    mouse(SessionEventType::leftMouseDown, resetCentre());
    sim().advance(0.1);
    sim().eventStream().inject(SessionEvent::keyboard(0, true));
    EXPECT_EQ(kind(), "cancel") << "a key while the button is held";
    mouse(SessionEventType::leftMouseUp, resetCentre());
    EXPECT_EQ(kind(), "cancel") << "the release finds no press";

    mouse(SessionEventType::leftMouseDown, resetCentre());
    sim().advance(3.0);
    mouse(SessionEventType::leftMouseUp, resetCentre());
    EXPECT_EQ(kind(), "prepare") << "held for 3 s: forgotten without a notice";
}

TEST_F(PhotoResetTest, APressIsForgottenWhenTheWallClockIsSetBack) {
    mouse(SessionEventType::leftMouseDown, resetCentre());
    ASSERT_EQ(kind(), "prepare");
    sim().advance(0.3);
    // The release now comes about 3599.7 s before the press by the wall clock. A test for "older
    // than 2 s" alone would take that negative age for a fresh press.
    sim().clock().setNow(sim().clock().now() - 3600);  // the user sets the clock back an hour
    mouse(SessionEventType::leftMouseUp, resetCentre());
    EXPECT_EQ(kind(), "prepare") << "the release finds no press: it is not kept until the clock passes its old time";

    // The records already written carry a time an hour ahead of the new clock; the next press
    // needs ones with the new time.
    plugin().writeNow();
    mouse(SessionEventType::leftMouseDown, resetCentre());
    sim().advance(0.3);
    mouse(SessionEventType::leftMouseUp, resetCentre());
    EXPECT_EQ(kind(), "commit") << "a press after the change counts from the new time";
}

TEST_F(PhotoResetTest, NoPressIsPreparedWhenTheStateOrTheButtonDoesNotAllowIt) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"paused", [this] { plugin().trackedState().paused = true; }},
        {"busy", [this] { plugin().trackedState().busy = true; }},
        {"a generation with a line break", [this] { plugin().switches(SimulatedLightroomPlugin::Record::generation).trailingLineBreak = true; }},
        {"no neighbour", [this] { lightroom().setResetNeighbour(std::nullopt); }},
        {"a stale state", [this] { plugin().switches(SimulatedLightroomPlugin::Record::state).staleBy = 4.5; }},
    };
    // Each round first restores a state in which a press would be prepared and removes any notice,
    // so that a missing file can be put down to this case's single change.
    for (const auto& c : cases) {
        calmPlugin();
        plugin().switches(SimulatedLightroomPlugin::Record::generation) = {};
        plugin().switches(SimulatedLightroomPlugin::Record::state) = {};
        lightroom().setResetNeighbour(std::string("Previous"));
        sim().advance(0.2);
        std::filesystem::remove(exchange() / PhotoResetInput::kFileName);
        c.arrange();
        plugin().writeNow();
        mouse(SessionEventType::leftMouseDown, resetCentre());
        mouse(SessionEventType::leftMouseUp, resetCentre());
        EXPECT_FALSE(exists(PhotoResetInput::kFileName)) << c.what;
    }
}

TEST_F(PhotoResetTest, TheNeighbourConfirmsTheButtonInEachLabel) {
    for (const char* neighbour : {"Previous", "Sync", "Sync...", "Auto Sync"}) {
        lightroom().setResetNeighbour(std::string(neighbour));
        EXPECT_TRUE(PhotoResetInput::resetFrame(resetCentre())) << neighbour;
    }
    // The right panel lies over the main window; grown beyond it by more than 2 points it does not.
    auto right = lightroom().rightPanelWindowNode();
    const Rect inside = right->frame().value();
    right->setFrame(Rect(inside.minX(), inside.minY(), inside.width() + 3, inside.height()));
    EXPECT_FALSE(PhotoResetInput::resetFrame(resetCentre()));
    // Back within the 2 points allowed, so that the failure after the next change comes from the
    // identifier alone.
    right->setFrame(Rect(inside.minX(), inside.minY(), inside.width() + 2, inside.height()));
    EXPECT_TRUE(PhotoResetInput::resetFrame(resetCentre()));
    right->set(AXAttribute::identifier, "left");
    EXPECT_FALSE(PhotoResetInput::resetFrame(resetCentre()));
}

TEST_F(PhotoResetTest, AGermanLightroomWithoutTheResetTextRecognisesNoPress) {
    lightroom().quit();
    lightroom().setAppleLanguages(std::vector<std::string>{"de"});
    lightroom().start(true);
    sim().advance(0.6);
    EXPECT_TRUE(PhotoResetInput::resetFrame(resetCentre())) << "Zurücksetzen";
    lightroom().quit();
    // The button is still there, as its centre can be read, but without its German text it must
    // not be recognised. The change is made between quitting and starting, like that of the
    // language.
    lightroom().removeTranslation("de", "AgDevelop/Panel/ResetButton");
    lightroom().start(true);
    sim().advance(0.6);
    EXPECT_FALSE(PhotoResetInput::resetFrame(resetCentre()));
}

}  // namespace
}  // namespace kestrune
