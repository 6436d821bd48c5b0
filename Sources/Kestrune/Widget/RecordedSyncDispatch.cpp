/*
 * Tracks a single copy request from writing to its end. begin() fills the slot and returns the
 * message, observe() matches later state records against the nonce, and expire() gives up on
 * silence. All three treat the nonce as the mark of an occupied slot.
 */
#include "Kestrune/Widget/RecordedSyncDispatch.hpp"

#include "Kestrune/Sync/SyncExclusionPreferences.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/Uuid.hpp"

#include <vector>

namespace kestrune {
namespace {

// "sync|1|0|0" passes with three flags and "sync|1|0" fails. A sixth part must be readable as
// excluded ids.
bool validCommand(std::string_view command) {
    auto parts = Unicode::split(command, '|');
    if (parts.size() < 4 || parts.size() > 6) return false;
    if (parts[0] != "sync" && parts[0] != "syncAll") return false;
    for (std::size_t i = 1; i < parts.size() && i <= 4; ++i) {
        if (parts[i] != "0" && parts[i] != "1") return false;
    }
    return parts.size() < 6 || SyncExclusionPreferences::wireIDs(parts[5]).has_value();
}

}  // namespace

std::optional<std::string> RecordedSyncDispatch::begin(const std::string& command, const std::string& generation,
                                                      std::optional<int> hostPID, double uptime) {
    if (nonce) return std::nullopt;
    if (!Uuid::parse(generation)) return std::nullopt;
    if (!validCommand(command)) return std::nullopt;
    // Reached only after all checks, so a refused request leaves the slot as it was.
    clear();
    nonce = Uuid::random().string();
    this->generation = generation;
    this->hostPID = hostPID;
    begunAt = uptime;
    return "dispatch-v1\n" + *nonce + "\n" + generation + "\n" + command;
}

void RecordedSyncDispatch::observe(std::string_view state, const std::optional<std::string>& current,
                                   std::optional<int> host, double now) {
    if (!nonce) return;
    if (host != hostPID) return clear();
    if (!current || !Uuid::parse(*current)) return;
    if (!generation || *generation != *current) return clear();
    auto lines = Unicode::splitAtLineFeeds(state);
    if (lines.size() != 13 || lines[0] != "v1" || lines[7] != "v3" || lines[9] != "dispatch-v1") return;
    auto time = Unicode::parseDecimal(lines[1]);
    if (!time) return;
    const double age = now - *time;
    // Written this way round, the test also rejects an age that is not a number. A record written
    // at 100 counts at 103.5 but not at 104.5.
    if (!(age >= 0 && age <= 4.0)) return;
    if (lines[10] == *nonce || lines[11] == *nonce || lines[12] == *nonce) acknowledged = true;
    if (lines[11] == *nonce || lines[12] == *nonce) clear();
}

RecordedSyncDispatch::Release RecordedSyncDispatch::expire(bool heartbeatOverdue, double uptime) {
    if (!nonce) return Release::none;
    if (heartbeatOverdue) {
        clear();
        return Release::heartbeatStale;
    }
    // Begun at 200 and unacknowledged, a request is dropped from 215 on. Once acknowledged, it
    // waits for observe() or an overdue heartbeat.
    if (!acknowledged && begunAt && uptime - *begunAt >= kAnswerWindow) {
        clear();
        return Release::unanswered;
    }
    return Release::none;
}

}  // namespace kestrune
