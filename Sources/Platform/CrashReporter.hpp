#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// How a crash reporter is set up. Only POSIX signal handlers exist here (no exception ports) and
// reports carry addresses only (no symbolication).
struct CrashReporterConfiguration {
    enum class SignalHandling { bsd, machExceptions };
    SignalHandling signalHandling = SignalHandling::bsd;
    bool symbolication = false;
    bool uncaughtExceptionHandler = true;
    std::filesystem::path folder;               // where the pending report is kept
    std::size_t maximumReportSize = 256 * 1024;  // a crash never writes more
    std::string marketingVersion;               // noted in every report of this run
    std::string buildVersion;
};

// A crash reporter: at most one pending report of a crashed run in its folder, handed back on the
// next launch. The report's format and parser are CrashReport's.
class CrashReporter {
public:
    explicit CrashReporter(CrashReporterConfiguration configuration) : configuration_(std::move(configuration)) {}
    virtual ~CrashReporter() = default;
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // Installs the handlers for this process. Throws std::system_error when that is not possible.
    virtual void enable() = 0;

    const CrashReporterConfiguration& configuration() const { return configuration_; }
    // The pending report's file.
    std::filesystem::path pendingReportPath() const { return configuration_.folder / kPendingReportName; }
    // Whether a report of an earlier run waits (a file of that name is there, of whatever kind).
    bool hasPendingReport() const;
    // The pending report's bytes: none when it cannot be read, is not a regular file or holds more
    // than `maximumReportSize` bytes (reading stops one byte after the limit).
    std::optional<std::string> loadPendingReport() const;
    // Removes the pending report; answers whether none is left.
    bool purgePendingReport();

    static constexpr const char* kPendingReportName = "pending.kestrunecrash";
    static constexpr const char* kWritingReportName = ".writing.kestrunecrash";

private:
    CrashReporterConfiguration configuration_;
};

// Makes crash reporters. Null when the configuration asks for what this platform cannot do
// (exception ports, symbolication, an empty folder or a report limit under 16 KiB).
class CrashReporting {
public:
    virtual ~CrashReporting() = default;
    virtual std::unique_ptr<CrashReporter> make(CrashReporterConfiguration configuration) = 0;
    // Whether a configuration can be served here.
    static bool supports(const CrashReporterConfiguration& configuration);
};

// The real crash reporter: signal handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and SIGTRAP
// on an alternate stack, and a terminate handler for uncaught C++ exceptions. At a crash it unwinds
// the crashed thread with libunwind, lists the loaded images from /proc/self/maps with their GNU
// build-ids read from their notes in memory, writes one report (CrashReport's format) with
// open/write/close/rename only, then hands the signal to the handler that was there before (or to
// the default action). One reporter per process can be enabled; a second enable throws.
class SignalCrashReporting final : public CrashReporting {
public:
    std::unique_ptr<CrashReporter> make(CrashReporterConfiguration configuration) override;
};

}  // namespace kestrune
