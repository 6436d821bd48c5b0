#pragma once

#include <string>

namespace kestrune {

// The short plain-text summary of the application's state that a user copies for support and that
// every problem report carries: one item a line, joined by "\n", no line feed at the end.
struct SupportInfo {
    // Built now, from the main bundle, the operating system, a new connection snapshot, the
    // updater, the update framework's stored values and the keyboard-context statistics.
    // Main thread.
    static std::string current();

    // The architecture word of this build: "Intel" for x86-64.
    static const char* architecture();
};

}  // namespace kestrune
