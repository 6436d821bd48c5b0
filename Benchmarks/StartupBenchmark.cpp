// Budget: the whole application process started on the simulated session with `--background
// --no-lightroom-window` on a fresh home, from spawning the executable to its "launch completed"
// log line, ≤ 6× the bare Qt tray program (kestrune-bare-tray, from spawning it to its "ready"),
// on two cores: run it as `taskset -c 0,1 build/Benchmarks/StartupBenchmark`. The two start by
// turns, so that both meet the same machine; each application is then ended with SIGTERM and must
// exit with status 0. Each round of 8 reports the medians (app_ms, bare_tray_ms) and their ratio.
#include "BenchmarkPaths.hpp"
#include "BenchmarkSupport.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Milliseconds from spawning `arguments` until `marker` appears on the stream `fd` names; the
// process then gets SIGTERM. None when it did not say it, or did not end with status 0 (or, with
// `endedBySignal`, by that signal).
std::optional<double> startToMarker(std::vector<std::string> arguments, int fd, const std::string& marker,
                                    bool endedBySignal) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], fd);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (auto& word : arguments) argv.push_back(word.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }
    std::string output;
    char buffer[4096];
    bool seen = false;
    while (!seen) {
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        output.append(buffer, static_cast<std::size_t>(got));
        seen = output.find(marker) != std::string::npos;
    }
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ::kill(pid, SIGTERM);
    while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const bool ended = WIFEXITED(status) ? WEXITSTATUS(status) == 0
                                         : endedBySignal && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
    if (!seen || !ended) return std::nullopt;
    return elapsed;
}

void BM_ProcessStartToLaunchCompleted(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const auto homes = std::filesystem::temp_directory_path() / ("kestrune-bench-" + std::to_string(::getpid()));
    std::vector<double> application;
    std::vector<double> bare;
    for (auto _ : state) {
        const auto home = homes / std::to_string(application.size());
        std::filesystem::create_directories(home);
        const auto launched = startToMarker({kestrune::bench::applicationExecutable(), "--background",
                                             "--no-lightroom-window", "--home", home.string()},
                                            STDERR_FILENO, "launch completed", false);
        // The bare program has no handler of its own: the signal ends it.
        const auto ready = startToMarker({kestrune::bench::bareTrayProgram()}, STDOUT_FILENO, "ready", true);
        if (!launched || !ready) {
            state.SkipWithError(!launched ? "the application did not launch and exit cleanly"
                                          : "the bare tray program did not start");
            break;
        }
        application.push_back(*launched);
        bare.push_back(*ready);
        state.SetIterationTime(*launched / 1000);
    }
    std::filesystem::remove_all(homes);
    const double app = kestrune::bench::percentile(application, 50);
    const double tray = kestrune::bench::percentile(bare, 50);
    state.counters["app_ms"] = app;
    state.counters["bare_tray_ms"] = tray;
    state.counters["ratio"] = tray > 0 ? app / tray : 0;
}
BENCHMARK(BM_ProcessStartToLaunchCompleted)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8)
    ->Repetitions(4);

}  // namespace

BENCHMARK_MAIN();
