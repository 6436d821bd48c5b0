#pragma once

namespace kestrune {

// Blocks the calling thread for `seconds` on the current platform's clock. On virtual time the
// clock moves forward by that much instead, as a blocked caller would experience it.
void sleepCurrentThread(double seconds);

}  // namespace kestrune
