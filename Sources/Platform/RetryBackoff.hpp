#pragma once

#include <algorithm>
#include <cmath>

namespace kestrune {

// How long a delivery waits after `failures` failures in a row (at least one): 30 s, doubling
// with each further failure, at most an hour.
inline double retryWait(int failures) { return std::min(30 * std::pow(2.0, failures - 1), 3600.0); }

}  // namespace kestrune
