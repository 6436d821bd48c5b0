/*
 * Builds the text of a valid twelve-line status record, lets a test replace single lines, and
 * hands the joined text to the real parser.
 */
#pragma once

#include "CorrectionCore/ScrubStatus.hpp"

#include <optional>
#include <string>
#include <vector>

namespace kestrune::testing {

inline constexpr const char* kGeneration = "6F1C2B8A-3D4E-4F50-9A61-7B8C9D0E1F20";
inline constexpr const char* kSession = "11111111-2222-4333-8444-555555555555";
// Equal to the record's own second line, so an unedited record is read at age zero.
inline constexpr double kNow = 1'800'000'000.0;

// The lines of a status record; edit a field, then take `text()`.
struct RecordLines {
    std::vector<std::string> lines{"v4",      "1800000000.000000", kGeneration, "ready", "-", "4711", "0.25",
                                   "",        "0",                 "99",        "eligible", "global"};
    // Lines count from 1; 0 or 13 makes at() throw instead of growing the record.
    RecordLines& set(std::size_t line, std::string value) {
        lines.at(line - 1) = std::move(value);
        return *this;
    }
    RecordLines& at(double timestamp) { return set(2, std::to_string(timestamp)); }
    std::string text() const {
        std::string out;
        for (const auto& line : lines) out += line + "\n";
        return out;
    }
    ScrubStatus status(double now = kNow) const { return *ScrubStatus::parse(text(), now); }
};

}  // namespace kestrune::testing
