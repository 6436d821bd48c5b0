/*
 * Checks the translation of Qt key events into local events with Mac key codes and flags. The key
 * code comes from the native scan code where there is one and from the Qt key otherwise, the
 * modifiers are mapped separately, and the characters come from the selected keyboard source. The
 * last test runs complete events through all of this, so it selects and settles a source first.
 */
#include "Kestrune/Interface/LocalEventBridge.hpp"

#include "Support/PlatformTest.hpp"

#include <QKeyEvent>
#include <QWidget>

namespace kestrune {
namespace {

using LocalEventBridgeTest = testing::PlatformTest;

TEST_F(LocalEventBridgeTest, KeyPositionsBecomeMacKeyCodes) {
    struct Case {
        std::uint32_t scanCode;
        int key;
        bool keypad;
        std::optional<std::uint16_t> code;
    };
    // A scan code other than 0 settles the matter: 250 has no Mac key, and the result is empty
    // even though Key_A was given. Only scan code 0 falls back to the Qt key. There the keypad
    // flag tells the two digits apart, so Key_1 with it gives 83, the same as scan code 87.
    const std::vector<Case> cases = {
        {38, 0, false, 0},                // X11 a
        {45, Qt::Key_Q, false, 40},       // the position decides, not the key (k on a US board)
        {9, 0, false, 53},                // Escape
        {66, 0, false, 57},               // Caps Lock
        {37, 0, false, 55},               // Control sits where Command is read
        {133, 0, false, 59},              // Super reads as Control
        {87, 0, false, 83},               // keypad 1
        {250, Qt::Key_A, false, std::nullopt},
        {0, Qt::Key_K, false, 40},        // QTest: the Qt key on its US position
        {0, Qt::Key_Exclam, false, 18},   // a shifted symbol on its key
        {0, Qt::Key_1, true, 83},         // a keypad digit
        {0, Qt::Key_F5, false, 96},
        {0, Qt::Key_unknown, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalEventBridge::keyCode(c.scanCode, c.key, c.keypad), c.code) << c.scanCode << " " << c.key;
    }
    // Control and Meta must be swapped here just as in the key codes above, where 37 gives 55 and
    // 133 gives 59. Otherwise a modifier's own key and its flag would disagree.
    EXPECT_EQ(LocalEventBridge::flags(Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier),
              SessionEventFlags::modifierKeys);
    EXPECT_EQ(LocalEventBridge::flags(Qt::ControlModifier), SessionEventFlags::command);
    EXPECT_EQ(LocalEventBridge::flags(Qt::MetaModifier), SessionEventFlags::control);
    EXPECT_EQ(LocalEventBridge::flags(Qt::KeypadModifier), SessionEventFlags::numericPad);
}

TEST_F(LocalEventBridgeTest, EventsCarryTheInputSourcesCharactersAndModifierKeysAreFlagChanges) {
    QWidget window;
    ASSERT_TRUE(sim().keyboardInputSources().select(SimulatedKeyboardInputSources::kRussian));
    sim().settle();
    // Scan code 45 is the K position. The text "k" is set so that it differs from the expected
    // character: the result has to come from the Russian source, not from Qt's text.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, 45, 0, 0, "k");
    auto event = LocalEventBridge::localEvent(press, &window);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->type, SessionEventType::keyDown);
    EXPECT_EQ(event->keyCode, 40);
    EXPECT_EQ(event->modifierFlags, SessionEventFlags::command);
    EXPECT_EQ(event->charactersIgnoringModifiers, "\u043b") << "what the key types on the selected layout";
    EXPECT_EQ(event->window, &window);

    // A modifier press arrives from Qt as an ordinary KeyPress, yet it must be reported as a flag
    // change and not as a key going down.
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 50, 0, 0);
    auto flags = LocalEventBridge::localEvent(shift, &window);
    ASSERT_TRUE(flags);
    EXPECT_EQ(flags->type, SessionEventType::flagsChanged);
    // The final true marks the event as auto-repeat, which has to survive the translation.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, 45, 0, 0, "k", true);
    EXPECT_TRUE(LocalEventBridge::localEvent(repeat, &window)->isARepeat);
}

}  // namespace
}  // namespace kestrune
