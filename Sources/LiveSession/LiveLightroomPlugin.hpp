#pragma once

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "Platform/RunLoop.hpp"
#include "Simulator/SimulatedCorrectionModules.hpp"
#include "Simulator/SimulatedLightroomPlugin.hpp"

#include <cstdint>
#include <memory>
#include <string>

class QSocketNotifier;

namespace kestrune {

class SimulatedLightroom;

// The application's Lightroom plug-in as the live simulated session runs it, on the main loop's
// time: whenever the simulated Lightroom loads the plug-in, its records start (following Lightroom's
// own photos: each round reports the selection and records the current photo's edits, and what
// it takes is carried out on the selected photos) and so do its correction modules, which answer the
// engine's files the moment they land (the kernel's file notifications, through a socket
// notifier) and write their status on their cadence over Lightroom's Develop photos. When
// Lightroom lets go of the plug-in both stop. Its switches are the plug-in's states a user may
// want to try: running, silent (writing nothing while it runs) and restarted (a new run). Main
// thread.
class LiveLightroomPlugin {
public:
    static constexpr double kRecordCadence = 0.5;
    // Well inside the age a status record may have (0.45 s), so that an idle module is never taken
    // for gone.
    static constexpr double kModuleCadence = 0.3;

    LiveLightroomPlugin(SimulatedLightroom& lightroom, const HomeFolders& home, RunLoop& loop, const Clock& clock);
    ~LiveLightroomPlugin();
    LiveLightroomPlugin(const LiveLightroomPlugin&) = delete;
    LiveLightroomPlugin& operator=(const LiveLightroomPlugin&) = delete;

    // Running: loaded by Lightroom (or switched on) while Lightroom runs. Switching on loads it
    // as Lightroom does (a new run); switching off stops its records and modules.
    bool isRunning() const;
    void setRunning(bool running);
    // Silent: loaded, but writing none of its records and no module status, and taking no key
    // request.
    bool isSilent() const { return silent_; }
    void setSilent(bool silent);
    // A new run of the plug-in and its modules, as Lightroom's reload does.
    void restart();
    // Changes with every switch and new run: what a view of these switches follows.
    std::string stateSignature() const;

    SimulatedLightroomPlugin& plugin() { return *plugin_; }
    SimulatedCorrectionModules& modules() { return *modules_; }

private:
    void load();
    void unload();

    SimulatedLightroom& lightroom_;
    RunLoop& loop_;
    std::unique_ptr<SimulatedLightroomPlugin> plugin_;
    std::unique_ptr<SimulatedCorrectionModules> modules_;
    std::unique_ptr<QSocketNotifier> changes_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool silent_ = false;
    // Counts the times Lightroom let go of the plug-in: a load asked for before the last of them
    // is void.
    std::uint64_t loads_ = 0;
};

}  // namespace kestrune
