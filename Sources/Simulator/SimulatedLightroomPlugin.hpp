#pragma once

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "Platform/RunLoop.hpp"
#include "Simulator/SimulatedLightroom.hpp"
#include "Simulator/SimulatedRecordSwitches.hpp"
#include "Simulator/SimulatedTrackedState.hpp"

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace kestrune {

// The application's Lightroom plug-in as it runs inside the simulated Lightroom: while
// Lightroom runs it writes its records into the plug-in exchange folder, each whole and
// atomically, at once when started and then on its cadence (a run-loop timer). Each record
// has switches that make it misbehave the ways a reader must survive. Lightroom starts it (on
// the main loop's next turn) whenever it loads the plug-in: see SimulatedLightroom's Plug-in Manager.
class SimulatedLightroomPlugin {
public:
    enum class Record { generation, state, module, keyboardContext, visualSelection };
    static constexpr std::size_t kRecordCount = 5;

    using Switches = SimulatedRecordSwitches;

    SimulatedLightroomPlugin(SimulatedLightroom& lightroom, HomeFolders home, RunLoop& loop, const Clock& clock);
    ~SimulatedLightroomPlugin();
    SimulatedLightroomPlugin(const SimulatedLightroomPlugin&) = delete;
    SimulatedLightroomPlugin& operator=(const SimulatedLightroomPlugin&) = delete;

    // Loads the plug-in: a new run (new generation), the first writes at once, then one round
    // of writes every `cadence` seconds while Lightroom runs.
    void start(double cadence = 0.5);
    void stop();
    bool isLoaded() const { return timer_ != nullptr; }
    // A new run of the plug-in: a new generation from the next write on (written at once when loaded).
    void startNewRun();
    const std::string& generation() const { return generation_; }

    Switches& switches(Record record) { return switches_[static_cast<std::size_t>(record)]; }
    void setOwner(std::string owner) { owner_ = std::move(owner); }
    const std::string& owner() const { return owner_; }
    void setSelectedCount(int count) { selected_ = count; }
    void setVisualSelectedCount(int count) { visualSelected_ = count; }
    // What the tracked-state record reports besides the time, selection and owner.
    SimulatedTrackedState& trackedState() { return trackedState_; }

    // One round of writes now (nothing while Lightroom is not running).
    void writeNow();
    int rounds() const { return rounds_; }

    static const char* fileName(Record record);
    std::filesystem::path path(Record record) const;
    // The text the plug-in would write for a record now.
    std::string recordText(Record record) const;

private:
    std::string timeText(const Switches& switches) const;

    SimulatedLightroom& lightroom_;
    HomeFolders home_;
    RunLoop& loop_;
    const Clock& clock_;
    TimerHandle timer_;
    std::array<Switches, kRecordCount> switches_{};
    std::string generation_;
    std::string foreignGeneration_;
    std::string owner_;
    int selected_ = 1;
    int visualSelected_ = 1;
    SimulatedTrackedState trackedState_;
    int rounds_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
