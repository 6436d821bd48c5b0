#pragma once

#include "Simulator/SimulatedSession.hpp"

#include <filesystem>
#include <string>

namespace kestrune {

// Lightroom Classic in the simulated session: its bundle on disk and its process.
class SimulatedLightroom {
public:
    static constexpr const char* kBundleIdentifier = "com.adobe.LightroomClassicCC7";

    explicit SimulatedLightroom(SimulatedSession& session);

    // Writes the application bundle (Info.plist with the version) and registers it.
    void install(const std::string& version = "14.1");
    void uninstall();
    bool isInstalled() const;
    std::filesystem::path bundlePath() const;

    // Starts the process (frontmost unless `activate` is false); a running one is kept.
    SimulatedApplicationPtr start(bool activate = true);
    void quit();
    void bringForward();
    bool isRunning() const;
    SimulatedApplicationPtr application() const;

private:
    SimulatedSession& session_;
};

}  // namespace kestrune
