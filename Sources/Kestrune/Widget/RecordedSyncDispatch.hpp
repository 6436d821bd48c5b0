#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The one copy request in flight: its nonce, the plug-in run and the Lightroom process it went to.
// A plain value of the tracked-edits service; main thread.
struct RecordedSyncDispatch {
    // A request that no fresh record has shown taken up, completed or rejected within this long
    // is given up.
    static constexpr double kAnswerWindow = 15.0;

    // Why `expire` gave a request up.
    enum class Release { none, heartbeatStale, unanswered };

    std::optional<std::string> nonce;       // present exactly while a request is outstanding
    std::optional<std::string> generation;  // the plug-in run it was addressed to
    std::optional<int> hostPID;             // the Lightroom process it was addressed to
    std::optional<double> begunAt;          // system uptime when it was written
    bool acknowledged = false;              // a fresh record named it in line 10, 11 or 12

    bool isEmpty() const { return !nonce; }
    void clear() { *this = RecordedSyncDispatch{}; }

    // Fills the slot and answers the whole copy-request message ("dispatch-v1", a new upper-case
    // nonce, the generation, the command); none while a request is outstanding, for a generation
    // that is not a UUID, or for a command that is not "sync"/"syncAll" with three or four "0"/"1"
    // flags and optionally the other excluded ids.
    std::optional<std::string> begin(const std::string& command, const std::string& generation,
                                     std::optional<int> hostPID, double uptime = 0);

    // Frees the slot when the plug-in answered (a fresh 13-line record, written 0 to 4 s before
    // `now` in Unix seconds, names the nonce in line 11 or 12), when Lightroom's process changed or
    // when the plug-in started another run. An unreadable generation keeps it.
    void observe(std::string_view state, const std::optional<std::string>& generation, std::optional<int> hostPID,
                 double now);

    // Gives the request up when the plug-in's heartbeat is overdue (`heartbeatOverdue`), or when
    // no fresh record has shown it within 15 s of `uptime` since it was written.
    Release expire(bool heartbeatOverdue, double uptime);
};

}  // namespace kestrune
