/*
 * Reads the standard clocks as fractional seconds; the steady clock's zero point is unspecified,
 * so only its differences mean anything.
 */
#include "Platform/Clock.hpp"

#include <chrono>

namespace kestrune {

double SystemClock::uptime() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace kestrune
