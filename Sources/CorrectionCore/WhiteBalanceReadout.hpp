#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace kestrune {

// The white-balance values that the plug-in writes as the message of its status records:
// "wb|temperature|tint" or "wb|temperature|tint|tempLow|tempHigh|tintLow|tintHigh" (empty fields
// are dropped), and their places on a 0…1 scale (logarithmic for a temperature range above 0 that
// reaches beyond 1000).
struct WhiteBalanceReadout {
    using Range = std::pair<double, double>;  // lower bound strictly below upper bound

    double temperature = 0;
    double tint = 0;
    std::optional<Range> temperatureRange;
    std::optional<Range> tintRange;

    // None unless the message is a readout.
    static std::optional<WhiteBalanceReadout> parse(std::string_view message);

    std::optional<double> temperaturePosition() const;
    std::optional<double> tintPosition() const;

    bool operator==(const WhiteBalanceReadout&) const = default;
};

}  // namespace kestrune
