/*
 * Simulates a session's input stream: injected events update the key, pointer and modifier state,
 * run through the event taps, and then reach one process, its log and the monitors. Events posted
 * to a process skip the taps and monitors and go straight to its log. The pointer, buttons and
 * combined modifiers live in the window server, the rest here under one mutex. That mutex is not
 * recursive, so the code copies what it needs under the lock and releases it before running a
 * callback, which may then call back into the stream.
 */
#include "Simulator/SimulatedEventStream.hpp"

#include "Simulator/SimulatedSession.hpp"
#include "Simulator/SimulatedWindowServer.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {

SimulatedEventTapPort::SimulatedEventTapPort(std::uint64_t eventMask, TapCallback callback)
    : mask_(eventMask), callback_(std::make_shared<TapCallback>(std::move(callback))) {}

bool SimulatedEventTapPort::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

bool SimulatedEventTapPort::isEnabled() const {
    std::lock_guard lock(mutex_);
    return valid_ && enabled_;
}

// Counts each call, even one that changes nothing or comes after invalidate. Switching off through
// disableBySystem is not counted, so the counters show only what the tap's user asked for.
void SimulatedEventTapPort::setEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
    ++(enabled ? enableCalls_ : disableCalls_);
}

void SimulatedEventTapPort::invalidate() {
    // Declared outside the inner block so that it is destroyed after the lock is gone. Destroying
    // the callback destroys whatever it captured, and a destructor there that called this port
    // would otherwise lock the same mutex twice.
    std::shared_ptr<TapCallback> released;
    {
        std::lock_guard lock(mutex_);
        valid_ = false;
        // A callback that is running holds its own reference; this one goes outside the lock.
        released = std::move(callback_);
    }
}

void SimulatedEventTapPort::disableBySystem() {
    std::lock_guard lock(mutex_);
    enabled_ = false;
}

int SimulatedEventTapPort::enableCalls() const {
    std::lock_guard lock(mutex_);
    return enableCalls_;
}

int SimulatedEventTapPort::disableCalls() const {
    std::lock_guard lock(mutex_);
    return disableCalls_;
}

// Hands out a shared reference, so the caller can run the callback without the lock and it
// survives an invalidate made from inside it.
std::shared_ptr<TapCallback> SimulatedEventTapPort::callback() const {
    std::lock_guard lock(mutex_);
    return valid_ ? callback_ : nullptr;
}

struct SimulatedEventStream::Monitor {
    std::uint64_t mask;
    std::shared_ptr<GlobalMonitorHandler> handler;
};

struct SimulatedEventStream::LocalMonitor {
    std::uint64_t mask;
    std::shared_ptr<LocalMonitorHandler> handler;
};

// Removes its monitor from the stream when dropped (while the stream lives).
class SimulatedEventStream::MonitorToken final : public ObserverToken {
public:
    MonitorToken(std::function<void()> remove, std::weak_ptr<bool> alive) : remove_(std::move(remove)), alive_(std::move(alive)) {}
    ~MonitorToken() override {
        // The removal function holds a raw pointer to the stream, so it may run only while the
        // stream's alive_ flag still exists. Without this test a token that outlives the stream
        // would touch freed memory.
        if (alive_.lock()) remove_();
    }

private:
    std::function<void()> remove_;
    std::weak_ptr<bool> alive_;
};

SimulatedEventStream::SimulatedEventStream(SimulatedSession& session, SimulatedWindowServer& windowServer,
                                           const Clock& clock)
    : session_(session), windowServer_(windowServer), clock_(clock) {}

// Turns uptime seconds into whole nanoseconds: 1.5 becomes 1500000000. An uptime of zero or less
// gives 0, which inject reads as "no time stamp yet".
std::uint64_t SimulatedEventStream::stamp() const {
    double uptime = clock_.uptime();
    return uptime > 0 ? static_cast<std::uint64_t>(std::llround(uptime * 1e9)) : 0;
}

EventTapPortPtr SimulatedEventStream::createSessionTap(std::uint64_t eventMask, TapCallback callback) {
    if (!session_.isProcessTrusted()) return nullptr;
    std::lock_guard lock(mutex_);
    if (refusesTaps_) return nullptr;
    auto port = std::make_shared<SimulatedEventTapPort>(eventMask, std::move(callback));
    // The list keeps a weak reference only: the caller owns the port, and dropping it takes the
    // tap out of the stream.
    taps_.push_back(port);
    return port;
}

std::shared_ptr<SimulatedEventTapPort> SimulatedEventStream::createEventTapPort() {
    // The zero mask matches no event type, so inject passes this port by; its callback can still
    // be told of a switch-off through disableTap.
    auto port = std::make_shared<SimulatedEventTapPort>(0, [](std::uint32_t, SessionEvent&) { return TapVerdict::pass; });
    std::lock_guard lock(mutex_);
    taps_.push_back(port);
    return port;
}

// Lists ports oldest first. Disabled and invalidated ones are included as long as somebody still
// holds them.
std::vector<std::shared_ptr<SimulatedEventTapPort>> SimulatedEventStream::eventTapPorts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<SimulatedEventTapPort>> alive;
    for (const auto& weak : taps_) {
        if (auto port = weak.lock()) alive.push_back(port);
    }
    return alive;
}

// The strong references keep each port alive while inject walks the result. Disabled taps are
// included; inject tests for that at each tap's turn.
std::vector<std::shared_ptr<SimulatedEventTapPort>> SimulatedEventStream::liveTaps() const {
    std::vector<std::shared_ptr<SimulatedEventTapPort>> live;
    std::lock_guard lock(mutex_);
    live.reserve(taps_.size());
    // Newest first: a tap made later sits nearer the head of the stream.
    for (auto it = taps_.rbegin(); it != taps_.rend(); ++it) {
        if (auto port = it->lock()) live.push_back(std::move(port));
    }
    return live;
}

std::optional<SessionEvent> SimulatedEventStream::createKeyboardEvent(std::uint16_t keyCode, bool keyDown) {
    {
        std::lock_guard lock(mutex_);
        if (creationFails_) return std::nullopt;
    }
    SessionEvent event = SessionEvent::keyboard(keyCode, keyDown);
    event.setTimestamp(stamp());
    return event;
}

std::optional<SessionEvent> SimulatedEventStream::createEvent() {
    {
        std::lock_guard lock(mutex_);
        if (creationFails_) return std::nullopt;
    }
    // The event describes the present pointer and modifier state, so none can be made when the
    // pointer's location is unknown.
    auto pointer = windowServer_.pointerLocation();
    if (!pointer) return std::nullopt;
    SessionEvent event(SessionEventType::null);
    event.setLocation(*pointer);
    event.setFlags(windowServer_.modifierFlags());
    event.setTimestamp(stamp());
    return event;
}

void SimulatedEventStream::postToPid(int pid, const SessionEvent& event) {
    {
        std::lock_guard lock(mutex_);
        // The post is logged and the combined key state changes even when no such process runs;
        // only the delivery below depends on that. The hardware key state is left alone.
        keep(posts_, Post{pid, event});
        if (event.type() == SessionEventType::keyDown) combinedKeys_.insert(event.keyCode());
        if (event.type() == SessionEventType::keyUp) combinedKeys_.erase(event.keyCode());
    }
    bool running = false;
    for (const auto& app : session_.runningApplications()) {
        if (app->processIdentifier() == pid) running = true;
    }
    // Called after the lock is released, since record takes the same mutex.
    if (running) record(pid, event, true);
}

ObserverHandle SimulatedEventStream::addGlobalMonitor(std::uint64_t eventMask, GlobalMonitorHandler handler) {
    auto monitor = std::make_shared<Monitor>(Monitor{eventMask, std::make_shared<GlobalMonitorHandler>(std::move(handler))});
    {
        std::lock_guard lock(mutex_);
        monitors_.push_back(monitor);
    }
    // The caller must keep the returned token, because dropping it ends the monitoring. Each
    // registration makes its own monitor and is removed by identity, so registering equal handlers
    // twice gives two independent entries.
    return std::make_shared<MonitorToken>(
        [this, monitor] {
            std::lock_guard lock(mutex_);
            // The token's function still holds the monitor here, so the handler is not destroyed
            // under the lock.
            std::erase(monitors_, monitor);
        },
        alive_);
}

ObserverHandle SimulatedEventStream::addLocalMonitor(std::uint64_t eventMask, LocalMonitorHandler handler) {
    auto monitor =
        std::make_shared<LocalMonitor>(LocalMonitor{eventMask, std::make_shared<LocalMonitorHandler>(std::move(handler))});
    {
        std::lock_guard lock(mutex_);
        localMonitors_.push_back(monitor);
    }
    return std::make_shared<MonitorToken>(
        [this, monitor] {
            std::lock_guard lock(mutex_);
            std::erase(localMonitors_, monitor);
        },
        alive_);
}

// Only button and scroll events can hit an own window; moves, drags and keys answer false and so
// go to the frontmost process. The location tested is the one the taps left in the event.
bool SimulatedEventStream::hitsOwnWindow(const SessionEvent& event) const {
    switch (event.type()) {
    case SessionEventType::leftMouseDown:
    case SessionEventType::leftMouseUp:
    case SessionEventType::rightMouseDown:
    case SessionEventType::rightMouseUp:
    case SessionEventType::otherMouseDown:
    case SessionEventType::otherMouseUp:
    case SessionEventType::scrollWheel: break;
    default: return false;
    }
    for (const auto& window : windowServer_.ownWindows()) {
        if (window.visible && !window.ignoresMouseEvents && window.number != 0 && window.frame.contains(event.location())) {
            return true;
        }
    }
    return false;
}

std::optional<SessionEvent> SimulatedEventStream::runLocalMonitors(SessionEvent event) {
    std::vector<std::shared_ptr<LocalMonitor>> monitors;
    {
        std::lock_guard lock(mutex_);
        // Works on a copy, so a handler may add or remove monitors. A change takes effect with the
        // next event.
        monitors = localMonitors_;
    }
    for (const auto& monitor : monitors) {
        // Reads the type again for each monitor, because the one before may have replaced the
        // event. They run in order of registration, and the first to drop the event ends the
        // chain.
        if ((monitor->mask & SessionEventType::maskBit(event.type())) == 0 || !*monitor->handler) continue;
        auto passed = (*monitor->handler)(event);
        if (!passed) return std::nullopt;
        event = std::move(*passed);
    }
    return event;
}

void SimulatedEventStream::record(int pid, const SessionEvent& event, bool posted) {
    std::vector<std::function<void(int, const SessionEvent&, bool)>> observers;
    {
        std::lock_guard lock(mutex_);
        keep(received_, std::pair<int, Received>(pid, Received{event, posted}));
        // The observers are copied and run unlocked, so they can read the records; the event is
        // already logged when they are called.
        observers = deliveryObservers_;
    }
    for (const auto& observer : observers) observer(pid, event, posted);
}

void SimulatedEventStream::addDeliveryObserver(std::function<void(int pid, const SessionEvent& event, bool posted)> observer) {
    std::lock_guard lock(mutex_);
    deliveryObservers_.push_back(std::move(observer));
}

// Applies the event to the input state before any tap runs. A tap that asks for the key state or
// pointer therefore sees this event's effect, and a swallowed event has still moved them. The type
// is read once here: tap and global monitor masks are matched against it even if a tap changes the
// event, while local monitors and the window test use the changed event.
SimulatedEventStream::Injection SimulatedEventStream::inject(SessionEvent event) {
    if (event.timestamp() == 0) event.setTimestamp(stamp());
    const std::uint32_t type = event.type();
    const bool pointerEvent = type != SessionEventType::keyDown && type != SessionEventType::keyUp &&
                              type != SessionEventType::flagsChanged;
    bool attached = true;
    {
        std::lock_guard lock(mutex_);
        attached = attached_;
        hidFlags_ = event.flags() & SessionEventFlags::modifierKeys;
        if (type == SessionEventType::keyDown) {
            hidKeys_.insert(event.keyCode());
            combinedKeys_.insert(event.keyCode());
        } else if (type == SessionEventType::keyUp) {
            hidKeys_.erase(event.keyCode());
            combinedKeys_.erase(event.keyCode());
        }
    }
    if (pointerEvent) {
        // A detached pointer stays where it is: the motion reaches the taps as deltas only.
        auto pointer = windowServer_.pointerLocation();
        if (!attached && pointer) {
            event.setLocation(*pointer);
        } else {
            windowServer_.setPointerLocation(event.location());
        }
        // Each button owns one bit: left 1, right 2, and any other 1 shifted by its number, so
        // button 2 gives 4. A number below 2 or above 31 gives 0 and leaves the state unchanged.
        std::uint32_t buttons = windowServer_.pressedMouseButtons();
        auto bit = [&event](std::uint32_t down) -> std::uint32_t {
            if (down == SessionEventType::leftMouseDown || down == SessionEventType::leftMouseUp) return 1u;
            if (down == SessionEventType::rightMouseDown || down == SessionEventType::rightMouseUp) return 2u;
            auto number = event.integerField(SessionEventField::buttonNumber);
            return number >= 2 && number < 32 ? (1u << number) : 0u;
        };
        if (type == SessionEventType::leftMouseDown || type == SessionEventType::rightMouseDown ||
            type == SessionEventType::otherMouseDown) {
            windowServer_.setPressedMouseButtons(buttons | bit(type));
        } else if (type == SessionEventType::leftMouseUp || type == SessionEventType::rightMouseUp ||
                   type == SessionEventType::otherMouseUp) {
            windowServer_.setPressedMouseButtons(buttons & ~bit(type));
        }
    }
    windowServer_.setModifierFlags(event.flags() & SessionEventFlags::modifierKeys);
    // The live button state follows the button events (bit 0 the left button, bit 1 the right).
    if (type == SessionEventType::leftMouseDown) windowServer_.setPressedMouseButtons(windowServer_.pressedMouseButtons() | 1u);
    if (type == SessionEventType::leftMouseUp) windowServer_.setPressedMouseButtons(windowServer_.pressedMouseButtons() & ~1u);
    if (type == SessionEventType::rightMouseDown) windowServer_.setPressedMouseButtons(windowServer_.pressedMouseButtons() | 2u);
    if (type == SessionEventType::rightMouseUp) windowServer_.setPressedMouseButtons(windowServer_.pressedMouseButtons() & ~2u);

    Injection result;
    // Stays true unless a tap swallows the event or a local monitor drops it. It can be true with
    // no pid, when there is no running process to receive the event.
    result.delivered = true;
    std::vector<std::shared_ptr<SimulatedEventTapPort>> timedOut;
    double timeout = 0;
    {
        std::lock_guard lock(mutex_);
        timeout = tapTimeout_;
    }
    for (const auto& port : liveTaps()) {
        // Tested at each tap's turn, so a tap switched off by a newer one's callback is skipped in
        // this same run.
        if (!port->isEnabled() || (port->eventMask() & SessionEventType::maskBit(type)) == 0) continue;
        // Held for the call: the tap may be invalidated (and its port dropped) inside it.
        std::shared_ptr<TapCallback> callback = port->callback();
        if (!callback || !*callback) continue;
        // Kept so that the tap's changes can be undone if it takes too long.
        SessionEvent before = event;
        double started = clock_.uptime();
        TapVerdict verdict = (*callback)(type, event);
        // Time is measured on the session's clock, and the limit itself is still in time: with a
        // time-out of 1.0, a callback that takes exactly 1.0 passes. Beyond it the verdict is
        // ignored too, so a late swallow does not stop the event.
        if (clock_.uptime() - started > timeout) {
            // The system stopped waiting: the event went on as it reached this tap.
            port->disableBySystem();
            timedOut.push_back(port);
            event = std::move(before);
            continue;
        }
        if (verdict == TapVerdict::swallow) {
            result.delivered = false;
            break;
        }
    }
    // Taken before the local monitors run, so their changes reach the log but not this result.
    result.event = event;
    if (result.delivered) {
        auto own = session_.currentApplication();
        auto target = hitsOwnWindow(event) ? own : session_.frontmostApplication();
        if (target && !target->isTerminated()) {
            int pid = target->processIdentifier();
            // This application can be the target through its window or by being frontmost; both
            // ways lead through the local monitors.
            bool toSelf = own && pid == own->processIdentifier();
            if (toSelf) {
                auto passed = runLocalMonitors(event);
                if (!passed) {
                    result.delivered = false;
                    // This early return must send the time-out notices as well, or the slow taps
                    // would not learn that they were switched off.
                    for (const auto& port : timedOut) notifyDisabled(port, SessionEventType::tapDisabledByTimeout);
                    return result;
                }
                event = std::move(*passed);
            }
            result.pid = pid;
            // Logged, and shown to the delivery observers, before the global monitors see it.
            record(pid, event, false);
            if (!toSelf) {
                std::vector<std::shared_ptr<Monitor>> monitors;
                {
                    std::lock_guard lock(mutex_);
                    monitors = monitors_;
                }
                for (const auto& monitor : monitors) {
                    if ((monitor->mask & SessionEventType::maskBit(type)) != 0 && *monitor->handler) {
                        (*monitor->handler)(event);
                    }
                }
            }
        }
    }
    // Sent last, so a callback that switches its tap on again does so after this event is through.
    // A swallowed event gets here too.
    for (const auto& port : timedOut) notifyDisabled(port, SessionEventType::tapDisabledByTimeout);
    return result;
}

// Calls the callback directly, without looking at the mask or the enabled state, and ignores its
// verdict. A port invalidated in the meantime has no callback and gets no notice.
void SimulatedEventStream::notifyDisabled(const std::shared_ptr<SimulatedEventTapPort>& port, std::uint32_t type) {
    std::shared_ptr<TapCallback> callback = port->callback();
    if (!callback || !*callback) return;
    SessionEvent notice(type);
    notice.setTimestamp(stamp());
    (*callback)(type, notice);
}

void SimulatedEventStream::disableTap(const EventTapPortPtr& port, bool byUserInput) {
    // Null or a port of another class is ignored.
    auto simulated = std::dynamic_pointer_cast<SimulatedEventTapPort>(port);
    if (!simulated) return;
    // Switching off comes before the notice, so a callback that enables its tap again from inside
    // the notice keeps it enabled.
    simulated->disableBySystem();
    notifyDisabled(simulated, byUserInput ? SessionEventType::tapDisabledByUserInput
                                          : SessionEventType::tapDisabledByTimeout);
}

void SimulatedEventStream::setTapTimeout(double seconds) {
    std::lock_guard lock(mutex_);
    tapTimeout_ = seconds;
}

void SimulatedEventStream::setRefusesTaps(bool refuses) {
    std::lock_guard lock(mutex_);
    refusesTaps_ = refuses;
}

void SimulatedEventStream::setEventCreationFails(bool fails) {
    std::lock_guard lock(mutex_);
    creationFails_ = fails;
}

std::vector<SimulatedEventStream::Received> SimulatedEventStream::received(int pid) const {
    std::lock_guard lock(mutex_);
    std::vector<Received> events;
    for (const auto& [owner, entry] : received_) {
        if (owner == pid) events.push_back(entry);
    }
    return events;
}

std::vector<SimulatedEventStream::Post> SimulatedEventStream::posts() const {
    std::lock_guard lock(mutex_);
    return {posts_.begin(), posts_.end()};
}

// Leaves the warps, the detach count and the key state as they are.
void SimulatedEventStream::clearRecords() {
    std::lock_guard lock(mutex_);
    received_.clear();
    posts_.clear();
}

bool SimulatedEventStream::keyState(EventStateSource source, std::uint16_t keyCode) const {
    std::lock_guard lock(mutex_);
    const auto& keys = source == EventStateSource::hidSystem ? hidKeys_ : combinedKeys_;
    return keys.count(keyCode) > 0;
}

std::uint64_t SimulatedEventStream::flagsState(EventStateSource source) const {
    // The two sources can differ: setHIDFlags changes only the hardware's value, and the next
    // injected event sets both again.
    if (source == EventStateSource::combinedSession) return windowServer_.modifierFlags();
    std::lock_guard lock(mutex_);
    return hidFlags_;
}

bool SimulatedEventStream::buttonState(EventStateSource, std::uint32_t button) const {
    // The range test must come first, as shifting a 32-bit value by 32 or more is undefined. The
    // source makes no difference here.
    return button < 32 && (windowServer_.pressedMouseButtons() & (1u << button)) != 0;
}

bool SimulatedEventStream::warpPointer(Point point) {
    {
        std::lock_guard lock(mutex_);
        // Recorded before the failure test so that refused warps are listed too. No event is sent
        // to the taps for a warp.
        keep(warps_, point);
        if (warpFails_) return false;
    }
    windowServer_.setPointerLocation(point);
    return true;
}

bool SimulatedEventStream::associateMouseAndPointer(bool attached) {
    std::lock_guard lock(mutex_);
    // Each direction has its own failure switch. A refusal changes neither the attached state nor
    // the count; a granted detach counts even if the pointer was already detached.
    if (attached ? attachFails_ : detachFails_) return false;
    if (!attached) ++detaches_;
    attached_ = attached;
    return true;
}

// Sets both states separately, so they can be made to disagree, such as a key up in the hardware
// but still down in the session. Modifier flags are not touched.
void SimulatedEventStream::setKeyState(std::uint16_t keyCode, bool hidDown, bool combinedDown) {
    std::lock_guard lock(mutex_);
    if (hidDown) {
        hidKeys_.insert(keyCode);
    } else {
        hidKeys_.erase(keyCode);
    }
    if (combinedDown) {
        combinedKeys_.insert(keyCode);
    } else {
        combinedKeys_.erase(keyCode);
    }
}

void SimulatedEventStream::setHIDFlags(std::uint64_t flags) {
    std::lock_guard lock(mutex_);
    // Lasts until the next injected event, which overwrites it with its own modifier flags.
    hidFlags_ = flags;
}

void SimulatedEventStream::setWarpFails(bool fails) {
    std::lock_guard lock(mutex_);
    warpFails_ = fails;
}

void SimulatedEventStream::setDetachFails(bool fails) {
    std::lock_guard lock(mutex_);
    detachFails_ = fails;
}

void SimulatedEventStream::setAttachFails(bool fails) {
    std::lock_guard lock(mutex_);
    attachFails_ = fails;
}

bool SimulatedEventStream::isPointerAttached() const {
    std::lock_guard lock(mutex_);
    return attached_;
}

int SimulatedEventStream::detachCount() const {
    std::lock_guard lock(mutex_);
    return detaches_;
}

std::vector<Point> SimulatedEventStream::warps() const {
    std::lock_guard lock(mutex_);
    return {warps_.begin(), warps_.end()};
}

std::size_t SimulatedEventStream::globalMonitorCount() const {
    std::lock_guard lock(mutex_);
    return monitors_.size();
}

std::size_t SimulatedEventStream::localMonitorCount() const {
    std::lock_guard lock(mutex_);
    return localMonitors_.size();
}

}  // namespace kestrune
