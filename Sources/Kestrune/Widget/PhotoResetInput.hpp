#pragma once

#include "Platform/SessionEvent.hpp"

#include <cstdint>

namespace kestrune {

// The photo-reset input observer of the tracked-edits service, as the event monitor feeds it.
// Stand-in until the photo-reset input is built: counts the events it was shown.
class PhotoResetInput {
public:
    void observe(std::uint32_t, const SessionEvent&) { ++observed; }
    int observed = 0;
};

}  // namespace kestrune
