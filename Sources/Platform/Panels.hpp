#pragma once

#include "Platform/Geometry.hpp"

#include <functional>
#include <memory>
#include <string>

namespace kestrune {

// Window levels the application uses: normal windows, floating panels, and the levels above.
namespace WindowLevel {
inline constexpr int normal = 0;
inline constexpr int floating = 3;
}  // namespace WindowLevel

// Collection behaviour bits: joins all spaces (0x1), may appear beside full-screen windows (0x100).
namespace CollectionBehavior {
inline constexpr unsigned canJoinAllSpaces = 0x1;
inline constexpr unsigned fullScreenAuxiliary = 0x100;
}  // namespace CollectionBehavior

// What a panel is, beyond its frame: recorded on the panel and honoured where the window system
// can (levels and spaces have no equivalent on every system).
struct PanelSettings {
    std::string title;
    int level = WindowLevel::normal;
    unsigned collectionBehavior = 0;
    bool nonactivating = true;         // clicking it does not activate the application
    bool floating = false;
    bool hidesOnDeactivate = true;
    bool becomesKeyOnlyIfNeeded = false;
    bool canBecomeKey = false;
    bool releasedWhenClosed = true;
    bool opaque = true;
    bool hasShadow = true;
    bool movable = true;
    bool movableByWindowBackground = false;
    bool ignoresMouseEvents = false;
    bool operator==(const PanelSettings&) const = default;
};

// One panel of the application: a borderless, non-activating window. Its frame is in global
// coordinates with the origin at the bottom left of the main display (y growing upwards). While
// it is visible it is listed among the application's own windows in the window list.
// Main thread only.
class Panel {
public:
    virtual ~Panel() = default;

    virtual Rect frame() const = 0;
    // Moves the panel; a change of origin reports a move to the move handler.
    virtual void setFrameOrigin(Point origin) = 0;
    virtual void setContentSize(Size size) = 0;

    virtual const PanelSettings& settings() const = 0;
    virtual void apply(const PanelSettings& settings) = 0;

    // Puts the panel in front of the others of its level without activating the application.
    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    // The window-list number while visible, else 0.
    virtual int windowNumber() const = 0;

    // The delegate's move notice: runs on the main thread after every change of origin.
    virtual void setMoveHandler(std::function<void()> handler) = 0;
    // Runs after any change of frame, settings or visibility, for whoever mirrors the panel.
    virtual void setChangeHandler(std::function<void()> handler) = 0;

    // The window's own drag loop, started from the mouse-down that is being handled: the panel
    // follows the pointer (reporting each move) until the button is released, then `released`
    // runs. Answers at once; without a pressed button the loop ends at once.
    virtual void performDrag(std::function<void()> released) = 0;
};

// Makes the application's panels.
class Panels {
public:
    virtual ~Panels() = default;
    // A hidden panel with its content at `contentRect` (bottom-left coordinates).
    virtual std::shared_ptr<Panel> makePanel(const Rect& contentRect, const PanelSettings& settings) = 0;
};

}  // namespace kestrune
