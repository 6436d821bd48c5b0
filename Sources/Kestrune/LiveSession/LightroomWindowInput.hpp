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
// events do: a correction that holds the pointer still reads the motion from them alone.
namespace LightroomWindowInput {
// The key event; none for a key with no macOS key code.
std::optional<SessionEvent> key(const QKeyEvent& event);
// A mouse event of Qt type `type` (press, release, move) of `button` with `buttons` held, at
// `screen`; `motion` is how far the mouse went since the previous event (moves and drags only).
std::optional<SessionEvent> mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                                  Qt::KeyboardModifiers modifiers, Point screen, Point motion = {});
}  // namespace LightroomWindowInput

}  // namespace kestrune
