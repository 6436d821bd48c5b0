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
#include "Simulator/SimulatedCorrectionModule.hpp"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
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

bool requestFile(const char* name) {
    for (const char* watched : {"request", "request-tint", "client", "intent", "close", "axis"}) {
        if (std::strcmp(name, watched) == 0) return true;
    }
    return false;
}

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
        auto folder = exchange / SimulatedCorrectionModule::folderName(mode);
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        served.push_back(std::make_unique<SimulatedCorrectionModule>(mode, folder, clock, host));
    }
    if (served.empty()) return 2;

    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::vector<int> watches;
    for (const auto& module : served) {
        watches.push_back(watcher < 0 ? -1 : ::inotify_add_watch(watcher, module->folder().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO));
        module->tick();
    }
    double nextRound = clock.uptime() + cadence;
    while (!stopping) {
        const int wait = static_cast<int>(std::max(0.0, (nextRound - clock.uptime()) * 1000));
        pollfd descriptor{watcher, POLLIN, 0};
        const int ready = watcher < 0 ? ::poll(nullptr, 0, wait) : ::poll(&descriptor, 1, wait);
        if (ready > 0) {
            // Answer at once the folders whose engine files changed.
            alignas(inotify_event) char buffer[4096];
            for (ssize_t length; (length = ::read(watcher, buffer, sizeof buffer)) > 0;) {
                for (char* at = buffer; at < buffer + length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(at);
                    if (event->len > 0 && requestFile(event->name)) {
                        for (std::size_t i = 0; i < watches.size(); ++i) {
                            if (watches[i] == event->wd) served[i]->tick();
                        }
                    }
                    at += sizeof(inotify_event) + event->len;
                }
            }
        }
        if (clock.uptime() >= nextRound) {
            for (const auto& module : served) module->tick();
            nextRound = clock.uptime() + cadence;
        }
    }
    if (watcher >= 0) ::close(watcher);
    return 0;
}
