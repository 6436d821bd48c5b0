#pragma once

#include "Platform/Geometry.hpp"
#include "Platform/PlistValue.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Keys of one window-list entry. Values are what the platform gives: numbers, texts and, for
// the bounds, a dictionary with the keys "X", "Y", "Width" and "Height" (global coordinates,
// origin at the top left of the main display). Readers check every value's type.
namespace WindowListKey {
inline constexpr const char* number = "kCGWindowNumber";
inline constexpr const char* ownerPID = "kCGWindowOwnerPID";
inline constexpr const char* ownerName = "kCGWindowOwnerName";
inline constexpr const char* layer = "kCGWindowLayer";
inline constexpr const char* bounds = "kCGWindowBounds";
inline constexpr const char* alpha = "kCGWindowAlpha";
inline constexpr const char* isOnscreen = "kCGWindowIsOnscreen";
inline constexpr const char* name = "kCGWindowName";
}  // namespace WindowListKey

// A snapshot of the on-screen window list (one dictionary per window, keys as above).
using WindowList = std::shared_ptr<const PlistValue::Array>;
// The windows of a list; none for a list that could not be had. Keep the list itself while
// the entries are in use.
const PlistValue::Array& windowEntries(const WindowList& list);

// A bounds dictionary as a rectangle, when it has the four numbers.
std::optional<Rect> rectFromWindowBounds(const PlistValue& bounds);
PlistValue windowBoundsDictionary(const Rect& rect);

// Flags of the combined keyboard modifier state.
namespace ModifierFlags {
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
}  // namespace ModifierFlags

// One window of this application as the application object lists it.
struct OwnWindow {
    int number = 0;  // given by the window server; 0 until the window is on screen
    Rect frame;      // global coordinates, origin at the top left
    int level = 0;
    bool ignoresMouseEvents = false;
    bool visible = true;
    double alpha = 1.0;
    std::string title;
    bool hasShadow = true;  // the window server draws a shadow behind it
    bool panel = false;  // a panel (floating panels, banners) rather than an ordinary window
    int space = 1;       // the Space it is on; see WindowServer::activeSpace
    std::string identifier;     // the window's user-interface identifier; empty when it has none
    bool miniaturized = false;  // in the Dock; a miniaturised window is not on screen
    bool key = false;           // the key window, which takes the keyboard
};

// One display. Frames are in the application framework's coordinates: origin at the bottom
// left of the main display, y growing upwards. The display number ("NSScreenNumber" of the
// screen's device description) is missing for a screen the system describes without one; the
// display bounds are in global display coordinates (origin at the top left, as the window list).
struct ScreenInfo {
    Rect frame;
    Rect visibleFrame;
    std::optional<std::uint32_t> displayNumber = std::nullopt;
    Rect displayBounds = {};
    bool operator==(const ScreenInfo&) const = default;
    // The display bounds as they can be found: through the display number, so none for a screen
    // without one (its `displayBounds` then mean nothing).
    std::optional<Rect> knownDisplayBounds() const {
        if (!displayNumber) return std::nullopt;
        return displayBounds;
    }
};

// The session's window server: the list of on-screen windows of every process (this one's
// included), the displays, the pointer and the modifier state. Safe from any thread, except
// that the own-window calls belong to the main thread.
class WindowServer {
public:
    virtual ~WindowServer() = default;

    // The on-screen windows, front to back; null when the list cannot be had. The list is a
    // snapshot that never changes: holders may keep it, and the window server may hand the same
    // one to every reader until a window changes.
    virtual WindowList onScreenWindowList() const = 0;

    // The displays, the one with the menu bar first.
    virtual std::vector<ScreenInfo> screens() const = 0;
    // The display of the key window (the first one when there is none).
    virtual std::optional<ScreenInfo> mainScreen() const = 0;

    // The pointer in global coordinates (origin at the top left); none when no event can be made.
    virtual std::optional<Point> pointerLocation() const = 0;
    // The combined modifier state of the session (ModifierFlags bits).
    virtual std::uint64_t modifierFlags() const = 0;
    // The mouse buttons held down now, bit 0 the left button.
    virtual std::uint32_t pressedMouseButtons() const = 0;

    // This application's windows: what the application object lists, and what its windows
    // contribute to the window list. `addOwnWindow` answers the number given to the window.
    virtual int addOwnWindow(const OwnWindow& window) = 0;
    virtual void updateOwnWindow(const OwnWindow& window) = 0;
    virtual void removeOwnWindow(int number) = 0;
    virtual std::vector<OwnWindow> ownWindows() const = 0;
    // Puts one of them behind the others of its level, showing it when it was ordered out.
    virtual void orderOwnWindowBack(int number) = 0;
    // The Space the user is on.
    virtual int activeSpace() const = 0;
    // The numbers of this application's windows that ignore the mouse (click-through), as their
    // owners last set them. Any thread.
    virtual std::vector<int> passThroughWindowNumbers() const = 0;
};

}  // namespace kestrune
