#pragma once

namespace kestrune {

// The process entry: checks the command line (usage error: status 2; --help: the usage on
// standard output, status 0), the home folder and that no other instance runs with it (status 1,
// said on standard error), builds the platform, creates the application delegate, runs the main
// loop, and runs the termination sequence on quit, SIGINT, SIGTERM or SIGHUP (status 0).
namespace KestruneApp {
int main(int argc, char** argv);
}

}  // namespace kestrune
