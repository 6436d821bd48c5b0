/*
 * Hands out simulated crash reporters that report back to the object that made them: a refused or
 * unsupported configuration gives null and is not recorded, any other is logged before its
 * reporter exists.
 */
#include "Simulator/SimulatedCrashReporting.hpp"

#include "Platform/Files.hpp"

namespace kestrune {

class SimulatedCrashReporting::Reporter final : public CrashReporter {
public:
    Reporter(CrashReporterConfiguration configuration, SimulatedCrashReporting& owner)
        : CrashReporter(std::move(configuration)), owner_(owner) {}
    void enable() override {
        // Throwing comes before the count, so a failed enable is not counted.
        if (owner_.enableError_) throw std::system_error(*owner_.enableError_, "simulated crash reporter");
        ++owner_.enabled_;
    }

private:
    // A plain reference, so the owner must outlive its reporters.
    SimulatedCrashReporting& owner_;
};

std::unique_ptr<CrashReporter> SimulatedCrashReporting::make(CrashReporterConfiguration configuration) {
    if (refuses_ || !supports(configuration)) return nullptr;
    made_.push_back(configuration);
    return std::make_unique<Reporter>(std::move(configuration), *this);
}

void SimulatedCrashReporting::writePendingReport(const std::filesystem::path& folder, const std::string& bytes) {
    Files::createDirectory(folder, 0700);
    Files::writeAtomically(folder / CrashReporter::kPendingReportName, bytes, 0600);
}

}  // namespace kestrune
