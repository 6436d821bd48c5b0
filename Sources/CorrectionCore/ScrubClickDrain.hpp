#pragma once

#include <cstdint>
#include <optional>
#include <set>

namespace kestrune {

// The rest of a mouse click that ended a hold: its drags and button-up are swallowed. Stand-in
// until the hold rules are built.
struct ScrubClickDrain {
    std::set<std::int64_t> owned;

    void claim(std::uint32_t type, std::int64_t number) {
        if (auto which = button(type, number)) owned.insert(*which);
    }
    // True when the event belongs to a claimed click; a new button-down is never swallowed.
    bool consume(std::uint32_t type, std::int64_t number) {
        auto which = button(type, number);
        if (!which) return false;
        switch (type) {
        case 1:
        case 3:
        case 25: owned.erase(*which); return false;
        case 2:
        case 4:
        case 26: return owned.erase(*which) > 0;
        default: return owned.count(*which) > 0;
        }
    }

private:
    static std::optional<std::int64_t> button(std::uint32_t type, std::int64_t number) {
        switch (type) {
        case 1:
        case 2:
        case 6: return 0;
        case 3:
        case 4:
        case 7: return 1;
        case 25:
        case 26:
        case 27:
            if (number >= 2 && number <= 31) return number;
            return std::nullopt;
        default: return std::nullopt;
        }
    }
};

}  // namespace kestrune
