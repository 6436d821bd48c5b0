#pragma once

#include <cstdint>
#include <optional>
#include <set>

namespace kestrune {

// The rest of a click that ended a hold: its drags and its button-up are swallowed; a new
// button-down is never swallowed (it forgets its button). Buttons: 0 left (types 1, 2, 6),
// 1 right (3, 4, 7), 2 to 31 the other buttons (25, 26, 27, by the event's button number).
class ScrubClickDrain {
public:
    void claim(std::uint32_t type, std::int64_t number);
    // True when the event must be swallowed.
    bool consume(std::uint32_t type, std::int64_t number);
    const std::set<std::int64_t>& owned() const { return owned_; }

    // The button of a button event, or none.
    static std::optional<std::int64_t> button(std::uint32_t type, std::int64_t number);

private:
    std::set<std::int64_t> owned_;
};

}  // namespace kestrune
