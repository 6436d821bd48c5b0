/*
 * Gives each state the lowercase word spelled like its enumerator.
 */
#include "Kestrune/Observation/NativeDevelopPresentationSample.hpp"

namespace kestrune {

std::string_view toString(NativeDevelopPresentationSample::State state) {
    switch (state) {
    case NativeDevelopPresentationSample::State::enabled: return "enabled";
    case NativeDevelopPresentationSample::State::disabled: return "disabled";
    case NativeDevelopPresentationSample::State::unknown: return "unknown";
    case NativeDevelopPresentationSample::State::unsupported: return "unsupported";
    }
    // Reached only by a value that is none of the four enumerators, such as one made by a cast.
    return "unknown";
}

}  // namespace kestrune
