/*
 * Plays the settings application by pairing a session process with one entry in the window
 * server's list. The stored window number, 0 when there is none, decides whether opening adds an
 * entry or moves the existing one.
 */
#include "Simulator/SimulatedSettingsApp.hpp"

namespace kestrune {

SimulatedSettingsApp::SimulatedSettingsApp(SimulatedSession& session, SimulatedWindowServer& windowServer)
    : session_(session), windowServer_(windowServer) {}

void SimulatedSettingsApp::open(const Rect& bounds, bool preferences) {
    const std::string name = preferences ? "System Preferences" : "System Settings";
    if (!isRunning()) {
        app_ = session_.launchApplicationAt(std::string(kBundleIdentifier), name,
                                            session_.systemRoot() / "System" / "Applications" / (name + ".app"));
    }
    if (window_ != 0) {
        move(bounds);
        return;
    }
    SimulatedWindow window;
    // The owner's pid is read from app_, so the launch above has to come first.
    window.ownerPID = app_->processIdentifier();
    window.ownerName = name;
    window.bounds = bounds;
    window.name = name;
    window_ = windowServer_.addWindow(window);
}

void SimulatedSettingsApp::move(const Rect& bounds) {
    if (window_ == 0) return;
    // The server hands out a copy, so the new bounds take effect only through updateWindow; the
    // other fields go back unchanged.
    if (auto window = windowServer_.window(window_)) {
        window->bounds = bounds;
        windowServer_.updateWindow(*window);
    }
}

void SimulatedSettingsApp::closeWindow() {
    if (window_ == 0) return;
    windowServer_.removeWindow(window_);
    window_ = 0;
}

void SimulatedSettingsApp::quit() {
    closeWindow();
    if (app_ && !app_->isTerminated()) session_.terminateApplication(app_);
    // From here pid() answers 0 and the next open launches a new process.
    app_.reset();
}

bool SimulatedSettingsApp::isRunning() const { return app_ && !app_->isTerminated(); }

int SimulatedSettingsApp::pid() const { return app_ ? app_->processIdentifier() : 0; }

}  // namespace kestrune
