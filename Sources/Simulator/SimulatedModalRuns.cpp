/*
 * Runs modal windows one inside another, each with its own stop flag and loop exit, so stop() ends
 * the innermost run only.
 */
#include "Simulator/SimulatedModalRuns.hpp"

#include <QEventLoop>

#include <stdexcept>

namespace kestrune {

void SimulatedModalRuns::run(ModalWindow& window) {
    ++runs_;
    ++depth_;
    const bool outerStop = stopRequested_;
    stopRequested_ = false;
    auto outerQuit = std::move(quitLoop_);
    // Restores the outer run's state on every way out, including the exceptions below.
    struct Leave {
        SimulatedModalRuns& runs;
        bool outerStop;
        std::function<void()> outerQuit;
        ~Leave() {
            --runs.depth_;
            runs.stopRequested_ = outerStop;
            runs.quitLoop_ = std::move(outerQuit);
        }
    } leave{*this, outerStop, std::move(outerQuit)};

    if (virtualTime_) {
        if (!responder_) throw std::logic_error("A modal window ran with no responder to answer it");
        // The copy keeps the function alive if the responder installs or removes a responder while
        // it runs.
        auto responder = responder_;
        responder(window);
        if (!stopRequested_) throw std::logic_error("The modal window was left unanswered");
        return;
    }
    QEventLoop loop;
    quitLoop_ = [&loop] { loop.quit(); };
    if (!stopRequested_) loop.exec(QEventLoop::DialogExec);
}

void SimulatedModalRuns::stop() {
    // Without a run in progress there is nothing to stop.
    if (depth_ == 0) return;
    stopRequested_ = true;
    if (quitLoop_) quitLoop_();
}

}  // namespace kestrune
