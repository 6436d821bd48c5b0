// The plug-in's correction module as a process of its own: the simulated session's stand-in for
// the module that runs inside Lightroom. It serves the mode folders under an exchange folder on
// real time, answering a request as soon as its file lands, and otherwise writing its status
// every cadence. Its photo is its own: one photo "4711" of catalog "99" in Develop.
//
//   kestrune-correction-module --folder EXCHANGE [--mode exposure|whiteBalance|crop|all]
//                              [--cadence SECONDS]
//
// Ends on SIGTERM or SIGINT, and when its parent process ends.
#include "Platform/Clock.hpp"
#include "Simulator/SimulatedCorrectionModules.hpp"

#include <csignal>
#include <cstdio>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t stopping = 0;

void stop(int) { stopping = 1; }

struct Photo {
    double exposure = 0;
    double temperature = 5500;
    double tint = 0;
    double angle = 0;
};

}  // namespace

int main(int argc, char** argv) {
    using kestrune::SimulatedCorrectionModule;
    std::filesystem::path exchange;
    std::string modes = "all";
    double cadence = 0.05;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--folder") exchange = argv[i + 1];
        if (option == "--mode") modes = argv[i + 1];
        if (option == "--cadence") cadence = std::stod(argv[i + 1]);
    }
    if (exchange.empty() || cadence <= 0) {
        std::fprintf(stderr, "usage: %s --folder EXCHANGE [--mode exposure|whiteBalance|crop|all] [--cadence SECONDS]\n", argv[0]);
        return 2;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);

    kestrune::SystemClock clock;
    Photo photo;
    SimulatedCorrectionModule::Host host;
    host.running = [] { return true; };
    host.module = [] { return std::string("develop"); };
    host.photo = [&photo] {
        return std::optional<SimulatedCorrectionModule::Photo>(
            SimulatedCorrectionModule::Photo{"4711", &photo.exposure, &photo.temperature, &photo.tint, &photo.angle});
    };
    host.catalog = [] { return std::string("99"); };
    host.maskSelected = [] { return false; };

    std::vector<std::unique_ptr<SimulatedCorrectionModule>> served;
    for (auto mode : {SimulatedCorrectionModule::Mode::exposure, SimulatedCorrectionModule::Mode::whiteBalance,
                      SimulatedCorrectionModule::Mode::crop}) {
        const char* name = mode == SimulatedCorrectionModule::Mode::exposure       ? "exposure"
                           : mode == SimulatedCorrectionModule::Mode::whiteBalance ? "whiteBalance"
                                                                                   : "crop";
        if (modes != "all" && modes != name) continue;
        served.push_back(std::make_unique<SimulatedCorrectionModule>(
            mode, exchange / SimulatedCorrectionModule::folderName(mode), clock, host));
    }
    if (served.empty()) return 2;
    kestrune::SimulatedCorrectionModules modules(std::move(served));
    // Running without a run loop: this loop ticks them.
    modules.tick();

    const int watcher = modules.changeDescriptor();
    double nextRound = clock.uptime() + cadence;
    while (!stopping) {
        const int wait = static_cast<int>(std::max(0.0, (nextRound - clock.uptime()) * 1000));
        pollfd descriptor{watcher, POLLIN, 0};
        const int ready = watcher < 0 ? ::poll(nullptr, 0, wait) : ::poll(&descriptor, 1, wait);
        // Answer at once the folders whose engine files changed.
        if (ready > 0) modules.answerChanges();
        if (clock.uptime() >= nextRound) {
            modules.tick();
            nextRound = clock.uptime() + cadence;
        }
    }
    return 0;
}
