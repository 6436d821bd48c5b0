#pragma once

#include "Platform/Geometry.hpp"
#include "Simulator/SimulatedSession.hpp"
#include "Simulator/SimulatedWindowServer.hpp"

namespace kestrune {

// The system's settings application in the simulated session: System Settings (or, on older
// systems, System Preferences) with one window in the window list that the user can place, move
// and close.
class SimulatedSettingsApp {
public:
    static constexpr const char* kBundleIdentifier = "com.apple.systempreferences";

    SimulatedSettingsApp(SimulatedSession& session, SimulatedWindowServer& windowServer);

    // Starts the application (unless it runs) and opens its window at `bounds` (global, top-left
    // origin); `preferences` names it System Preferences.
    void open(const Rect& bounds, bool preferences = false);
    // Moves or resizes the open window.
    void move(const Rect& bounds);
    // Closes the window; the application keeps running.
    void closeWindow();
    void quit();
    bool isRunning() const;
    int pid() const;
    int windowNumber() const { return window_; }

private:
    SimulatedSession& session_;
    SimulatedWindowServer& windowServer_;
    SimulatedApplicationPtr app_;
    int window_ = 0;
};

}  // namespace kestrune
