// Budget: the write-to-read round trip with the correction module in a process of its own that
// answers at once ≤ 2 ms: the engine writes a "begin" request and reads the mode folder until the
// module's status names the new session as active; then it ends the session the same way (not
// measured). Percentiles of single round trips are reported as p50_us and p99_us.
#include "BenchmarkPaths.hpp"
#include "CorrectionCore/ScrubGesture.hpp"
#include "CorrectionCore/ScrubStatus.hpp"
#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"

#include "BenchmarkSupport.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Measures how long a request written to a file takes to be answered by a separate process through
// its status. roundTrip starts the module on a temporary folder and waits until it is idle. Each
// iteration then begins a gesture from the latest status, writes its packet and polls until the
// status carries that gesture's session. A second packet ends the session, because the next
// iteration can begin only from an idle status.
extern char** environ;

namespace kestrune {
namespace {

// Polls without sleeping, so no sleep interval is added to the measured latency. An unreadable
// status and an unwanted one are both simply retried until the uptime deadline, after which the
// result is empty.
std::optional<ScrubStatus> waitFor(const std::filesystem::path& folder, const Clock& clock,
                                   const std::function<bool(const ScrubStatus&)>& wanted, double timeout) {
    const double until = clock.uptime() + timeout;
    while (clock.uptime() < until) {
        auto status = ScrubStatus::read(folder, clock.now());
        if (status && wanted(*status)) return status;
    }
    return std::nullopt;
}

void roundTrip(benchmark::State& state) {
    SystemClock clock;
    auto exchange = std::filesystem::temp_directory_path() / ("kestrune-roundtrip-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(exchange);
    const std::string program = kestrune::bench::correctionModuleProgram();
    const std::string folderArgument = exchange.string();
    // The argument pointers borrow from `program` and `folderArgument`, so both strings must stay
    // alive and unchanged until the spawn.
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--folder"),
                               const_cast<char*>(folderArgument.c_str()), const_cast<char*>("--mode"),
                               const_cast<char*>("exposure"), nullptr};
    pid_t child = -1;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        state.SkipWithError("the correction module could not be started");
        return;
    }
    const auto folder = exchange / "KestruneQuorvale";
    std::vector<double> samples;
    std::size_t misses = 0;
    // A status that still names a session does not count as idle, even in the ready phase.
    auto ready = [](const ScrubStatus& s) { return s.phase == "ready" && s.session == "-"; };
    if (!waitFor(folder, clock, ready, 5.0)) {
        state.SkipWithError("the correction module does not answer");
    } else {
        for (auto _ : state) {
            state.PauseTiming();
            auto record = waitFor(folder, clock, ready, 1.0);
            ScrubGesture gesture;
            const bool began = record && gesture.begin(*record, clock.now());
            state.ResumeTiming();
            if (!began) {
                // A miss adds no sample, so the percentiles cover answered trips only: 300
                // iterations with 2 misses leave 298 samples.
                ++misses;
                continue;
            }
            auto started = std::chrono::steady_clock::now();
            // The clock is already running here, so a sample includes this write as well as the
            // module's reaction and the polling reads.
            Files::writeAtomically(folder / "request", *gesture.packet(clock.now(), false, false), 0644, Files::WriteDurability::unsynced);
            const std::string session = gesture.session();
            // Matching the new session's own identifier keeps a status left from an earlier
            // session from ending the wait.
            auto answer = waitFor(folder, clock, [&](const ScrubStatus& s) { return s.session == session; }, 1.0);
            auto ended = std::chrono::steady_clock::now();
            state.PauseTiming();
            if (answer) {
                samples.push_back(std::chrono::duration<double, std::micro>(ended - started).count());
                gesture.observe(answer, clock.now());
                Files::writeAtomically(folder / "request", *gesture.packet(clock.now(), true, false), 0644,
                                       Files::WriteDurability::unsynced);
            } else {
                ++misses;
            }
            state.ResumeTiming();
        }
    }
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    // The child has been waited for by now, so it can no longer write into the folder being
    // removed.
    std::filesystem::remove_all(exchange);
    bench::reportPercentiles(state, samples);
    state.counters["misses"] = static_cast<double>(misses);
}
BENCHMARK(roundTrip)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
