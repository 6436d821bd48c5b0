#pragma once

#include "Platform/Geometry.hpp"

#include <QPointF>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

namespace kestrune {

// Where the session's screen shows on the window system's, for every window the application
// places by the session's coordinates (panels, banners, highlights, covers, hints, menus) and every
// point of the window system it hands to the session (the real pointer on a panel). A point p of
// the session, from the top left of its main display, shows at `origin + scale × p` on the window
// system's screen, from the top left of its first screen.
//
// The identity, unless a live session draws the session's screen inside a window of its own at
// another place or scale: that window sets the mapping whenever it moves or resizes, and the
// windows placed by it follow at once. Main thread.
namespace SessionScreen {

struct Mapping {
    QPointF origin;
    double scale = 1;
    bool operator==(const Mapping&) const = default;
};

const Mapping& mapping();
// Sets the mapping; a change runs every observer.
void setMapping(const Mapping& mapping);
// Runs `changed` after every change of the mapping until the answer's removal is called.
std::function<void()> observe(std::function<void()> changed);

// How a window stands for a frame of the session.
enum class Sizing {
    // A window of its own content: shown at its natural size (the frame's), its centre where the
    // frame's centre shows.
    natural,
    // A window that marks or covers an area of the session's screen: exactly where and as large as
    // the frame shows.
    area,
};

// The window system's rectangle for a window standing for `frame` (the session's bottom-left
// coordinates, as panels keep them).
QRect windowRect(const Rect& frame, Sizing sizing = Sizing::natural);
// The same for a frame in the session's top-left coordinates.
QRect windowRectFromTop(const Rect& frame, Sizing sizing = Sizing::natural);
// Where a window of `size` shows centred on the visible frame of the session's main screen (the
// window system's top left of it); none without a main screen.
std::optional<QPoint> centredOnMainScreen(QSize size);
// The visible frame of the session's main screen (without its menu bar and Dock) on the window
// system's screen: where a window of it must lie to be seen whole; none without a main screen.
std::optional<QRect> mainScreenVisibleArea();
// A point of the session (bottom-left coordinates) on the window system's screen, and back.
QPointF globalPoint(Point session);
Point sessionPoint(QPointF global);

// The height of the session's main display, from which its bottom-left coordinates count.
double mainDisplayHeight();
// The session's pointer in those bottom-left coordinates (its origin when there is none).
Point pointerLocation();

}  // namespace SessionScreen

}  // namespace kestrune
