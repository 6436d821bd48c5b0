#pragma once

namespace kestrune {

// The process entry: builds the platform, creates the application delegate, runs the main
// loop, and runs the termination sequence on quit, SIGINT or SIGTERM.
namespace KestruneApp {
int main(int argc, char** argv);
}

}  // namespace kestrune
