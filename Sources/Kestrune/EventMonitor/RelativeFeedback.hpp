#pragma once

#include <optional>
#include <set>
#include <string>

namespace kestrune {

// A refusal of the relative gesture, kept on show for 2.5 s after Control is released.
struct RelativeRefusalNotice {
    static constexpr double kShownFor = 2.5;

    std::optional<std::string> message;
    double until = 0;  // system uptime

    // The state words that are no refusal.
    static const std::set<std::string>& progress();
    // Records a refusal state text at `now`; true when it was one.
    bool note(const std::string& state, double now);
    bool isCurrent(double now) const { return now < until; }
};

// A change text ("Δ +0.35") split for the counter: the prefix ("Δ " and the sign or a space), the
// integer digits and the fraction with its separator.
struct RelativeCounterParts {
    std::string prefix;
    std::string integer;
    std::string fraction;

    bool operator==(const RelativeCounterParts&) const = default;

    static std::optional<RelativeCounterParts> split(const std::string& text);
};

// The change text of a value with `digits` decimals in the locale: "Δ", a space, "+" above zero or
// "−" (U+2212) below it, and the value rounded half away from zero, without grouping.
std::string relativeChangeText(double value, int digits, const std::string& localeIdentifier);

}  // namespace kestrune
