#pragma once

#include "Platform/NotificationCenter.hpp"
#include "Platform/SessionEvent.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kestrune {

// A session event tap's port: the system can disable it, its owner can invalidate it.
class EventTapPort {
public:
    virtual ~EventTapPort() = default;
    virtual bool isValid() const = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void invalidate() = 0;
};
using EventTapPortPtr = std::shared_ptr<EventTapPort>;

// What a tap's callback does with an event: let it go on (possibly changed in place) or drop it.
enum class TapVerdict { pass, swallow };

// A tap's callback, on the main thread: the event's type and the event, which it may change.
// For the two tap-disabled types the event carries nothing else and the verdict is ignored.
using TapCallback = std::function<TapVerdict(std::uint32_t type, SessionEvent& event)>;

// A global monitor's handler: an event on its way to another application (never to this one).
using GlobalMonitorHandler = std::function<void(const SessionEvent& event)>;

// Which state a key, modifier or button read looks at: the hardware's (what the keyboard and
// mouse hold now, whatever the taps did with their events) or the session's combined state
// (the hardware and the events posted into the session).
enum class EventStateSource { hidSystem, combinedSession };

// A local monitor's handler: an event on its way to this application's own windows. It answers
// the event to deliver (usually the one it was given) or none to drop it.
using LocalMonitorHandler = std::function<std::optional<SessionEvent>(const SessionEvent& event)>;

// The session's event stream: active taps at its head, events posted to one process, global
// monitors, and the pointer state. Taps and monitors run on the main thread.
class EventTaps {
public:
    virtual ~EventTaps() = default;

    // An active tap at the head of the session's stream for the types in `eventMask`: a tap made
    // later sees each event before the taps made earlier. The callback is kept while the port is
    // valid, and stays alive until it returns even when the tap is invalidated (or its port
    // dropped) inside it. Null when the session refuses the tap (no Accessibility permission).
    virtual EventTapPortPtr createSessionTap(std::uint64_t eventMask, TapCallback callback) = 0;

    // A key event of `keyCode` made without an event source (flags 0, no text); none when the
    // system cannot make one.
    virtual std::optional<SessionEvent> createKeyboardEvent(std::uint16_t keyCode, bool keyDown) = 0;
    // A fresh event that carries the pointer's location and the current modifier flags; none when
    // the system cannot make one.
    virtual std::optional<SessionEvent> createEvent() = 0;
    // Delivers `event` to the process `pid` alone, past every session tap.
    virtual void postToPid(int pid, const SessionEvent& event) = 0;

    // Calls `handler` with every event of the types in `eventMask` that goes to another
    // application, while the handle lives. Null when the monitor cannot be installed.
    [[nodiscard]] virtual ObserverHandle addGlobalMonitor(std::uint64_t eventMask, GlobalMonitorHandler handler) = 0;

    // Whether a key is down, the modifier flags (SessionEventFlags bits) and whether a mouse button
    // (0 left, 1 right, 2…) is down, in the given state. Any thread.
    virtual bool keyState(EventStateSource source, std::uint16_t keyCode) const = 0;
    virtual std::uint64_t flagsState(EventStateSource source) const = 0;
    virtual bool buttonState(EventStateSource source, std::uint32_t button) const = 0;

    // Moves the pointer to a global point (top-left origin) without a mouse event; false when the
    // system refuses.
    virtual bool warpPointer(Point point) = 0;
    // Attaches (true) or detaches (false) the pointer from the mouse; false when the system refuses.
    // While detached, mouse motion still reaches the taps as deltas, but the pointer stays put.
    virtual bool associateMouseAndPointer(bool attached) = 0;

    // Calls `handler` with every event of the types in `eventMask` that goes to this application
    // (a click on one of its windows, a key while it is active), before the event is handled,
    // while the handle lives. Null when the monitor cannot be installed.
    [[nodiscard]] virtual ObserverHandle addLocalMonitor(std::uint64_t eventMask, LocalMonitorHandler handler) = 0;
};

}  // namespace kestrune
