/*
 * Keeps the last read heartbeat records and refreshes just those whose files are reported as
 * changed, then judges them against the given time.
 */
#include "Kestrune/Connection/HeartbeatMonitor.hpp"

#include "Kestrune/Observation/LightroomPlugin.hpp"

namespace kestrune {

HeartbeatMonitor::HeartbeatMonitor(std::filesystem::path exchangeFolder)
    : folder_(exchangeFolder), changes_(std::move(exchangeFolder)) {}

bool HeartbeatMonitor::fresh(double now) {
    const FolderChanges::Report changed = changes_.take();
    // The notifications cannot say what changed, so all three records are read again.
    if (changed.everything) {
        records_ = HeartbeatRecords::read(folder_);
    } else {
        bool state = false;
        bool generation = false;
        bool module = false;
        for (const auto& name : changed.entries) {
            state = state || name == LightroomPlugin::kStateFile;
            generation = generation || name == LightroomPlugin::kGenerationFile;
            module = module || name == LightroomPlugin::kModuleFile;
        }
        if (state) records_.readState(folder_);
        if (generation) records_.readGeneration(folder_);
        if (module) records_.readModule(folder_);
    }
    // Judged on every call, since unchanged records still go stale as time passes.
    return records_.freshAt(now);
}

}  // namespace kestrune
