/*
 * Sums in one process-wide atomic counter the processor time that threads spend inside a Scope.
 */
#include "Simulator/SimulatedProcessorTime.hpp"

#include <atomic>
#include <ctime>

namespace kestrune {
namespace {

std::atomic<long long> spent{0};

long long threadNanoseconds() {
    timespec now{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

}  // namespace

SimulatedProcessorTime::Scope::Scope() : start_(threadNanoseconds()) {}

SimulatedProcessorTime::Scope::~Scope() {
    const long long elapsed = threadNanoseconds() - start_;
    // A start of zero means the clock could not be read, so nothing is added. A scope must end on
    // the thread that began it.
    if (start_ > 0 && elapsed > 0) spent.fetch_add(elapsed, std::memory_order_relaxed);
}

double SimulatedProcessorTime::seconds() { return static_cast<double>(spent.load(std::memory_order_relaxed)) / 1e9; }

}  // namespace kestrune
