#pragma once

#include "Simulator/SimulatedCorrectionModule.hpp"

#include <memory>
#include <vector>

namespace kestrune {

// The correction modules of one plug-in, one per mode folder, answering the engine's files as soon
// as they land: a watch of the kernel's file notifications (inotify) on the mode folders tells
// which modules have a new request, client, axis, intent or close file to read. Besides, every
// module runs a round (and writes its status) on one shared cadence while they run. Main thread.
class SimulatedCorrectionModules {
public:
    using Mode = SimulatedCorrectionModule::Mode;

    explicit SimulatedCorrectionModules(std::vector<std::unique_ptr<SimulatedCorrectionModule>> modules);
    ~SimulatedCorrectionModules();
    SimulatedCorrectionModules(const SimulatedCorrectionModules&) = delete;
    SimulatedCorrectionModules& operator=(const SimulatedCorrectionModules&) = delete;

    // The exposure, white balance and crop modules inside the simulated Lightroom, working on its
    // Develop photos.
    static std::unique_ptr<SimulatedCorrectionModules> forLightroom(SimulatedLightroom& lightroom,
                                                                    const std::filesystem::path& exchangeFolder,
                                                                    const Clock& clock);
    // Whether an engine file's name is one the module answers at once with a new status: a
    // request, a crop intent or close (not the client or axis leases, which wait for its round).
    static bool isAnsweredFile(const std::string& name);

    // The modules answer changes from the start, and `tick()` runs their rounds; `start` adds a
    // round of each on `cadence` from now on (each writes at once); `stop` ends both until the
    // next `start`.
    void start(RunLoop& loop, double cadence);
    void stop();
    bool isRunning() const { return running_; }
    // One round of every module now (while running).
    void tick();
    // A new run of every module: a new generation, no session.
    void restart();
    // Every module writes nothing (its old files stay) while on.
    void setSilent(bool silent);
    bool isSilent() const { return silent_; }

    // A descriptor that turns readable when an engine file was written or moved into a mode folder;
    // -1 when the folders cannot be watched, and then only the cadence answers.
    int changeDescriptor() const { return watch_; }
    // Reads the pending notifications; each running module that was sent a file it answers runs a
    // round at once (reading all its engine files and writing its status). Answers how many did.
    int answerChanges();

    SimulatedCorrectionModule* module(Mode mode) const;
    const std::vector<std::unique_ptr<SimulatedCorrectionModule>>& modules() const { return modules_; }

private:
    void watchFolders();

    std::vector<std::unique_ptr<SimulatedCorrectionModule>> modules_;
    std::vector<int> watches_;
    TimerHandle timer_;  // one round of every module per cadence
    int watch_ = -1;
    bool running_ = true;
    bool silent_ = false;
};

}  // namespace kestrune
