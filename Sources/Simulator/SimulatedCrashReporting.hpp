#pragma once

#include "Platform/CrashReporter.hpp"
#include "Platform/CrashReport.hpp"

#include <optional>
#include <system_error>
#include <vector>

namespace kestrune {

// Crash reporting for tests: reporters keep and hand back their pending report in their folder as
// the real ones do, but enabling one installs no handler in the test process; it is only counted.
// A test stands for a crash of an earlier run by writing a report with `writePendingReport`.
class SimulatedCrashReporting final : public CrashReporting {
public:
    std::unique_ptr<CrashReporter> make(CrashReporterConfiguration configuration) override;

    // The configurations of every reporter made, in order, and how many were enabled.
    const std::vector<CrashReporterConfiguration>& made() const { return made_; }
    int enableCount() const { return enabled_; }
    // Makes `make` answer no reporter, as for a configuration this platform cannot serve.
    void setRefusesConfiguration(bool refuses) { refuses_ = refuses; }
    // Makes every later `enable` throw this error.
    void setEnableError(std::optional<std::error_code> error) { enableError_ = error; }

    // Writes `bytes` as the pending report of `folder` (creating the folder), as a crash would.
    static void writePendingReport(const std::filesystem::path& folder, const std::string& bytes);

private:
    class Reporter;
    std::vector<CrashReporterConfiguration> made_;
    int enabled_ = 0;
    bool refuses_ = false;
    std::optional<std::error_code> enableError_;
};

}  // namespace kestrune
