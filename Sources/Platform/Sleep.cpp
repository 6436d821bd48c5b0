/*
 * Pauses the caller for a span of seconds, or moves the clock ahead at once when the platform's
 * clock is virtual.
 */
#include "Platform/Sleep.hpp"

#include "Platform/Platform.hpp"
#include "Platform/VirtualTime.hpp"

#include <chrono>
#include <thread>

namespace kestrune {

void sleepCurrentThread(double seconds) {
    // The negated test also turns NaN away, along with zero and negative spans.
    if (!(seconds > 0)) return;
    if (auto* clock = dynamic_cast<VirtualClock*>(&Platform::current().clock)) {
        clock->advanceBy(seconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace kestrune
