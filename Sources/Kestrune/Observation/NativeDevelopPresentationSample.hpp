#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// Whether Lightroom's Develop module presents an editable photo, as its panel's Reset button
// tells, for the plug-in run (owner and generation) the sample was asked for.
struct NativeDevelopPresentationSample {
    enum class State { enabled, disabled, unknown, unsupported };

    State state = State::unknown;
    std::string owner;
    std::string generation;
    double observedAt = 0;  // system uptime at which the sample's work began

    bool operator==(const NativeDevelopPresentationSample&) const = default;
};

std::string_view toString(NativeDevelopPresentationSample::State state);

}  // namespace kestrune
