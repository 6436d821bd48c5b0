#pragma once

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "Platform/RunLoop.hpp"
#include "Simulator/SimulatedLightroom.hpp"
#include "Simulator/SimulatedRecordSwitches.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace kestrune {

// The plug-in's exposure correction module as the simulated Lightroom runs it: its mode folder
// "KestruneQuorvale" in the plug-in exchange folder holds "generation" (the run's UUID, nothing
// else) and the status records "status-a" and "status-b", written in turn, each
//   "v4" / time / generation / phase / session / owner / exposure / message /
//   acknowledged sequence / catalog scope / input mode / scope kind / (empty)
// joined by "\n" so that the text ends with one "\n". While Lightroom runs the module rewrites its
// current status every `cadence` seconds (the records count as fresh for only 0.45 s).
class SimulatedCorrectionModule {
public:
    static constexpr const char* kFolderName = "KestruneQuorvale";

    SimulatedCorrectionModule(SimulatedLightroom& lightroom, HomeFolders home, RunLoop& loop, const Clock& clock);
    ~SimulatedCorrectionModule();
    SimulatedCorrectionModule(const SimulatedCorrectionModule&) = delete;
    SimulatedCorrectionModule& operator=(const SimulatedCorrectionModule&) = delete;

    // A new run (new generation), written at once and then on its cadence while Lightroom runs.
    void start(double cadence = 0.1);
    void stop();
    bool isRunning() const { return timer_ != nullptr; }
    // "ready", "active", "paused", "blocked" or "error"; written at the next round.
    void setPhase(std::string phase) { phase_ = std::move(phase); }
    const std::string& phase() const { return phase_; }
    const std::string& generation() const { return generation_; }

    // Switches of the generation file and of the status records.
    SimulatedRecordSwitches& generationSwitches() { return generationSwitches_; }
    SimulatedRecordSwitches& statusSwitches() { return statusSwitches_; }

    // One round now: the generation file and the next status file (nothing while Lightroom is closed).
    void writeNow();
    // The status record as it would be written now.
    std::string statusText() const;
    std::filesystem::path folder() const { return home_.pluginExchange() / kFolderName; }

private:
    SimulatedLightroom& lightroom_;
    HomeFolders home_;
    RunLoop& loop_;
    const Clock& clock_;
    TimerHandle timer_;
    std::string generation_;
    std::string foreignGeneration_;
    std::string session_;
    std::string phase_ = "ready";
    SimulatedRecordSwitches generationSwitches_;
    SimulatedRecordSwitches statusSwitches_;
    bool nextIsB_ = false;
};

}  // namespace kestrune
