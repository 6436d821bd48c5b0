#pragma once

#include "Platform/Geometry.hpp"

#include <functional>
#include <optional>
#include <string>

namespace kestrune {

// The state machine of the cursor hold, over injected system operations:
//
//   idle --begin(p)--> engaging (panel shown, application asked to activate)
//   engaging --tick, application active--> warp, detach --> holding   (refused: "associate-refused")
//   engaging --tick, not active after engageTimeout--> end "not-active"
//   holding --tick, application no longer active--> end "lost-active"
//   engaging, holding --end(reason)--> restoring (panel hidden) --attach succeeds--> idle, focus returned
//
// End reasons: "released", "switch-window", "not-active", "lost-active", "associate-refused",
// "no-anchor", "quit". One thread (the main thread).
class CursorHoldController {
public:
    enum class State { idle, engaging, holding, restoring };
    static const char* toString(State state);

    struct System {
        std::function<void(Point)> showPanel;     // show the hold panel over the screen of the point, activate
        std::function<void()> hidePanel;
        std::function<bool()> isAppActive;
        std::function<bool(bool)> associate;      // attach (true) or detach (false) pointer and mouse
        std::function<bool(Point)> warp;          // move the pointer without a mouse event
        std::function<void()> returnFocus;        // give the focus back after a hold
        std::function<double()> uptime;
        std::function<bool()> enabled;            // the user allows the cursor hold
    };

    static constexpr const char* kPreferenceKey = "quickEditHoldsCursor";
    static constexpr bool kDefaultEnabled = true;

    CursorHoldController(System system, double engageTimeout);

    State state() const { return state_; }
    bool isHolding() const { return state_ == State::holding; }
    bool isInvolved() const { return state_ != State::idle; }
    const std::optional<Point>& anchor() const { return anchor_; }
    const std::string& lastEndReason() const { return lastEndReason_; }
    bool lastEndedBeforeActive() const { return lastEndedBeforeActive_; }
    const std::optional<double>& lastEngageDelay() const { return lastEngageDelay_; }
    double engageTimeout() const { return engageTimeout_; }

    void begin(Point point);
    void tick();
    void end(const std::string& reason);

private:
    void engage();
    void restoreStep();

    double engageTimeout_;
    State state_ = State::idle;
    std::optional<Point> anchor_;
    std::string lastEndReason_;
    bool lastEndedBeforeActive_ = false;
    std::optional<double> lastEngageDelay_;
    double startedAt_ = 0;
    System system_;
};

// After a hold that ended before the application became active: whether a late activation is
// handed back to the host. Armed for `window` seconds; an activation while the left button is
// up returns the focus, one while it is down (a click on the application itself) stops watching.
class LateActivationReturn {
public:
    enum class Decision { wait, returnFocus, stop };

    explicit LateActivationReturn(double window) : window_(window) {}
    double window() const { return window_; }
    const std::optional<double>& armedUntil() const { return armedUntil_; }
    bool isArmed() const { return armedUntil_.has_value(); }
    void arm(double now) { armedUntil_ = now + window_; }
    void disarm() { armedUntil_.reset(); }
    Decision check(bool appActive, bool userClicking, double now);

private:
    double window_;
    std::optional<double> armedUntil_;
};

}  // namespace kestrune
