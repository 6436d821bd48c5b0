/*
 * Remembers mouse buttons whose press was claimed, so that consume can swallow the drags and the
 * release that follow. Types and numbers are first reduced to one button number, which both
 * methods share as the set's key.
 */
#include "CorrectionCore/ScrubClickDrain.hpp"

namespace kestrune {

std::optional<std::int64_t> ScrubClickDrain::button(std::uint32_t type, std::int64_t number) {
    switch (type) {
        case 1:
        case 2:
        case 6:
            return 0;
        case 3:
        case 4:
        case 7:
            return 1;
        case 25:
        case 26:
        case 27:
            if (number >= 2 && number <= 31) return number;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

void ScrubClickDrain::claim(std::uint32_t type, std::int64_t number) {
    if (auto found = button(type, number)) owned_.insert(*found);
}

bool ScrubClickDrain::consume(std::uint32_t type, std::int64_t number) {
    auto found = button(type, number);
    if (!found) return false;
    switch (type) {
        case 1:
        case 3:
        case 25:
            // A new press starts a new click, so an old claim must not swallow its release.
            owned_.erase(*found);
            return false;
        case 2:
        case 4:
        case 26:
            // Swallows the release and ends the claim in one step.
            return owned_.erase(*found) > 0;
        default:
            return owned_.count(*found) > 0;
    }
}

}  // namespace kestrune
