#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace kestrune {

// The ways a simulated plug-in record can misbehave, as a reader must survive them.
struct SimulatedRecordSwitches {
    bool silent = false;             // the file is no longer written (an old one stays)
    double staleBy = 0;              // the written time lies this many seconds back (negative: ahead)
    bool malformed = false;          // the file holds something that is not a record
    bool trailingLineBreak = false;  // a line break follows the last line
    bool foreignGeneration = false;  // the generation line names another run
    bool carriageReturns = false;    // every line break is written as a carriage return and a line feed
    bool oversized = false;          // the record is padded beyond every reader's size limit
};

// Larger than the largest record any reader accepts (64 KiB).
inline constexpr std::size_t kSimulatedOversizedRecord = 64 * 1024 + 1;

// The time a record gives at `now`, as the switches shape it (`staleBy`): seconds with three
// decimals, cut rather than rounded, so that a fresh record is never ahead of the clock.
std::string recordTime(double now, const SimulatedRecordSwitches& switches);

// The text as the switches shape it: a line break after the last line, carriage returns, padding.
std::string shapeRecord(std::string text, const SimulatedRecordSwitches& switches);

// Writes a file of the exchange folder that the simulated plug-in rewrites all the time, whole for
// its readers, through a scratch twin kept in a hidden folder beside the exchange folder (so that
// no reader of the exchange folder ever sees it); an ordinary atomic write where that fails.
bool writeRecordFile(const std::filesystem::path& exchangeFolder, const std::filesystem::path& file,
                     const std::string& text);

}  // namespace kestrune
