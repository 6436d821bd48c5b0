// Enables the crash reporter over a folder and then crashes the way it is asked:
//   CrashProbe <folder> segv|bus|fpe|ill|abort|trap|exception|none
// "none" exits normally after enabling. The reporter notes the versions 2.3.4 (build 77).
#include "Platform/CrashReporter.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

volatile std::uintptr_t badAddress = 8;
volatile int zero = 0;
volatile int numerator = 7;

[[gnu::noinline]] void crashBySegmentationFault() { *reinterpret_cast<volatile int*>(badAddress) = 1; }

[[gnu::noinline]] void crashByBusError(const std::string& folder) {
    // Touching a mapped page past the end of its file raises SIGBUS.
    std::string path = folder + "/bus-probe";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::ftruncate(fd, 8192) != 0) std::exit(3);
    auto* page = static_cast<volatile char*>(::mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    if (page == MAP_FAILED || ::ftruncate(fd, 0) != 0) std::exit(3);
    ::unlink(path.c_str());
    page[4096] = 1;
}

// A sanitizer build would end the process at its own check before the division: the processor is
// to raise the signal.
[[gnu::noinline]] __attribute__((no_sanitize("integer-divide-by-zero"))) void crashByDivision() {
    // Both operands are read at run time, so the division itself runs (1 / x needs none).
    volatile int result = numerator / zero;
    (void)result;
}

[[gnu::noinline]] void crashByIllegalInstruction() { __builtin_trap(); }

[[gnu::noinline]] void crashByBreakpoint() { asm volatile("int3"); }

[[gnu::noinline]] void crashByAbort() { std::abort(); }

[[gnu::noinline]] void crashByException() { throw std::runtime_error("crash probe"); }

[[gnu::noinline]] void crash(const std::string& mode, const std::string& folder) {
    if (mode == "segv") crashBySegmentationFault();
    if (mode == "bus") crashByBusError(folder);
    if (mode == "fpe") crashByDivision();
    if (mode == "ill") crashByIllegalInstruction();
    if (mode == "trap") crashByBreakpoint();
    if (mode == "abort") crashByAbort();
    if (mode == "exception") crashByException();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: CrashProbe <folder> <mode>\n");
        return 2;
    }
    kestrune::CrashReporterConfiguration configuration;
    configuration.folder = argv[1];
    configuration.marketingVersion = "2.3.4";
    configuration.buildVersion = "77";
    kestrune::SignalCrashReporting reporting;
    auto reporter = reporting.make(configuration);
    if (!reporter) return 4;
    reporter->enable();
    crash(argv[2], argv[1]);
    return 0;
}
