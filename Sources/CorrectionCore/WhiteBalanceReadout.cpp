/*
 * Splits a readout message into numbers and places a value within its range on a 0 to 1 scale.
 * Parsing is all or nothing, and the two position methods share one helper that answers none when
 * the range is absent or unusable.
 */
#include "CorrectionCore/WhiteBalanceReadout.hpp"

#include "CorrectionCore/ExchangeText.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrune {
namespace {

std::optional<double> position(double value, const std::optional<WhiteBalanceReadout::Range>& range, bool logarithmic) {
    if (!range || !std::isfinite(value)) return std::nullopt;
    const auto [low, high] = *range;
    if (!std::isfinite(low) || !std::isfinite(high) || !(low < high)) return std::nullopt;
    // Values outside the range land on its ends, so a marker never leaves the scale.
    const double v = std::clamp(value, low, high);
    if (logarithmic) {
        if (low <= 0) return std::nullopt;
        // On a range of 2000 to 50000, the value 10000 sits at log 5 / log 25 = 0.5; linearly it
        // would be near 0.17.
        const double span = std::log(high) - std::log(low);
        // Bounds too close for their logarithms to differ are placed on the linear scale below.
        if (span > 0) return std::clamp((std::log(v) - std::log(low)) / span, 0.0, 1.0);
    }
    // A span beyond the largest number is measured in halves (exact at that size).
    const double span = high - low;
    const double place = std::isfinite(span) ? (v - low) / span : (v / 2 - low / 2) / (high / 2 - low / 2);
    return std::clamp(place, 0.0, 1.0);
}

}  // namespace

std::optional<WhiteBalanceReadout> WhiteBalanceReadout::parse(std::string_view message) {
    std::vector<std::string_view> pieces;
    for (auto piece : Unicode::split(message, '|')) {
        if (!piece.empty()) pieces.push_back(piece);
    }
    // The sizes count the "wb" tag: two values, or two values and four bounds.
    if ((pieces.size() != 3 && pieces.size() != 7) || pieces[0] != "wb") return std::nullopt;
    std::vector<double> numbers;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        auto number = ExchangeText::decimal(pieces[i]);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    WhiteBalanceReadout readout;
    readout.temperature = numbers[0];
    readout.tint = numbers[1];
    if (numbers.size() == 6) {
        // Empty or reversed ranges reject the whole message, which keeps the strict order that
        // Range promises.
        if (!(numbers[2] < numbers[3]) || !(numbers[4] < numbers[5])) return std::nullopt;
        readout.temperatureRange = Range{numbers[2], numbers[3]};
        readout.tintRange = Range{numbers[4], numbers[5]};
    }
    return readout;
}

std::optional<double> WhiteBalanceReadout::temperaturePosition() const {
    const bool logarithmic = temperatureRange && temperatureRange->first > 0 && temperatureRange->second > 1000;
    return position(temperature, temperatureRange, logarithmic);
}

std::optional<double> WhiteBalanceReadout::tintPosition() const { return position(tint, tintRange, false); }

}  // namespace kestrune
