#pragma once

#include "Platform/Clock.hpp"
#include "Platform/EventTaps.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace kestrune {

class SimulatedSession;
class SimulatedWindowServer;

// A session event tap's port whose state the simulated system can change. It keeps its tap's
// mask and callback while it is valid.
class SimulatedEventTapPort final : public EventTapPort {
public:
    SimulatedEventTapPort(std::uint64_t eventMask, TapCallback callback);

    bool isValid() const override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    void invalidate() override;
    // The system switching the tap off (a slow callback, user input, a revoked permission).
    void disableBySystem();
    int enableCalls() const;
    int disableCalls() const;
    std::uint64_t eventMask() const { return mask_; }

private:
    friend class SimulatedEventStream;
    std::shared_ptr<TapCallback> callback() const;

    mutable std::mutex mutex_;
    const std::uint64_t mask_;
    std::shared_ptr<TapCallback> callback_;
    bool valid_ = true;
    bool enabled_ = true;
    int enableCalls_ = 0;
    int disableCalls_ = 0;
};

// The simulated session's event stream. An injected event (what the user types or does with the
// mouse) runs through the enabled taps whose mask holds its type, the newest tap first; a tap
// may change it or swallow it. What passes goes to the process it is meant for, which logs it:
// a mouse event over one of this application's visible windows (one that takes clicks) goes to
// this application, everything else to the frontmost process. Events for this application pass
// its local monitors first (which may drop them); events for another one go to the global monitors. Events posted to a process go to it
// alone, logged as posted.
//
// A tap whose callback spends more than the tap time-out of the session's clock (uptime) is
// switched off by the system: the event goes on as it reached that tap, and once it has been
// delivered the tap's callback receives the tap-disabled-by-time-out event. Switching a tap off
// for user input works the same way, at once.
class SimulatedEventStream final : public EventTaps {
public:
    static constexpr double kDefaultTapTimeout = 1.0;

    struct Received {
        SessionEvent event;
        bool posted = false;
    };
    struct Post {
        int pid = 0;
        SessionEvent event;
    };
    struct Injection {
        bool delivered = false;   // no tap swallowed it
        SessionEvent event;       // as it left the last tap
        std::optional<int> pid;   // the process that received it
    };

    // The pointer and the modifier state are the window server's: an injected event moves them.
    SimulatedEventStream(SimulatedSession& session, SimulatedWindowServer& windowServer, const Clock& clock);

    // EventTaps: a tap is refused while the process is not trusted.
    EventTapPortPtr createSessionTap(std::uint64_t eventMask, TapCallback callback) override;
    std::optional<SessionEvent> createKeyboardEvent(std::uint16_t keyCode, bool keyDown) override;
    std::optional<SessionEvent> createEvent() override;
    void postToPid(int pid, const SessionEvent& event) override;
    // Runs through the taps like the user's input and is delivered the same way; the hardware's
    // key and modifier state is left as it was. Recorded in `sessionPosts`.
    void postToSession(const SessionEvent& event) override;
    // Refused while Input Monitoring is not allowed; the callback gets a copy and cannot swallow.
    EventTapPortPtr createListenOnlyTap(std::uint64_t eventMask, TapCallback callback) override;
    ObserverHandle addGlobalMonitor(std::uint64_t eventMask, GlobalMonitorHandler handler) override;
    // Keys follow the injected key events (both states) and the posted ones (the combined state);
    // modifiers and buttons follow the injected events (the hardware's modifiers also
    // `setHIDFlags`).
    bool keyState(EventStateSource source, std::uint16_t keyCode) const override;
    std::uint64_t flagsState(EventStateSource source) const override;
    bool buttonState(EventStateSource source, std::uint32_t button) const override;
    bool warpPointer(Point point) override;
    bool associateMouseAndPointer(bool attached) override;
    ObserverHandle addLocalMonitor(std::uint64_t eventMask, LocalMonitorHandler handler) override;

    // Simulation controls. Main thread.
    // The key changes state without an event reaching any tap (a key-up lost on the way), in
    // the hardware's state and in the session's combined state.
    void setKeyState(std::uint16_t keyCode, bool hidDown, bool combinedDown);
    // The hardware holds these modifier flags before any event told the taps.
    void setHIDFlags(std::uint64_t flags);
    // While set, the system refuses to warp the pointer, to detach it, to attach it again.
    void setWarpFails(bool fails);
    void setDetachFails(bool fails);
    void setAttachFails(bool fails);
    bool isPointerAttached() const;
    // The points warps were asked for, refused ones included, oldest first (the most recent
    // `kReceivedKept`).
    std::vector<Point> warps() const;
    // How often the pointer was detached from the mouse.
    int detachCount() const;
    // The user's input: stamped with the session's uptime when it carries no time stamp.
    Injection inject(SessionEvent event);
    // A registered tap that sees no event (for watchdog tests).
    std::shared_ptr<SimulatedEventTapPort> createEventTapPort();
    std::vector<std::shared_ptr<SimulatedEventTapPort>> eventTapPorts() const;
    // The system switches a tap off and tells its callback at once.
    void disableTap(const EventTapPortPtr& port, bool byUserInput);
    void setTapTimeout(double seconds);
    // While set, taps are refused even with the permission.
    void setRefusesTaps(bool refuses);
    // While set, no event can be made (createKeyboardEvent and createEvent answer none).
    void setEventCreationFails(bool fails);

    // Whether the user allowed Input Monitoring (listen-only taps); allowed by default.
    void setInputMonitoringAllowed(bool allowed);
    // How many listen-only taps were made (refused ones not counted).
    int listenOnlyTapsCreated() const;
    // The events posted into the session, in order (the most recent `kReceivedKept`).
    std::vector<SessionEvent> sessionPosts() const;

    // Called with every event a process receives (injected and delivered, or posted to it).
    void addDeliveryObserver(std::function<void(int pid, const SessionEvent& event, bool posted)> observer);

    // What a process received, oldest first, among the most recent `kReceivedKept` deliveries to
    // any process: a long live session keeps no more. The posts, the session posts and the warps
    // keep as many of their most recent too.
    static constexpr std::size_t kReceivedKept = 10000;
    std::vector<Received> received(int pid) const;
    std::vector<Post> posts() const;
    // Forgets what processes received and what was posted.
    void clearRecords();
    std::size_t globalMonitorCount() const;
    std::size_t localMonitorCount() const;

private:
    struct Monitor;
    struct LocalMonitor;
    class MonitorToken;
    std::vector<std::shared_ptr<SimulatedEventTapPort>> liveTaps() const;
    void record(int pid, const SessionEvent& event, bool posted);
    // Appends to one of the records, dropping its oldest entry once it holds `kReceivedKept`.
    template <typename Entry>
    static void keep(std::deque<Entry>& records, Entry entry) {
        if (records.size() == kReceivedKept) records.pop_front();
        records.push_back(std::move(entry));
    }
    // Whether a pointer event lands on one of this application's visible windows that take clicks.
    bool hitsOwnWindow(const SessionEvent& event) const;
    // Runs the local monitors; answers the event to deliver, or none when one dropped it.
    std::optional<SessionEvent> runLocalMonitors(SessionEvent event);
    void notifyDisabled(const std::shared_ptr<SimulatedEventTapPort>& port, std::uint32_t type);
    std::uint64_t stamp() const;

    SimulatedSession& session_;
    SimulatedWindowServer& windowServer_;
    const Clock& clock_;
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<SimulatedEventTapPort>> taps_;  // oldest first
    std::vector<std::shared_ptr<Monitor>> monitors_;
    std::vector<std::shared_ptr<LocalMonitor>> localMonitors_;
    std::deque<std::pair<int, Received>> received_;  // a ring of the last kReceivedKept
    std::deque<Post> posts_;
    std::vector<std::function<void(int, const SessionEvent&, bool)>> deliveryObservers_;
    std::set<std::uint16_t> hidKeys_;
    std::set<std::uint16_t> combinedKeys_;
    std::uint64_t hidFlags_ = 0;
    bool warpFails_ = false;
    bool detachFails_ = false;
    bool attachFails_ = false;
    bool attached_ = true;
    std::deque<Point> warps_;
    int detaches_ = 0;
    double tapTimeout_ = kDefaultTapTimeout;
    bool refusesTaps_ = false;
    bool creationFails_ = false;
    bool inputMonitoringAllowed_ = true;
    int listenOnlyTaps_ = 0;
    std::deque<SessionEvent> sessionPosts_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
