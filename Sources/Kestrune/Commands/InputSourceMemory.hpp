#pragma once

#include <optional>
#include <string>

namespace kestrune {

// When a newly selected keyboard input source counts as chosen: it must stay selected for 0.8 s.
struct InputSourceMemory {
    struct Candidate {
        std::string id;
        double after = 0;  // system uptime from which the candidate counts as chosen
        bool operator==(const Candidate&) const = default;
    };

    static constexpr double kSettleTime = 0.8;

    std::optional<Candidate> candidate;

    // Notes a newly selected source; an empty id or a time that is not finite changes nothing.
    void sourceChanged(const std::string& id, double now);
    // The candidate's id once it has held long enough, when it is still the selected source. Before
    // `after` (or without a candidate, or with a time that is not finite) nothing, and the candidate
    // stays; from then on the candidate is used up whatever the answer.
    std::optional<std::string> matured(const std::optional<std::string>& currentID, double now);
};

}  // namespace kestrune
