#pragma once

#include <string>

namespace kestrune {

// Whether Lightroom's Develop module presents an editable photo, as the enabled state of its
// panel's Reset button tells, for the photo and plug-in run (owner and generation) the sample was
// asked for. The correction companions and the application's tracked edits both read it.
struct NativeDevelopPresentationSample {
    enum class State { enabled, disabled, unknown, unsupported };

    State state = State::unknown;
    std::string owner;
    std::string generation;
    double observedAt = 0;  // system uptime at which the sample's work began

    static const char* toString(State state);
    bool operator==(const NativeDevelopPresentationSample&) const = default;
};

}  // namespace kestrune
