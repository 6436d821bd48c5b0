/*
 * Applies the switches to a record's time and text, and writes finished text to its file. The
 * silent, malformed and foreignGeneration switches change nothing here.
 */
#include "Simulator/SimulatedRecordSwitches.hpp"

#include "Platform/Files.hpp"

#include <charconv>
#include <cmath>

namespace kestrune {

std::string recordTime(double now, const SimulatedRecordSwitches& switches) {
    // With now at 12.3456 and staleBy at 2 this yields 10.345.
    double time = std::floor((now - switches.staleBy) * 1000.0) / 1000.0;
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, time, std::chars_format::fixed, 3);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string shapeRecord(std::string text, const SimulatedRecordSwitches& switches) {
    if (switches.trailingLineBreak) text += "\n";
    // Runs after the final line break is added, so that break gets its carriage return too, and
    // before the padding, which counts the finished size.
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

bool writeRecordFile(const std::filesystem::path& exchangeFolder, const std::filesystem::path& file,
                     const std::string& text) {
    return Files::replaceFrequentlyWritten(exchangeFolder, file, text, "scratch");
}

}  // namespace kestrune
