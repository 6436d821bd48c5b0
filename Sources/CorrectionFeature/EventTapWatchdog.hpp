#pragma once

#include "Platform/EventTaps.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/RunLoop.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kestrune {

// Keeps the process's session event taps working. Every tap is registered here; four times
// a second, and at once when the system announces an Accessibility permission change, a
// check drops taps that no longer exist, switches every tap on while the process is trusted
// and off while it is not, and reports a permission that went missing for `revocationDelay`
// seconds after being granted in this run, and its return after such a report.
//
// The trust evaluation, at each check with trust state T:
//
//   state          lastTrusted  missingSince  revoked
//   Unchecked      none         none          false
//   Granted        true         none          false
//   Never granted  false        none          false
//   Missing        false        t             false
//   Revoked        false        t             true
//
//   Unchecked / Never granted, T false      -> Never granted              none
//   any but Revoked, T true                 -> Granted                    none
//   Granted, T false                        -> Missing (t = now)          none
//                                              (Revoked at once when the delay is 0 or less: revoked)
//   Missing, T false, now - t <  delay      -> Missing                    none
//   Missing, T false, now - t >= delay      -> Revoked                    revoked
//   Revoked, T false                        -> Revoked                    none
//   Revoked, T true                         -> Granted                    regranted
//
// The check that reports `regranted` leaves the taps off (the application restarts then).
//
// Checks and the trust fields are main-thread business; taps may be registered from any
// thread. The list's lock is never held while a tap's operation or a callback runs.
class EventTapWatchdog {
public:
    // One session event tap, as whoever registers it sees it.
    struct Tap {
        std::function<bool()> isValid;  // the tap still exists
        std::function<bool()> isEnabled;
        std::function<void()> enable;
        std::function<void()> disable;
    };

    enum class PermissionChange { none, revoked, regranted };

    // The application's watchdog, with a revocation delay of 0.5 s.
    static EventTapWatchdog& shared();

    // A stopped watchdog.
    explicit EventTapWatchdog(double revocationDelay);
    ~EventTapWatchdog();
    EventTapWatchdog(const EventTapWatchdog&) = delete;
    EventTapWatchdog& operator=(const EventTapWatchdog&) = delete;

    // Watches a tap by its port, keeping the port until the tap is gone. The same port
    // registered twice is watched twice; a null port is ignored.
    void registerTap(EventTapPortPtr port);
    void registerTap(Tap tap);

    // Checks at once, then every 0.25 s (also while a menu tracks) and on each permission
    // notice (at once and 0.1 s later). A second call does nothing.
    void start();

    // One check with the given trust state and uptime; answers how many taps it switched on.
    int check(bool trusted, double now);

    // Whether a tap may switch itself back on: no check has seen the permission missing
    // last, and the process is trusted now.
    bool mayEnableTaps() const;

    // Set these before `start`.
    std::function<void()> onRevoked;
    std::function<void()> onRegranted;

    int reenabledCount() const { return reenabledCount_; }
    std::optional<bool> lastTrusted() const { return lastTrusted_; }
    bool revokedSinceLaunch() const { return revokedSinceLaunch_; }
    double revocationDelay() const { return revocationDelay_; }

private:
    PermissionChange permissionChange(bool trusted, double now);
    void checkNow();
    // Fills `valid` with the valid taps, after dropping (and releasing) those that no longer exist.
    void pruneTaps(std::vector<std::shared_ptr<Tap>>& valid);

    std::mutex lock_;  // guards taps_
    std::vector<std::shared_ptr<Tap>> taps_;
    // Main thread: the storage of the last check's list of taps, empty between checks.
    std::vector<std::shared_ptr<Tap>> checkList_;
    TimerHandle timer_;
    ObserverHandle observer_;
    int reenabledCount_ = 0;
    std::optional<bool> lastTrusted_;
    bool revokedSinceLaunch_ = false;
    std::optional<double> missingSince_;  // system uptime
    double revocationDelay_;
    bool revoked_ = false;
    // Not owning: the timer and the permission observer hold it weakly, and do nothing once
    // the watchdog is gone.
    std::shared_ptr<EventTapWatchdog> lifeline_;
};

}  // namespace kestrune
