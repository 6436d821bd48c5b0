#include "Simulator/SimulatedRecordSwitches.hpp"

namespace kestrune {

std::string shapeRecord(std::string text, const SimulatedRecordSwitches& switches) {
    if (switches.trailingLineBreak) text += "\n";
    if (switches.carriageReturns) {
        std::string withReturns;
        for (char c : text) {
            if (c == '\n') withReturns += '\r';
            withReturns += c;
        }
        text = std::move(withReturns);
    }
    if (switches.oversized && text.size() < kSimulatedOversizedRecord) text.append(kSimulatedOversizedRecord - text.size(), ' ');
    return text;
}

}  // namespace kestrune
