/*
 * Records each run, lets the hook act, then either fails as the switches say or passes the
 * arguments to the real zip tool and may damage what it extracted.
 */
#include "Simulator/SimulatedArchiveTool.hpp"

#include "Platform/Files.hpp"

#include <filesystem>

namespace kestrune {

ArchiveTool::Run SimulatedArchiveTool::run(const std::vector<std::string>& arguments) {
    {
        // The lock ends before the hook, so the hook can call runs() without deadlock.
        std::lock_guard lock(mutex_);
        runs_.push_back(arguments);
    }
    if (beforeRun) beforeRun(arguments);
    Run result;
    // Read after the hook, which can thus set switches for this very run.
    if (switches.startError) {
        result.startError = switches.startError;
        return result;
    }
    const bool creating = !arguments.empty() && arguments[0] == "-c";
    if ((creating && switches.failCreate) || (!creating && switches.failExtract)) {
        result.exitStatus = 1;
        return result;
    }
    result = tool_.run(arguments);
    if (!creating && result.succeeded() && switches.damageExtractedCopy && arguments.size() == 4) {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(arguments[3], error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            // is_regular_file follows links, so links need their own test.
            if (it->is_regular_file(error) && !it->is_symlink(error)) {
                Files::writeAtomically(it->path(), "damaged in the archive\n");
                break;
            }
        }
    }
    return result;
}

std::vector<std::vector<std::string>> SimulatedArchiveTool::runs() const {
    std::lock_guard lock(mutex_);
    return runs_;
}

}  // namespace kestrune
