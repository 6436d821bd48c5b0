#pragma once

#include "Platform/Geometry.hpp"
#include "Platform/SessionEvent.hpp"

#include <QEvent>

#include <optional>

class QKeyEvent;

namespace kestrune {

// What the user does over the simulated Lightroom window, as events of the simulated session's
// stream: keys with their macOS key codes and modifier flags (Control reads as Command, Meta as
// Control and Alt as Option, as Qt does on macOS), a modifier key alone as a flags change, and
// mouse presses, moves, drags and releases at a point of the simulated screen. A move or drag
// carries its motion since the previous mouse event as the event's deltas, as the window server's
// events do: a correction that holds the pointer still reads the motion from them alone. A turn
// of the wheel is a scroll-wheel event of whole lines.
namespace LightroomWindowInput {
// The key event; none for a key with no macOS key code.
std::optional<SessionEvent> key(const QKeyEvent& event);
// A mouse event of Qt type `type` (press, release, move) of `button` with `buttons` held, at
// `screen`; `motion` is how far the mouse went since the previous event (moves and drags only).
std::optional<SessionEvent> mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                                  Qt::KeyboardModifiers modifiers, Point screen, Point motion = {});
// A scroll-wheel event of `lines` lines on the vertical axis (positive when the wheel turns away
// from the user, towards the top of what scrolls) at `screen`; none for no whole line.
std::optional<SessionEvent> wheel(int lines, Qt::KeyboardModifiers modifiers, Point screen);
// Wheel turns in Qt's eighths of a degree (120 to a notch), `pending` holding what has not yet
// made a whole line: answers the whole lines and keeps the rest in `pending`.
int wheelLines(int angleDelta, int& pending);
}  // namespace LightroomWindowInput

}  // namespace kestrune
