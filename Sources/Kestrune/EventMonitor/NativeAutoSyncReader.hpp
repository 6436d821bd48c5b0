#pragma once

#include "Kestrune/Observation/LightroomLabels.hpp"
#include "Kestrune/Sync/AutoSyncLease.hpp"
#include "Kestrune/Sync/DirectAutoSyncState.hpp"
#include "Platform/AXElement.hpp"
#include "Platform/Logger.hpp"

#include <cstddef>
#include <memory>
#include <optional>

namespace kestrune {

// Lightroom's Auto Sync as the event monitor reads it: the Develop panel's switch where its reader
// knows the value, otherwise the check mark of the "Enable Auto Sync" item of Lightroom's Develop
// Settings menu. The item is found once per Lightroom process and kept. Main thread only.
class NativeAutoSyncReader {
public:
    static constexpr int kMaximumDepth = 7;
    // Menu elements the item's search enters at most, each once.
    static constexpr std::size_t kMaximumVisited = 1000;
    static constexpr double kSlowRead = 0.05;

    NativeAutoSyncReader();

    // The state and the item of the running Lightroom; none when Lightroom does not run or the
    // item cannot be found.
    std::optional<NativeAutoSyncControl> read();
    // Presses the item ("AXPress"); true when the action succeeded. `desired` is only logged.
    bool press(const AXElementRef& item, bool desired);

    // The "Enable Auto Sync" item below the Settings menu of `menuBar`, titles compared in the
    // labels' language ("…" written "..."). The search enters each element once, and at most
    // kMaximumVisited of them.
    static AXElementRef findItem(const AXElementRef& menuBar, const LightroomLabels& labels);
    // The item's check mark: a non-empty mark is on, an empty or missing one off; none when the
    // item did not answer.
    static std::optional<bool> markState(const AXElementRef& item);

    AXElementRef cachedItem;
    int cachedPID = 0;
    std::shared_ptr<DirectAutoSyncState> direct;

private:
    Logger log_{"com.kestrune.app", "CommandAutoSync"};
};

}  // namespace kestrune
