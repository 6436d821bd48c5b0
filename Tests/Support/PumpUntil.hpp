#pragma once

#include "Simulator/SimulatedPlatform.hpp"

#include <chrono>
#include <functional>
#include <thread>

namespace kestrune::testing {

// Runs the virtual main loop until `done` holds, for work that finishes on another thread (a real
// HTTPS exchange, a child process): answers false if it did not within `limitSeconds` of real time.
// Virtual time does not move.
inline bool pumpUntil(SimulatedPlatform& sim, const std::function<bool()>& done, double limitSeconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    for (;;) {
        sim.settle();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace kestrune::testing
