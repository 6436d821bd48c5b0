/*
 * Drives one recorder button with simulated keys and clicks and checks what reaches its host and
 * the shortcut store. Keys go through the application's local event monitors, whose dispatch
 * returns true when the recorder swallows the event. A free key is recorded at once; a contested
 * one produces a dialog whose actions check the store again before they write. The conflict tests
 * therefore fill the store, start recording, press a key, run an action from the dialog and then
 * read the store. Effects put off to a later turn of the event loop are visible only after
 * sim().settle().
 */
#include "Kestrune/Recorder/ShortcutRecorder.hpp"

#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Recorder/ShortcutDialogContent.hpp"
#include "Kestrune/Recorder/ShortcutDialogPresenter.hpp"
#include "Kestrune/Keyboard/KeyboardTestSupport.hpp"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTest>
#include <QWindow>

namespace kestrune {
namespace {

using testing::kCommand;
using testing::kControl;
using testing::kOption;
using testing::kShift;
using testing::key;
using Role = ShortcutDialog::Button::Role;

// Flags that can come with a key press but are not among the four modifiers a shortcut keeps.
constexpr std::uint64_t kCapsLock = SessionEventFlags::capsLock;
constexpr std::uint64_t kFunction = SessionEventFlags::function;
constexpr std::uint64_t kKeypad = SessionEventFlags::numericPad;

// A window with one recorder whose host stores the recorded key for "crop" and keeps the dialogs
// it is handed.
class RecorderTest : public testing::KeyboardTest {
protected:
    RecorderTest() {
        window.resize(320, 120);
        button = new ShortcutRecorder::RecorderButton(&window);
        button->setGeometry(20, 20, 120, 28);
        other = new QPushButton("Other", &window);
        other->setGeometry(180, 20, 100, 28);
        // The window has to be visible before a test records, since a key that arrives while it is
        // hidden ends recording without being recorded.
        window.show();
        configure();
        // Delivery on the posting thread means the observer runs during the post itself, so tests
        // can read posts and events right after an action, without settling first.
        postWatch = platform().notifications.addObserver(KeyboardAssignments::didReplaceShortcut, nullptr,
                                                         DeliveryQueue::postingThread, [this](const Notification&) {
                                                             ++posts;
                                                             events.push_back("posted");
                                                         });
    }

    // Updates the existing button in place, so a test can call it again to change the mode.
    // Without an assignment, keys are recorded with no conflict check. Without hostsDialogs,
    // onConflict stays empty and the recorder shows its dialog as a sheet.
    void configure(std::optional<std::string> assignment = std::string("crop"), bool holdMode = false, bool compact = false,
                   bool hostsDialogs = true) {
        ShortcutRecorder recorder;
        recorder.title = "\u2318R";
        recorder.assignmentID = std::move(assignment);
        recorder.holdMode = holdMode;
        recorder.compactKey = compact;
        // Plays the host's part: logs the key, then saves it. It saves under "crop" whatever
        // assignment was configured, so tests that configure another one check recorded and not
        // the store.
        recorder.onRecord = [this](const RecordedShortcut& key) {
            events.push_back("record " + key.label());
            recorded.push_back(key);
            KeyboardAssignments::save(key, "crop", defaults());
        };
        if (hostsDialogs) {
            recorder.onConflict = [this](const std::optional<ShortcutDialog>& dialog) { dialogs.push_back(dialog); };
        }
        ShortcutRecorderEnvironment environment;
        environment.englishOnly = true;
        environment.appearanceChanged = [this](ShortcutRecorderAppearance appearance) { appearances.push_back(appearance); };
        environment.noticeAction = [this](const std::string& notice) { notices.push_back(notice); };
        button->update(recorder, environment);
    }

    // A key-down typed on the selected input source, addressed to the window.
    bool press(std::uint16_t code, std::uint64_t flags = 0, bool repeat = false, const void* to = nullptr) {
        // The event carries the characters of the selected input source, so a test can change the
        // layout first. A null target stands for the fixture's window; for another window only the
        // address is needed. The result says whether the key was swallowed.
        auto event = LocalEvent::typed(sim().keyboardInputSources(), code, flags, to ? to : &window);
        event.isARepeat = repeat;
        return platform().application.localEventMonitors().dispatch(event);
    }
    bool click(const void* to = nullptr) {
        // Put to the monitors directly, so the recorder learns of a click in the window without
        // any Qt button being pressed.
        auto event = LocalEvent::leftMouseDown({5, 5}, to ? to : &window);
        return platform().application.localEventMonitors().dispatch(event);
    }
    // Empty both when nothing was handed over and when the latest entry is an empty one; tests
    // that need the difference check dialogs.size(). It returns a copy, so an action run from it
    // is unaffected when that action adds to dialogs.
    std::optional<ShortcutDialog> lastDialog() const {
        return dialogs.empty() ? std::nullopt : dialogs.back();
    }
    // Stores a whole new state instead of adding to the old one: storeCommands({}) leaves no
    // commands and no remaps.
    void storeCommands(const AssignedShortcuts& commands, std::vector<KeyboardRemap> remaps = {}) {
        ShortcutStoreState state;
        state.commands = commands;
        state.remaps = std::move(remaps);
        store(state);
    }

    QWidget window;
    // The button and its neighbour are children of the window, which deletes them with itself. A
    // test may delete the button earlier, as Qt then takes it out of the window's children.
    ShortcutRecorder::RecorderButton* button;
    QPushButton* other;
    std::vector<std::string> events;
    std::vector<RecordedShortcut> recorded;
    // An entry without a dialog is sent when recording starts and tells the host to close the
    // dialog it shows. A refusal after one start therefore sits at index 1.
    std::vector<std::optional<ShortcutDialog>> dialogs;
    std::vector<ShortcutRecorderAppearance> appearances;
    std::vector<std::string> notices;
    int posts = 0;  // "Kestrune.didReplaceShortcut" seen
    ObserverHandle postWatch;
};

TEST_F(RecorderTest, KeysThatEndRecordingAndKeysThatDoNot) {
    // An empty recorded value means that the step must record nothing.
    struct Step {
        const char* name;
        std::uint16_t code;
        std::uint64_t flags;
        bool repeat;
        bool swallowed;
        bool stillRecording;
        std::optional<RecordedShortcut> recorded;
    };
    // Several rows record ⌘K although onRecord has already saved it for "crop": a key held by the
    // assignment being recorded is no conflict. Key 102 has no characters and falls back to its
    // number, "Key 102".
    const std::vector<Step> steps = {
        {"auto-repeat is swallowed", 40, kCommand, true, true, true, std::nullopt},
        {"Escape with modifiers cancels", 53, kCommand | kShift, false, true, false, std::nullopt},
        {"a fresh press records", 40, kCommand, false, true, false, key(40, kCommand, "K")},
        {"Caps Lock, Fn and keypad flags never reach the key", 40, kCommand | kCapsLock | kFunction | kKeypad, false, true,
         false, key(40, kCommand, "K")},
        {"four modifiers in order", 40, kControl | kOption | kShift | kCommand, false, true, false,
         key(40, kControl | kOption | kShift | kCommand, "K")},
        {"a key without characters", 102, 0, false, true, false, key(102, 0, "Key 102")},
        {"a special key by its name", 96, 0, false, true, false, key(96, 0, RecordedShortcut::displayName(96, ""))},
    };
    for (const auto& step : steps) {
        recorded.clear();
        button->record();
        ASSERT_TRUE(button->isRecording()) << step.name;
        EXPECT_EQ(press(step.code, step.flags, step.repeat), step.swallowed) << step.name;
        EXPECT_EQ(button->isRecording(), step.stillRecording) << step.name;
        if (step.recorded) {
            ASSERT_EQ(recorded.size(), 1u) << step.name;
            EXPECT_EQ(recorded[0], *step.recorded) << step.name;
        } else {
            EXPECT_TRUE(recorded.empty()) << step.name;
        }
        // Needed after the auto-repeat row, which leaves recording on; the next row has to begin
        // with a fresh start.
        button->stop();
    }
    EXPECT_EQ(button->text().toStdString(), "\u2318R") << "the idle face is back";
}

TEST_F(RecorderTest, ModifiersAloneClicksAndOtherWindowsDoNotRecord) {
    button->record();
    // Built by hand because a modifier change is not a typed key, which is what press produces.
    LocalEvent shift;
    shift.type = SessionEventType::flagsChanged;
    shift.modifierFlags = kShift;
    shift.window = &window;
    EXPECT_FALSE(platform().application.localEventMonitors().dispatch(shift));
    EXPECT_TRUE(button->isRecording()) << "a modifier alone never ends recording";

    EXPECT_FALSE(click()) << "the click goes on to its target";
    EXPECT_FALSE(button->isRecording());

    button->record();
    // Does not need to be shown, because only its address serves as the event's window. The key
    // ends recording but is not swallowed, so its own window can still use it.
    QWidget elsewhere;
    EXPECT_FALSE(press(40, kCommand, false, &elsewhere)) << "another window's key passes";
    EXPECT_FALSE(button->isRecording());
    EXPECT_TRUE(recorded.empty());

    button->record();
    window.hide();
    EXPECT_FALSE(press(40, kCommand));
    EXPECT_FALSE(button->isRecording()) << "a hidden window ends recording at the next key";
    EXPECT_TRUE(recorded.empty());
}

TEST_F(RecorderTest, LeavingItsWindowEndsRecordingAtOnce) {
    auto& monitors = platform().application.localEventMonitors();
    // Two ways to leave: becoming a window of its own, and moving under the other button. The
    // second stays within the same top-level window, so a change of parent is enough to end
    // recording.
    for (QWidget* elsewhere : {static_cast<QWidget*>(nullptr), static_cast<QWidget*>(other)}) {
        button->setParent(&window);
        // Qt hides a widget when its parent changes, so on the second pass the recorder has to be
        // shown again before it can record.
        button->show();
        button->record();
        // Recording holds exactly one monitor. Checking that first gives the zero below its
        // meaning.
        ASSERT_EQ(monitors.count(), 1u);
        button->setParent(elsewhere);
        EXPECT_FALSE(button->isRecording());
        EXPECT_EQ(monitors.count(), 0u) << "no monitor outlives the recorder's place in its window";
        EXPECT_FALSE(press(40, kCommand)) << "the next key goes on to the window";
        EXPECT_TRUE(recorded.empty());
    }
    button->setParent(&window);
}

TEST_F(RecorderTest, RecordingStartsByClickAndTellsTheHost) {
    configure("crop", false, true);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->isRecording());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(dialogs[0]) << "no dialog: the host closes the one it shows";
    EXPECT_EQ(button->accessibleName().toStdString(), "Press a shortcut\u2026");
    EXPECT_TRUE(button->text().isEmpty());
    // The appearance is reported on a later turn, so it can be read only after settling.
    sim().settle();
    ASSERT_FALSE(appearances.empty());
    EXPECT_EQ(appearances.back(), ShortcutRecorderAppearance::recording);

    // Clicking the recorder again ends recording and starts it anew.
    button->click();
    // The first click only stops; it takes the second to start again.
    EXPECT_FALSE(button->isRecording());
    button->click();
    EXPECT_TRUE(button->isRecording());

    // From the keyboard alone: Space on the focused recorder starts it, Escape cancels.
    press(53);
    ASSERT_FALSE(button->isRecording());
    // Sent to the widget as an ordinary Qt key, which a focused button takes as a click, where
    // press would go to the monitors.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_TRUE(button->isRecording());

    // Escape keeps the focus; a recorded key gives it up on the next turn.
    press(53);
    sim().settle();
    EXPECT_EQ(appearances.back(), ShortcutRecorderAppearance::focused);
    EXPECT_EQ(window.focusWidget(), button);
    button->record();
    press(37, kCommand);
    // Checked before settling, to show that the focus is not given up while the key is still being
    // handled.
    EXPECT_EQ(window.focusWidget(), button);
    sim().settle();
    EXPECT_NE(window.focusWidget(), button);
    EXPECT_EQ(appearances.back(), ShortcutRecorderAppearance::idle);
}

// A compact recorder dims while pressed and comes back on release, animated both ways unless the
// system asks to reduce motion; a standard one has no such feedback.
TEST_F(RecorderTest, ACompactRecorderDimsWhilePressed) {
    configure("crop", false, false);
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_FALSE(button->pressEffect()) << "standard style: the button's own press";
    QTest::mouseRelease(button, Qt::LeftButton);
    // Pressing and releasing makes a full click, which starts recording. Stopping here lets the
    // compact part begin from the idle state.
    button->stop();

    configure("crop", false, true);
    // Moves the animation's clock by hand instead of waiting. At 60 of 120 ms the opacity must
    // still be more than 0.01 away from the target, and at 120 ms it must be there. On a press it
    // goes from 1.0 to 0.56, so halfway it lies between the two.
    auto expectPressStep = [&](const char* when, double target) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(button->pressEffect());
        auto* animation = button->pressAnimation();
        ASSERT_TRUE(animation);
        EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
        EXPECT_EQ(animation->duration(), 120);
        EXPECT_DOUBLE_EQ(animation->endValue().toDouble(), target);
        animation->setCurrentTime(60);
        EXPECT_GT(std::abs(button->pressEffect()->opacity() - target), 0.01) << "still on its way";
        animation->setCurrentTime(120);
        EXPECT_DOUBLE_EQ(button->pressEffect()->opacity(), target);
    };
    QTest::mousePress(button, Qt::LeftButton);
    expectPressStep("pressed", 0.56);
    QTest::mouseRelease(button, Qt::LeftButton);
    expectPressStep("released", 1.0);
    button->stop();

    // The last animated step ended at opacity 1.0, so reading 0.56 straight after the press proves
    // a jump and not a leftover value.
    sim().systemSettings().setReduceMotion(true);
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(button->pressEffect()->opacity(), 0.56) << "at once";
    EXPECT_NE(button->pressAnimation()->state(), QAbstractAnimation::Running);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(button->pressEffect()->opacity(), 1.0);
}

// How many pixels of each column of `picture` hold ink (differ from its top left pixel).
std::vector<int> inkPerColumn(const QImage& picture) {
    // Takes the top left pixel as background, which holds as long as nothing is drawn in that
    // corner. A pixel counts as ink when its grey value, 0 to 255, is at least 60 away: on a
    // ground of 240, a pixel of 200 does not count and one of 100 does. Faint edge smoothing is
    // left out this way.
    const QRgb ground = picture.pixel(0, 0);
    std::vector<int> ink(static_cast<std::size_t>(picture.width()), 0);
    for (int x = 0; x < picture.width(); ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            if (std::abs(qGray(picture.pixel(x, y)) - qGray(ground)) >= 60) ++ink[static_cast<std::size_t>(x)];
        }
    }
    return ink;
}

// The inked columns from the first inked one on, `count` of them.
std::vector<int> leadingInk(const std::vector<int>& ink, int count) {
    // Dropping the blank columns makes pictures comparable when the title starts at different
    // positions. The resize cuts or pads with zeros: {0, 0, 3, 5, 1} with a count of 2 gives {3,
    // 5}, and a picture without ink gives only zeros.
    const auto first = std::find_if(ink.begin(), ink.end(), [](int n) { return n > 0; });
    std::vector<int> leading(first, ink.end());
    leading.resize(static_cast<std::size_t>(count), 0);
    return leading;
}

// A compact title wider than its keycap keeps its beginning (the modifiers) and is cut at its
// tail, instead of running out of the button on both sides.
TEST_F(RecorderTest, ACompactTitleWiderThanItsKeycapIsCutAtItsTail) {
    ShortcutRecorder recorder;
    recorder.title = "\u2303\u2325\u2318Space";
    recorder.compactKey = true;
    button->update(recorder, ShortcutRecorderEnvironment{});
    // text() holds the full title whatever the width. The cut is made when painting, so the test
    // has to compare pictures.
    EXPECT_EQ(button->text().toStdString(), "\u2303\u2009\u2325\u2009\u2318\u2009Space") << "the whole title";
    const int whole = button->fontMetrics().horizontalAdvance(button->text());
    // The first glyph.
    const int head = button->fontMetrics().horizontalAdvance(button->text().left(1));
    // The wide button has 40 pixels to spare and the narrow one lacks 18: a title of 100 pixels
    // gets buttons of 140 and 82.
    button->resize(whole + 40, 22);
    const auto wide = inkPerColumn(button->grab().toImage());
    button->resize(whole - 18, 22);
    const auto narrow = inkPerColumn(button->grab().toImage());
    // Only as many columns as the first glyph is wide are compared, because further on the
    // shortened title may differ.
    EXPECT_EQ(leadingInk(narrow, head), leadingInk(wide, head)) << "the narrow button begins with the same glyph";
    // Blank outer columns show that the title ends inside the button and is not clipped by its
    // edges.
    EXPECT_EQ(narrow.front(), 0) << "nothing runs out at the left";
    EXPECT_EQ(narrow.back(), 0) << "nothing runs out at the right";
}

TEST_F(RecorderTest, TheLayoutNoticeAndLatinNames) {
    ASSERT_TRUE(sim().keyboardInputSources().select(SimulatedKeyboardInputSources::kRussian));
    // Lets the change of input source take effect before recording starts and looks at the layout.
    sim().settle();
    button->record();
    // The notice comes with the start of recording, before any key is pressed.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("Keys are recorded by their position and shown in Latin letters."), std::string::npos);
    press(40, kCommand);  // "л" on the Russian layout
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].keyCode, 40);
    EXPECT_EQ(recorded[0].label(), "\u2318K");
}

TEST_F(RecorderTest, HoldModeTakesOnlyALoneSupportedKey) {
    configure("exposure", true);
    // Three reasons for a refusal: a letter with Command, a digit with Shift, and a special key
    // that is refused even alone.
    const std::tuple<std::uint16_t, std::uint64_t, std::string> refused[] = {
        {13, kCommand, "\u2318W"},
        {18, kShift, "\u21e7" + RecordedShortcut::displayName(18, "1")},
        {96, 0, RecordedShortcut::displayName(96, "")},
    };
    for (const auto& [code, flags, label] : refused) {
        // Cleared on each pass so that the count below is exact: one empty entry from the start of
        // recording, then the refusal.
        dialogs.clear();
        button->record();
        press(code, flags);
        ASSERT_EQ(dialogs.size(), 2u) << label;
        ASSERT_TRUE(dialogs[1]) << label;
        EXPECT_EQ(dialogs[1]->title, "This key cannot be assigned") << label;
        EXPECT_EQ(dialogs[1]->keys, std::vector<std::string>{label});
        EXPECT_TRUE(recorded.empty()) << label;
    }
    button->record();
    // The same key that was refused with Command above, now without a modifier.
    press(13);
    ASSERT_EQ(recorded.size(), 1u) << "W alone passes and, free, is recorded";
    EXPECT_EQ(recorded[0], key(13, 0, "W"));
}

TEST_F(RecorderTest, WithoutAnAssignmentEveryKeyIsRecordedUnchecked) {
    // ⌘K belongs to another command, so with an assignment configured this press would bring up a
    // dialog instead of recording.
    storeCommands({{"masking", key(40, kCommand, "K")}});
    configure(std::nullopt);
    button->record();
    press(40, kCommand);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(dialogs.size(), 1u) << "only the start of recording";
}

TEST_F(RecorderTest, KeysFromQtWindowsReachTheRecorder) {
    // Here the keys enter as Qt events on the window, not through press, so the way from Qt keys
    // and modifiers to key codes and flags is tested as well.
    button->record();
    // Control reads as Command, Meta as Control, as on a Mac keyboard.
    QTest::keyClick(window.windowHandle(), Qt::Key_K, Qt::ControlModifier | Qt::MetaModifier);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], key(40, kControl | kCommand, "K"));
    button->record();
    // Qt reports a modifier as a key press of its own. It must not be taken for the shortcut, or
    // no combination could be typed.
    QTest::keyClick(window.windowHandle(), Qt::Key_Shift);
    EXPECT_TRUE(button->isRecording());
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(button->isRecording());
    EXPECT_EQ(recorded.size(), 1u);
}

// --- Conflicts ---

TEST_F(RecorderTest, ReplacingAnotherCommandsKey) {
    // The key is taken by "masking" while the recorder records for "crop", which makes the clash.
    storeCommands({{"masking", key(40, kCommand, "K")}});
    button->record();
    press(40, kCommand);
    ASSERT_TRUE(lastDialog());
    auto dialog = *lastDialog();
    EXPECT_EQ(dialog.title, "Shortcut already in use");
    EXPECT_EQ(dialog.keys, std::vector<std::string>{"\u2318K"});
    EXPECT_EQ(dialog.detail, "Assigned to \u201cOpen/close Masking\u201d. The previous custom shortcut will be removed.");
    EXPECT_EQ(dialog.confirmLabel, "Replace Anyway");
    ASSERT_TRUE(dialog.alternative);
    EXPECT_EQ(dialog.alternative->label, "Keep Both\u2026");
    EXPECT_TRUE(recorded.empty()) << "nothing before an answer";

    dialog.confirm();
    // The host records the key before the notification goes out, and by then the confirm action
    // has finished both without waiting for another turn.
    EXPECT_EQ(events, (std::vector<std::string>{"record \u2318K", "posted"}));
    const auto state = stored();
    EXPECT_EQ(state.commands.count("masking"), 0u) << "the other command's key is removed";
    EXPECT_EQ(state.commands.at("crop"), key(40, kCommand, "K"));
}

TEST_F(RecorderTest, ReplacingARemapTurnsItOffAndAdvisoryKeepsBoth) {
    auto source = testing::remap(key(40, kCommand, "K"), key(37, kCommand, "L"));
    storeCommands({}, {source});
    button->record();
    press(40, kCommand);
    ASSERT_TRUE(lastDialog());
    // Skips the first sentence, which names the remap, by starting two characters after its ". ".
    // Were there no such break, the text would start at its second character and the comparison
    // would fail.
    EXPECT_EQ(lastDialog()->detail.substr(lastDialog()->detail.find(". ") + 2), "The previous remap will be turned off.");
    lastDialog()->confirm();
    auto state = stored();
    ASSERT_EQ(state.remaps.size(), 1u) << "the remap stays";
    EXPECT_FALSE(state.remaps[0].enabled);
    EXPECT_EQ(state.commands.at("crop"), key(40, kCommand, "K"));
    EXPECT_EQ(posts, 1);

    // ⌘L is the remap's output: both may stay.
    dialogs.clear();
    recorded.clear();
    // Starts over with an enabled remap, because the first half left it off and gave ⌘K to "crop".
    storeCommands({}, {testing::remap(key(40, kCommand, "K"), key(37, kCommand, "L"))});
    button->record();
    press(37, kCommand);
    ASSERT_TRUE(lastDialog());
    EXPECT_EQ(lastDialog()->confirmLabel, "Keep Both");
    // With both assignments staying active there is no owner to move, so no alternative is
    // offered.
    EXPECT_FALSE(lastDialog()->alternative);
    lastDialog()->confirm();
    state = stored();
    EXPECT_TRUE(state.remaps[0].enabled) << "nothing written for the other owner";
    EXPECT_EQ(state.commands.at("crop"), key(37, kCommand, "L"));
    // The count runs on from the first half: one post for the replacement and one more for keeping
    // both.
    EXPECT_EQ(posts, 2);
}

TEST_F(RecorderTest, ABlockingConflictOffersOnlyCancel) {
    // Two commands already share ⌘K, so there is no single owner that could be replaced or moved.
    storeCommands({{"masking", key(40, kCommand, "K")}, {"dust", key(40, kCommand, "K")}});
    button->record();
    press(40, kCommand);
    ASSERT_TRUE(lastDialog());
    EXPECT_FALSE(lastDialog()->confirm);
    EXPECT_FALSE(lastDialog()->alternative);
    ASSERT_EQ(lastDialog()->buttons().size(), 1u);
    EXPECT_EQ(lastDialog()->buttons()[0].label, "Cancel");
    EXPECT_EQ(stored().commands.size(), 2u);
}

TEST_F(RecorderTest, AConflictThatChangedGoesRoundAgain) {
    storeCommands({{"masking", key(40, kCommand, "K")}});
    button->record();
    press(40, kCommand);
    ASSERT_TRUE(lastDialog());
    // This copy stands for the dialog still on screen while the store changes underneath it.
    auto dialog = *lastDialog();
    // Meanwhile another window gives ⌘K to a remap instead.
    storeCommands({}, {testing::remap(key(40, kCommand, "K"), key(37, kCommand, "L"))});
    // The action looks the conflict up again, finds a remap where the dialog named a command, and
    // writes nothing. The user agreed to remove a command's key, not to turn off a remap, so a new
    // dialog asks about that on a later turn.
    dialog.confirm();
    EXPECT_TRUE(recorded.empty()) << "the shown answer is not applied";
    sim().settle();
    ASSERT_TRUE(lastDialog());
    EXPECT_EQ(lastDialog()->detail.substr(lastDialog()->detail.find(". ") + 2), "The previous remap will be turned off.");
    EXPECT_TRUE(stored().remaps[0].enabled);

    // The clash is gone by the answer: the key is simply recorded.
    dialog = *lastDialog();
    // With the store empty the second look finds no conflict, so the key is recorded without a
    // third dialog.
    storeCommands({});
    dialog.confirm();
    sim().settle();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(stored().commands.at("crop"), key(40, kCommand, "K"));
}

TEST_F(RecorderTest, ADeferringHostCarriesTheReplacementOutItself) {
    storeCommands({{"masking", key(40, kCommand, "K")}});
    std::vector<std::pair<RecordedShortcut, ShortcutConflict>> deferred;
    ShortcutRecorder recorder;
    // Takes the place of both the recorder's own writes and onRecord, so the host receives the key
    // with its conflict and decides when to store them. No assignment is set here, yet the clash
    // is found: with this callback the key is still checked.
    recorder.onDeferredReplace = [&](const RecordedShortcut& key, const ShortcutConflict& conflict) {
        deferred.emplace_back(key, conflict);
    };
    recorder.onConflict = [this](const std::optional<ShortcutDialog>& dialog) { dialogs.push_back(dialog); };
    recorder.onRecord = [this](const RecordedShortcut& key) { recorded.push_back(key); };
    button->update(recorder, {});
    button->record();
    press(40, kCommand);
    ASSERT_TRUE(lastDialog());
    lastDialog()->confirm();
    ASSERT_EQ(deferred.size(), 1u);
    EXPECT_EQ(deferred[0].first, key(40, kCommand, "K"));
    EXPECT_EQ(*deferred[0].second.replacement->commandID(), "masking");
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(stored().commands.count("masking"), 1u) << "nothing written by the recorder";
}

TEST_F(RecorderTest, KeepBothMovesTheOtherOwnerToAFreeKey) {
    // The second command gives validate a key that is taken by an owner other than the one being
    // moved.
    storeCommands({{"masking", key(40, kCommand, "K")}, {"dust", key(37, kCommand, "L")}});
    button->record();
    press(40, kCommand);
    ASSERT_TRUE(lastDialog() && lastDialog()->alternative);
    // next() builds the second dialog, and nothing is stored until its picker applies a key.
    auto move = lastDialog()->alternative->next();
    EXPECT_EQ(move.title, "Move \u201cOpen/close Masking\u201d to another key");
    ASSERT_TRUE(move.picker);
    // ⌘K is also in use by "masking", but being the key under assignment is the reason given.
    EXPECT_EQ(move.picker->validate(key(40, kCommand, "K")), "That is the key you are assigning. Choose another one.");
    EXPECT_EQ(move.picker->validate(key(37, kCommand, "L")), "This key is already used by \u201cSelect the Spot Removal tool\u201d. Choose a free one.");
    EXPECT_FALSE(move.picker->validate(key(31, kCommand | kShift, "O")));
    // One call does both halves: "masking" goes to ⇧⌘O and "crop" gets ⌘K, with a single
    // notification for the pair.
    move.picker->apply(key(31, kCommand | kShift, "O"));
    auto state = stored();
    EXPECT_EQ(state.commands.at("masking"), key(31, kCommand | kShift, "O"));
    EXPECT_EQ(state.commands.at("crop"), key(40, kCommand, "K"));
    EXPECT_EQ(posts, 1);

    // A move that no longer fits writes and posts nothing.
    move.picker->apply(key(32, kCommand | kShift, "U"));
    EXPECT_EQ(stored().commands.at("masking"), key(31, kCommand | kShift, "O"));
    EXPECT_EQ(posts, 1);
}

TEST_F(RecorderTest, AnAnswerAfterTheRecorderIsGoneChangesNothing) {
    storeCommands({{"masking", key(40, kCommand, "K")}});
    button->record();
    press(40, kCommand);
    ASSERT_TRUE(lastDialog() && lastDialog()->alternative);
    auto dialog = *lastDialog();
    // Built while the recorder still exists, so that a picker outliving it can be tried further
    // down.
    auto move = dialog.alternative->next();
    // Recording has to be running at the moment of deletion, or there would be no monitor whose
    // removal could be seen.
    button->record();
    EXPECT_EQ(platform().application.localEventMonitors().count(), 1u);
    delete button;
    // The fixture's pointer would otherwise dangle; the window no longer lists the deleted button
    // as its child.
    button = nullptr;
    EXPECT_EQ(platform().application.localEventMonitors().count(), 0u) << "taking the button down removes its monitor";

    dialog.confirm();
    EXPECT_EQ(stored().commands.count("masking"), 1u) << "confirming does nothing";
    // next() has to return some dialog, so without a recorder it gives a notice with no keys
    // instead of offering a move.
    auto notice = dialog.alternative->next();
    EXPECT_EQ(notice.title, "This key cannot be assigned");
    EXPECT_TRUE(notice.keys.empty());
    // Nobody would record the key: the other owner is not moved either, and nothing is posted.
    move.picker->apply(key(31, kCommand | kShift, "O"));
    EXPECT_EQ(stored().commands.at("masking"), key(40, kCommand, "K"));
    EXPECT_EQ(posts, 0);
}

TEST_F(RecorderTest, WithoutAHostTheDialogIsASheetOfTheWindow) {
    storeCommands({{"masking", key(40, kCommand, "K")}});
    configure("crop", false, false, false);
    button->record();
    press(40, kCommand);
    // With no host to take the dialog, it is found among the window's children.
    auto sheets = window.findChildren<ShortcutDialogSheet*>();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0]->content()->titleLabel()->text().toStdString(), "Shortcut already in use");
    // Clicking the sheet's own button, instead of calling confirm on a dialog value, shows that
    // the sheet carries out the answer it is given.
    sheets[0]->content()->button(Role::confirm)->click();
    EXPECT_EQ(stored().commands.at("crop"), key(40, kCommand, "K"));
}

}  // namespace
}  // namespace kestrune
