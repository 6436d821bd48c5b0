#pragma once

#include "Platform/ArchiveTool.hpp"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace kestrune {

// The archive tool of the simulated platform: real zip archives (ZipArchiveTool), with switches
// for the ways the platform's tool fails and a hook that runs before each run.
class SimulatedArchiveTool final : public ArchiveTool {
public:
    struct Switches {
        std::optional<std::error_code> startError;  // the tool cannot be started at all
        bool failCreate = false;                    // writing an archive ends with exit status 1
        bool failExtract = false;                   // extracting ends with exit status 1
        // Extraction succeeds but the first extracted file's bytes differ from the archived ones.
        bool damageExtractedCopy = false;
    };

    Run run(const std::vector<std::string>& arguments) override;

    Switches switches;
    // Runs before each run, with its arguments (Lightroom starting, a folder changing meanwhile).
    std::function<void(const std::vector<std::string>&)> beforeRun;
    std::vector<std::vector<std::string>> runs() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::vector<std::string>> runs_;
    ZipArchiveTool tool_;
};

}  // namespace kestrune
