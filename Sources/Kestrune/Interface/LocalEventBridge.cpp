/*
 * Translates Qt key events and left mouse presses into the session's local events and offers them
 * to the application's monitors ahead of the widgets. install() puts one filter on the Qt
 * application; eventFilter() picks the events that reach a window, has localEvent() translate the
 * keys, and lets the monitors' answer decide whether Qt goes on delivering. Key codes come from
 * three constant tables: the X11 one when the event carries a scan code, otherwise the keypad and
 * Qt key ones.
 */
#include "Kestrune/Interface/LocalEventBridge.hpp"

#include "Platform/Platform.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <array>
#include <unordered_map>
#include <utility>

namespace kestrune {
namespace {

// X11 key codes (evdev + 8) of a US keyboard to macOS key codes; Control and Super swap their
// places as their modifiers do.
const std::unordered_map<std::uint32_t, std::uint16_t>& x11Codes() {
    // Position 38 (A) gives 0. The swap shows in 37, left Control, which gives 55 (Command), and
    // 133, left Super, which gives 59 (Control); flags() has to swap the same way.
    static const std::unordered_map<std::uint32_t, std::uint16_t> table = {
        {9, 53},   {10, 18},  {11, 19},  {12, 20},  {13, 21},  {14, 23},  {15, 22},  {16, 26},  {17, 28},  {18, 25},
        {19, 29},  {20, 27},  {21, 24},  {22, 51},  {23, 48},  {24, 12},  {25, 13},  {26, 14},  {27, 15},  {28, 17},
        {29, 16},  {30, 32},  {31, 34},  {32, 31},  {33, 35},  {34, 33},  {35, 30},  {36, 36},  {37, 55},  {38, 0},
        {39, 1},   {40, 2},   {41, 3},   {42, 5},   {43, 4},   {44, 38},  {45, 40},  {46, 37},  {47, 41},  {48, 39},
        {49, 50},  {50, 56},  {51, 42},  {52, 6},   {53, 7},   {54, 8},   {55, 9},   {56, 11},  {57, 45},  {58, 46},
        {59, 43},  {60, 47},  {61, 44},  {62, 60},  {63, 67},  {64, 58},  {65, 49},  {66, 57},  {67, 122}, {68, 120},
        {69, 99},  {70, 118}, {71, 96},  {72, 97},  {73, 98},  {74, 100}, {75, 101}, {76, 109}, {77, 71},  {79, 89},
        {80, 91},  {81, 92},  {82, 78},  {83, 86},  {84, 87},  {85, 88},  {86, 69},  {87, 83},  {88, 84},  {89, 85},
        {90, 82},  {91, 65},  {94, 10},  {95, 103}, {96, 111}, {104, 76}, {105, 54}, {106, 75}, {108, 61}, {110, 115},
        {111, 126}, {112, 116}, {113, 123}, {114, 124}, {115, 119}, {116, 125}, {117, 121}, {118, 114}, {119, 117},
        {125, 81}, {133, 59}, {134, 62}, {191, 105}, {192, 107}, {193, 113}, {194, 106}, {195, 64}, {196, 79},
        {197, 80}, {198, 90},
    };
    return table;
}

// Qt keys to the macOS key codes of their US positions; shifted symbols sit on their keys.
const std::unordered_map<int, std::uint16_t>& qtKeyCodes() {
    // Both symbols of a key share a code: Key_1 and Key_Exclam give 18. Key_Control gives 55 and
    // Key_Meta 59, in step with the X11 table.
    static const std::unordered_map<int, std::uint16_t> table = {
        {Qt::Key_A, 0},  {Qt::Key_B, 11}, {Qt::Key_C, 8},  {Qt::Key_D, 2},  {Qt::Key_E, 14}, {Qt::Key_F, 3},
        {Qt::Key_G, 5},  {Qt::Key_H, 4},  {Qt::Key_I, 34}, {Qt::Key_J, 38}, {Qt::Key_K, 40}, {Qt::Key_L, 37},
        {Qt::Key_M, 46}, {Qt::Key_N, 45}, {Qt::Key_O, 31}, {Qt::Key_P, 35}, {Qt::Key_Q, 12}, {Qt::Key_R, 15},
        {Qt::Key_S, 1},  {Qt::Key_T, 17}, {Qt::Key_U, 32}, {Qt::Key_V, 9},  {Qt::Key_W, 13}, {Qt::Key_X, 7},
        {Qt::Key_Y, 16}, {Qt::Key_Z, 6},
        {Qt::Key_0, 29}, {Qt::Key_1, 18}, {Qt::Key_2, 19}, {Qt::Key_3, 20}, {Qt::Key_4, 21}, {Qt::Key_5, 23},
        {Qt::Key_6, 22}, {Qt::Key_7, 26}, {Qt::Key_8, 28}, {Qt::Key_9, 25},
        {Qt::Key_ParenRight, 29}, {Qt::Key_Exclam, 18}, {Qt::Key_At, 19}, {Qt::Key_NumberSign, 20},
        {Qt::Key_Dollar, 21}, {Qt::Key_Percent, 23}, {Qt::Key_AsciiCircum, 22}, {Qt::Key_Ampersand, 26},
        {Qt::Key_Asterisk, 28}, {Qt::Key_ParenLeft, 25},
        {Qt::Key_Minus, 27}, {Qt::Key_Underscore, 27}, {Qt::Key_Equal, 24}, {Qt::Key_Plus, 24},
        {Qt::Key_BracketLeft, 33}, {Qt::Key_BraceLeft, 33}, {Qt::Key_BracketRight, 30}, {Qt::Key_BraceRight, 30},
        {Qt::Key_Backslash, 42}, {Qt::Key_Bar, 42}, {Qt::Key_Semicolon, 41}, {Qt::Key_Colon, 41},
        {Qt::Key_Apostrophe, 39}, {Qt::Key_QuoteDbl, 39}, {Qt::Key_QuoteLeft, 50}, {Qt::Key_AsciiTilde, 50},
        {Qt::Key_Comma, 43}, {Qt::Key_Less, 43}, {Qt::Key_Period, 47}, {Qt::Key_Greater, 47},
        {Qt::Key_Slash, 44}, {Qt::Key_Question, 44},
        {Qt::Key_Space, 49}, {Qt::Key_Return, 36}, {Qt::Key_Enter, 76}, {Qt::Key_Tab, 48}, {Qt::Key_Backtab, 48},
        {Qt::Key_Backspace, 51}, {Qt::Key_Delete, 117}, {Qt::Key_Escape, 53}, {Qt::Key_Home, 115},
        {Qt::Key_End, 119}, {Qt::Key_PageUp, 116}, {Qt::Key_PageDown, 121}, {Qt::Key_Left, 123},
        {Qt::Key_Right, 124}, {Qt::Key_Up, 126}, {Qt::Key_Down, 125}, {Qt::Key_Insert, 114}, {Qt::Key_Help, 114},
        {Qt::Key_CapsLock, 57}, {Qt::Key_Control, 55}, {Qt::Key_Meta, 59}, {Qt::Key_Alt, 58}, {Qt::Key_Shift, 56},
        {Qt::Key_F1, 122}, {Qt::Key_F2, 120}, {Qt::Key_F3, 99},  {Qt::Key_F4, 118}, {Qt::Key_F5, 96},
        {Qt::Key_F6, 97},  {Qt::Key_F7, 98},  {Qt::Key_F8, 100}, {Qt::Key_F9, 101}, {Qt::Key_F10, 109},
        {Qt::Key_F11, 103}, {Qt::Key_F12, 111}, {Qt::Key_F13, 105}, {Qt::Key_F14, 107}, {Qt::Key_F15, 113},
        {Qt::Key_F16, 106}, {Qt::Key_F17, 64}, {Qt::Key_F18, 79}, {Qt::Key_F19, 80}, {Qt::Key_F20, 90},
    };
    return table;
}

// The keypad's own codes for the keys Qt marks as keypad keys.
const std::unordered_map<int, std::uint16_t>& keypadCodes() {
    // The codes have a gap, 7 being 89 and 8 being 91, so they are listed and not computed. Keypad
    // keys without an entry, such as the arrows, are found in qtKeyCodes() by keyCode().
    static const std::unordered_map<int, std::uint16_t> table = {
        {Qt::Key_0, 82}, {Qt::Key_1, 83}, {Qt::Key_2, 84}, {Qt::Key_3, 85}, {Qt::Key_4, 86},
        {Qt::Key_5, 87}, {Qt::Key_6, 88}, {Qt::Key_7, 89}, {Qt::Key_8, 91}, {Qt::Key_9, 92},
        {Qt::Key_Period, 65}, {Qt::Key_Asterisk, 67}, {Qt::Key_Plus, 69}, {Qt::Key_Minus, 78},
        {Qt::Key_Slash, 75}, {Qt::Key_Enter, 76}, {Qt::Key_Equal, 81},
    };
    return table;
}

// Settles in localEvent() whether a key is reported as a flags change or as a key-down or key-up,
// and whether its repeats are dropped.
bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt ||
           key == Qt::Key_CapsLock || key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

}  // namespace

void LocalEventBridge::install() {
    auto* application = QCoreApplication::instance();
    // Nothing is marked in this case, so a later call can still install the bridge.
    if (!application) return;
    static const char* const kProperty = "kestruneLocalEventBridge";
    // The mark sits on the application object, not in a static variable, so a new application
    // object gets a bridge of its own.
    if (application->property(kProperty).toBool()) return;
    application->setProperty(kProperty, true);
    // The application is the bridge's parent and deletes it.
    application->installEventFilter(new LocalEventBridge(application));
}

std::optional<std::uint16_t> LocalEventBridge::keyCode(std::uint32_t nativeScanCode, int qtKey, bool keypad) {
    // A scan code alone decides, and an unknown one gives none: the Qt key follows the layout, not
    // the position. On a French layout the key at position 24 types A, yet the answer is 12, the
    // code of the US Q.
    if (nativeScanCode != 0) {
        if (auto found = x11Codes().find(nativeScanCode); found != x11Codes().end()) return found->second;
        return std::nullopt;
    }
    // The keypad's 5 gives 87 where the main row's gives 23.
    if (keypad) {
        if (auto found = keypadCodes().find(qtKey); found != keypadCodes().end()) return found->second;
    }
    if (auto found = qtKeyCodes().find(qtKey); found != qtKeyCodes().end()) return found->second;
    return std::nullopt;
}

// Each modifier is tested by itself, so Control with Shift gives command | shift. Qt modifiers not
// named here are left out.
std::uint64_t LocalEventBridge::flags(Qt::KeyboardModifiers modifiers) {
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= SessionEventFlags::shift;
    if (modifiers & Qt::ControlModifier) flags |= SessionEventFlags::command;
    if (modifiers & Qt::MetaModifier) flags |= SessionEventFlags::control;
    if (modifiers & Qt::AltModifier) flags |= SessionEventFlags::option;
    if (modifiers & Qt::KeypadModifier) flags |= SessionEventFlags::numericPad;
    return flags;
}

std::optional<LocalEvent> LocalEventBridge::localEvent(const QKeyEvent& event, const QWidget* window) {
    // A held key repeats on X as a release and a press, both marked as repeats: the press is the
    // repeat the system delivers, the release is not delivered at all. Modifier keys do not repeat.
    if (event.isAutoRepeat() && (event.type() == QEvent::KeyRelease || isModifierKey(event.key()))) return std::nullopt;
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    auto code = keyCode(event.nativeScanCode(), event.key(), keypad);
    LocalEvent local;
    local.window = window;
    local.modifierFlags = flags(event.modifiers());
    // The 0 is also the code of A. It stands for "no code" only in a flags change, since other
    // keys without a code are dropped below.
    local.keyCode = code.value_or(0);
    // Comes before the test for a code, so that a modifier without one, such as AltGr with no scan
    // code, is still reported. Its press and its release both become flagsChanged.
    if (isModifierKey(event.key())) {
        local.type = SessionEventType::flagsChanged;
        return local;
    }
    if (!code) return std::nullopt;
    local.type = event.type() == QEvent::KeyPress ? SessionEventType::keyDown : SessionEventType::keyUp;
    local.isARepeat = event.isAutoRepeat();
    // keyCode() and flags() need no platform, but the input sources do; without one,
    // charactersIgnoringModifiers keeps its default.
    if (Platform::isInstalled()) {
        local.charactersIgnoringModifiers = LocalEvent::unmodifiedCharacters(Platform::current().keyboardInputSources, *code);
    }
    const QString text = event.text();
    bool printable = !text.isEmpty();
    // One unprintable character rejects the whole text. Control+A typically arrives as the control
    // character 1, so the monitors get the key's unmodified characters instead.
    for (QChar c : text) printable = printable && c.isPrint();
    local.characters = printable ? text.toStdString() : local.charactersIgnoringModifiers;
    return local;
}

// Expects a window that is not null: a top-level widget whose native window does not exist yet has
// a null handle and would match.
QWidget* LocalEventBridge::widgetOfWindow(const QObject* window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window) return widget;
    }
    return nullptr;
}

bool LocalEventBridge::eventFilter(QObject* watched, QEvent* event) {
    // Only where the window system hands an event to a window: each event once, before any widget.
    if (!watched->isWindowType() || !Platform::isInstalled()) return false;
    const auto type = event->type();
    // Other events, such as moves and paints, leave here, before the search through the top-level
    // widgets.
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonPress) return false;
    // A window that stands for another application of the simulated session takes its own input.
    if (auto* widget = widgetOfWindow(watched); widget && widget->property(kOtherApplicationProperty).toBool()) {
        return false;
    }
    std::optional<LocalEvent> local;
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        local = localEvent(*static_cast<QKeyEvent*>(event), widgetOfWindow(watched));
    } else if (type == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        // Relative to the window, as the window is the receiver here, with y growing downwards; it
        // is passed on unflipped.
        const QPointF at = mouse->position();
        local = LocalEvent::leftMouseDown(Point{at.x(), at.y()}, widgetOfWindow(watched));
        local->modifierFlags = flags(mouse->modifiers());
    }
    if (!local) return false;
    // True ends the event here, so no widget receives it; the earlier returns give false and let
    // Qt carry on.
    return Platform::current().application.localEventMonitors().dispatch(*local);
}

}  // namespace kestrune
