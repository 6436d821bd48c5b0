#pragma once

#include "Kestrune/Connection/ConnectionSnapshot.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace kestrune {

// What the heartbeat check reads from the plug-in exchange folder, each file checked as far as
// it can be without the time; `freshAt` finishes the check for a time.
struct HeartbeatRecords {
    std::optional<double> heartbeat;        // the state record's time, when the record passes
    std::optional<std::string> generation;  // the plug-in's current generation
    std::optional<std::string> moduleText;  // the module record as read
    std::optional<double> moduleWrittenAt;  // its time, when it passes for the generation

    static HeartbeatRecords read(const std::filesystem::path& exchangeFolder);
    void readState(const std::filesystem::path& exchangeFolder);
    // Each judges the module record again, against the generation it now has.
    void readGeneration(const std::filesystem::path& exchangeFolder);
    void readModule(const std::filesystem::path& exchangeFolder);

    bool freshAt(double now) const;
    // Whether a state record's time lies within the 5 s before `now` (at most 2 s after it).
    static bool heartbeatCurrent(double heartbeat, double now);
};

// The connection check: gathers a fresh ConnectionSnapshot on each call and writes nothing. A
// manifest or Info.plist whose file status did not change since the last call is not read again
// (FileStamp); everything else is asked anew.
struct ConnectionDiagnostics {
    // Main thread only. Never fails: whatever cannot be read counts as absent or false.
    static ConnectionSnapshot capture();

    // Whether the plug-in answers: its state record ("Kestrune.tracked-state") was written less
    // than 5 s before `now` (at most 2 s after it) and its module record is current for its
    // current generation. Any thread.
    static bool heartbeatFresh(const std::filesystem::path& exchangeFolder, double now);
};

}  // namespace kestrune
