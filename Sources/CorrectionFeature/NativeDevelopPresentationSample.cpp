/*
 * Gives each state a fixed lower-case word; a value outside the enumeration leaves the switch too
 * and reads as "unknown".
 */
#include "CorrectionFeature/NativeDevelopPresentationSample.hpp"

namespace kestrune {

const char* NativeDevelopPresentationSample::toString(State state) {
    switch (state) {
        case State::enabled:
            return "enabled";
        case State::disabled:
            return "disabled";
        case State::unsupported:
            return "unsupported";
        case State::unknown:
            break;
    }
    return "unknown";
}

}  // namespace kestrune
