#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

// Stand-in for the activation key of a hold correction or brush scrub, holding only what the
// keyboard model reads: the key code, the label recorded with it and the table's Latin label of
// the supported keys. The label rules of the correction engine are not here.
struct ScrubActivationKey {
    std::uint16_t keyCode = 13;
    std::optional<std::string> recordedLabel;

    // None when the key code is not one of the supported keys.
    static std::optional<ScrubActivationKey> make(std::uint16_t keyCode, std::optional<std::string> label);
    // The key a stored code and label describe, or the standard key when the code is absent,
    // outside 0...65535 or unsupported.
    static ScrubActivationKey restored(std::optional<std::int64_t> code, std::optional<std::string> label);
    // Key code 13 (W) without a recorded label.
    static ScrubActivationKey standard() { return ScrubActivationKey{}; }

    // The recorded label when present, otherwise the table's label of the key code.
    std::string label() const;

    bool operator==(const ScrubActivationKey&) const = default;
};

}  // namespace kestrune
