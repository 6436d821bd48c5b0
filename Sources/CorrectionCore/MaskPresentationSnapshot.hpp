#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// One of Lightroom's four Tool Overlay modes, or none when the mode is unknown; also the stored
// form of the mask-overlay recovery record: {"pins":"never"}, or {} for an unknown mode.
struct MaskPresentationSnapshot {
    enum class Pins { autoShow, always, selected, never };

    std::optional<Pins> pins;

    static const std::vector<Pins>& allCases();
    static std::string rawValue(Pins pins);
    // Exactly "auto", "always", "selected", "never".
    static std::optional<Pins> fromRawValue(std::string_view text);

    bool isEmpty() const { return !pins; }

    std::string json() const;
    // None when the data is no snapshot (not JSON, not an object, or a "pins" that is neither
    // null nor one of the four words).
    static std::optional<MaskPresentationSnapshot> fromJson(std::string_view data);

    bool operator==(const MaskPresentationSnapshot&) const = default;
};

}  // namespace kestrune
