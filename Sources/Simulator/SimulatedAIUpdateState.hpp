#pragma once

#include "Platform/Files.hpp"
#include "Simulator/SimulatedRecordSwitches.hpp"

#include <filesystem>
#include <string>

namespace kestrune {

// The simulated plug-in's state of a requested AI-settings update, the file
// "Kestrune.ai-update-state" in the plug-in exchange folder: exactly one of "running", "done" or
// "failed", without a line end. The switches apply as to every record (`silent` writes nothing,
// `malformed` writes a word that is not a state).
class SimulatedAIUpdateState {
public:
    static constexpr const char* kFileName = "Kestrune.ai-update-state";

    explicit SimulatedAIUpdateState(HomeFolders home) : home_(std::move(home)) {}

    void write(const std::string& state);
    // The file is gone (as before a new update request).
    void remove();
    SimulatedRecordSwitches& switches() { return switches_; }
    std::filesystem::path path() const { return home_.pluginExchange() / kFileName; }

private:
    HomeFolders home_;
    SimulatedRecordSwitches switches_;
};

}  // namespace kestrune
