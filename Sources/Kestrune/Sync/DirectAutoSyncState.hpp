#pragma once

#include "Kestrune/Observation/LightroomLabels.hpp"
#include "Platform/AXElement.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/Logger.hpp"

#include <limits>
#include <memory>
#include <optional>

namespace kestrune {

// The run of searches in a row that found nothing, and the pause it asks for before the next.
struct AutoSyncSearchBackoff {
    int failures = 0;
    // 3.0 s after a success or a first failure, then 1.5 s more per failure, at most 8.0 s.
    double delay() const;
};

// Reads Lightroom's Auto Sync switch directly. A search off the main thread finds the switch
// element once (by its help text in Lightroom's language); every later read is one Accessibility
// read of its value. Until a search has found it, and whenever it stops answering, the state is
// unknown. It never presses the switch. Used on the main thread; create it with `make_shared`.
class DirectAutoSyncState : public std::enable_shared_from_this<DirectAutoSyncState> {
public:
    // The found switch, carried from the search queue to the main thread.
    struct Element {
        AXElementRef value;
    };

    static constexpr double kSearchDeadline = 2.0;
    static constexpr float kApplicationTimeout = 0.08f;
    static constexpr float kElementTimeout = 0.04f;
    static constexpr int kMaximumExamined = 600;
    static constexpr int kMaximumDepth = 13;
    static constexpr const char* kEnableHelp = "Enable auto-sync changes to all selected images";
    static constexpr const char* kDisableHelp = "Disable auto-sync changes to all selected images";
    static constexpr const char* kEnableHelpKey = "AgDevelop/AutoSyncSwitch/Enable/Tooltip";
    static constexpr const char* kDisableHelpKey = "AgDevelop/AutoSyncSwitch/Disable/Tooltip";
    static constexpr const char* kRightPanelIdentifier = "right";

    DirectAutoSyncState() = default;

    // Whether Auto Sync is on in the Lightroom of `pid`; none while unknown. Never waits: at most
    // it starts a search on the global queue (one at a time, paced by the back-off). Main thread.
    std::optional<bool> read(int pid, const LightroomLabels& labels);

    // The search itself: the switch of `pid`'s interface, looked for under the pointer, then in
    // its windows ("right" first) and by hit tests at their foot; none when not found within
    // 2.0 s and 600 examined elements. Blocks its thread; runs on the global queue.
    static std::shared_ptr<Element> discover(int pid, const LightroomLabels& labels, std::optional<Point> pointer);

    bool searching() const { return searching_; }
    const AutoSyncSearchBackoff& backoff() const { return backoff_; }
    // The uptime before which no search starts.
    double nextSearch() const { return nextSearch_; }
    bool hasSwitch() const { return item_ != nullptr; }

private:
    void apply(int searchedPID, std::shared_ptr<Element> found);

    std::shared_ptr<Element> item_;
    int pid_ = 0;
    bool searching_ = false;
    double nextSearch_ = -std::numeric_limits<double>::infinity();
    AutoSyncSearchBackoff backoff_;
    Logger log_{"com.kestrune.app", "CommandAutoSync"};
};

}  // namespace kestrune
