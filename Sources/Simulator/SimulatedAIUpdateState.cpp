/*
 * Creates the exchange folder and then writes the record atomically; removal goes through an error
 * code, so a failed removal does not throw.
 */
#include "Simulator/SimulatedAIUpdateState.hpp"

namespace kestrune {

void SimulatedAIUpdateState::write(const std::string& state) {
    if (switches_.silent) return;
    Files::createDirectory(home_.pluginExchange());
    Files::writeAtomically(path(), shapeRecord(switches_.malformed ? "RUNNING" : state, switches_));
}

void SimulatedAIUpdateState::remove() {
    std::error_code error;
    std::filesystem::remove(path(), error);
}

}  // namespace kestrune
