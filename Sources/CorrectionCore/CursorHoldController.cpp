/*
 * Drives a pointer hold through injected system calls: begin sets the anchor and shows the panel,
 * tick advances the current state, and end starts the way back. Engaging notices activation and
 * restoring retries only when ticked, so the caller has to keep ticking until the state is idle. A
 * second, smaller class decides against a deadline what to do with an activation that comes late.
 */
#include "CorrectionCore/CursorHoldController.hpp"

#include <cmath>

namespace kestrune {

const char* CursorHoldController::toString(State state) {
    switch (state) {
        case State::engaging:
            return "engaging";
        case State::holding:
            return "holding";
        case State::restoring:
            return "restoring";
        case State::idle:
            break;
    }
    return "idle";
}

CursorHoldController::CursorHoldController(System system, double engageTimeout)
    : engageTimeout_(engageTimeout), system_(std::move(system)) {}

void CursorHoldController::begin(Point point) {
    // A begin during restoring is ignored as well, so the anchor still being restored is not
    // replaced.
    if (state_ != State::idle || !system_.enabled() || !std::isfinite(point.x) || !std::isfinite(point.y)) return;
    anchor_ = point;
    startedAt_ = system_.uptime();
    lastEndedBeforeActive_ = false;
    state_ = State::engaging;
    system_.showPanel(point);
    // An application that is already active is engaged at once instead of on the next tick.
    tick();
}

void CursorHoldController::tick() {
    switch (state_) {
        case State::idle:
            return;
        case State::engaging:
            if (system_.isAppActive()) {
                engage();
            } else if (system_.uptime() - startedAt_ > engageTimeout_) {
                // The limit is exclusive: with a timeout of 0.5 s, a tick at exactly 0.5 s still
                // waits.
                end("not-active");
            }
            return;
        case State::holding:
            if (!system_.isAppActive()) end("lost-active");
            return;
        case State::restoring:
            restoreStep();
            return;
    }
}

void CursorHoldController::engage() {
    if (!anchor_) {
        end("no-anchor");
        return;
    }
    system_.warp(*anchor_);
    if (system_.associate(false)) {
        lastEngageDelay_ = system_.uptime() - startedAt_;
        state_ = State::holding;
    } else {
        end("associate-refused");
    }
}

void CursorHoldController::end(const std::string& reason) {
    if (state_ == State::idle) return;
    lastEndReason_ = reason;
    // Has to be read before state_ is overwritten on the next line.
    lastEndedBeforeActive_ = state_ == State::engaging;
    state_ = State::restoring;
    system_.hidePanel();
    restoreStep();
}

void CursorHoldController::restoreStep() {
    if (anchor_) system_.warp(*anchor_);
    // On refusal the state stays restoring and the anchor is kept, so the next tick repeats the
    // whole step; the focus goes back only after the attach succeeded.
    if (!system_.associate(true)) return;
    if (anchor_) system_.warp(*anchor_);
    state_ = State::idle;
    anchor_.reset();
    system_.returnFocus();
}

LateActivationReturn::Decision LateActivationReturn::check(bool appActive, bool userClicking, double now) {
    if (!armedUntil_) return Decision::wait;
    // Activation is tested before the deadline: armed until 10, a check at 12 that finds the
    // application active and no click still returns the focus.
    if (appActive) {
        disarm();
        return userClicking ? Decision::stop : Decision::returnFocus;
    }
    if (now > *armedUntil_) {
        disarm();
        return Decision::stop;
    }
    return Decision::wait;
}

}  // namespace kestrune
