#pragma once

#include "Platform/Geometry.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/SessionEvent.hpp"

#include <QEvent>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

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

// A key held down as the system delivers it: one key-down, key-downs marked as repeats, one key-up.
// The X window system repeats a held key as a release and a press with the same time stamp; Qt
// marks such a pair as a repeat only when it has read both at once, so a release of the window
// system's waits here until the next event, or `kReleaseWait` on the run loop: a press of the same
// key at the same time makes both a repeat. A press of a key already down is a repeat too (a
// window system that sends no releases while repeating). Events without a window system's key
// position and time (made by a program) pass as they are. Main thread.
class KeyRepeatFilter {
public:
    static constexpr double kReleaseWait = 0.03;
    struct Key {
        SessionEvent event;               // the session's key-down or key-up
        std::uint32_t nativeCode = 0;     // the window system's key position; 0: none
        std::uint64_t time = 0;           // the window system's time stamp in milliseconds
    };
    KeyRepeatFilter(RunLoop& loop, std::function<void(const SessionEvent&)> deliver);
    ~KeyRepeatFilter();

    void key(Key key);
    // Any other event: a waiting release goes first.
    void flush();

private:
    RunLoop& loop_;
    std::function<void(const SessionEvent&)> deliver_;
    std::optional<Key> waiting_;
    std::uint64_t generation_ = 0;
    std::set<std::uint32_t> down_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
