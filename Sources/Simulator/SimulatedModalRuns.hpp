#pragma once

#include "Platform/ApplicationHost.hpp"

#include <functional>

namespace kestrune {

// Modal runs of the simulated application object. On real time a run nests an event loop of the
// view layer until it is stopped. On virtual time nothing may wait: the run hands the window to the
// responder a test installed, which answers it (by pressing one of its buttons); a run without a
// responder, or one the responder left unanswered, throws, failing the test.
class SimulatedModalRuns {
public:
    using Responder = std::function<void(ModalWindow& window)>;

    explicit SimulatedModalRuns(bool virtualTime) : virtualTime_(virtualTime) {}
    void setVirtualTime(bool virtualTime) { virtualTime_ = virtualTime; }

    void run(ModalWindow& window);
    void stop();
    bool isRunning() const { return depth_ > 0; }

    // Answers every later run on virtual time; none removes it.
    void setResponder(Responder responder) { responder_ = std::move(responder); }
    int runCount() const { return runs_; }

private:
    bool virtualTime_;
    Responder responder_;
    int depth_ = 0;
    int runs_ = 0;
    bool stopRequested_ = false;
    std::function<void()> quitLoop_;
};

}  // namespace kestrune
