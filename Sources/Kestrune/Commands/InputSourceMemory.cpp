/*
 * Keeps one pending input source and answers with its id once it has settled; sourceChanged starts
 * the wait and a later matured call collects the answer.
 */
#include "Kestrune/Commands/InputSourceMemory.hpp"

#include <cmath>

namespace kestrune {

void InputSourceMemory::sourceChanged(const std::string& id, double now) {
    if (!std::isfinite(now) || id.empty()) return;
    // A change at 10.0 matures at 10.8; another at 10.5 replaces it and matures at 11.3.
    candidate = Candidate{id, now + kSettleTime};
}

std::optional<std::string> InputSourceMemory::matured(const std::optional<std::string>& currentID, double now) {
    if (!candidate || !std::isfinite(now) || now < candidate->after) return std::nullopt;
    Candidate settled = std::move(*candidate);
    candidate.reset();
    if (currentID && *currentID == settled.id) return settled.id;
    return std::nullopt;
}

}  // namespace kestrune
