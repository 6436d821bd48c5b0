#include "Platform/CrashReporter.hpp"

#include "Platform/Files.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {

bool CrashReporter::hasPendingReport() const {
    struct stat info {};
    return ::lstat(pendingReportPath().c_str(), &info) == 0;
}

std::optional<std::string> CrashReporter::loadPendingReport() const {
    return Files::readRegularFile(pendingReportPath(), configuration_.maximumReportSize);
}

bool CrashReporter::purgePendingReport() {
    std::error_code error;
    std::filesystem::remove(pendingReportPath(), error);
    return !error && !hasPendingReport();
}

bool CrashReporting::supports(const CrashReporterConfiguration& configuration) {
    // A report needs room for its fixed lines (an executable path may be as long as PATH_MAX).
    return configuration.signalHandling == CrashReporterConfiguration::SignalHandling::bsd &&
           !configuration.symbolication && !configuration.folder.empty() && configuration.maximumReportSize >= 16 * 1024;
}

}  // namespace kestrune
