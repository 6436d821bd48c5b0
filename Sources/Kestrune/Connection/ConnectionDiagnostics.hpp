#pragma once

#include "Kestrune/Connection/ConnectionSnapshot.hpp"

#include <filesystem>

namespace kestrune {

// The connection check: gathers a fresh ConnectionSnapshot on each call; nothing is cached and
// nothing written.
struct ConnectionDiagnostics {
    // Main thread only. Never fails: whatever cannot be read counts as absent or false.
    static ConnectionSnapshot capture();

    // Whether the plug-in answers: its state record ("Kestrune.tracked-state") was written less
    // than 5 s before `now` (at most 2 s after it) and its module record is current for its
    // current generation. Any thread.
    static bool heartbeatFresh(const std::filesystem::path& exchangeFolder, double now);
};

}  // namespace kestrune
