#pragma once

#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Platform/FolderChanges.hpp"

#include <filesystem>

namespace kestrune {

// The heartbeat check of one exchange folder, asked again and again (setup's 2 s tick): each
// answer equals `ConnectionDiagnostics::heartbeatFresh` for the folder as it is now, but a file is
// read again only when the folder's change notifications name it (or cannot tell), so that
// unchanged records cost no reads. Not thread-safe.
class HeartbeatMonitor {
public:
    explicit HeartbeatMonitor(std::filesystem::path exchangeFolder);

    bool fresh(double now);

private:
    std::filesystem::path folder_;
    FolderChanges changes_;
    HeartbeatRecords records_;
};

}  // namespace kestrune
