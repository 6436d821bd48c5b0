#pragma once

#include "CorrectionCore/CursorHoldController.hpp"
#include "Platform/Logger.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/Panels.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/SessionEvent.hpp"
#include "Platform/WindowServer.hpp"
#include "Platform/Workspace.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

// The one cursor hold of the process. While a correction holds its key and the mouse moves, the
// pointer must stay where the hold began: the application comes forward behind a full-screen,
// nearly transparent, click-through panel, and once it is active the pointer is warped to the
// anchor and detached from the mouse (the corrections read the motion as deltas from their
// taps). Meanwhile every key is relayed to the host (Lightroom) as a tagged copy, the
// application's other windows are quieted, and when the hold ends the focus goes back to the
// host — also when the activation lands only after the hold ended (within 2 s, unless the user
// is clicking). For the rest of the system the host stays frontmost: `effectiveFrontmost()`.
//
// Main thread, except `effectiveFrontmost()`, which reads a snapshot under a lock from other
// threads.
class ForegroundCursorHold : public std::enable_shared_from_this<ForegroundCursorHold> {
public:
    // One of the application's windows that `quiet` changed: made invisible and click-through
    // (with the alpha and mouse flag it had), or ordered out.
    struct QuietedWindow {
        enum class How { invisible, removed };
        int window = 0;  // its own-window number
        How how = How::invisible;
        double alpha = 1.0;
        bool ignoresMouse = false;
        bool operator==(const QuietedWindow&) const = default;
    };

    static constexpr std::int64_t relayedEventTag = kOwnEventTag;
    static constexpr double kEngageTimeout = 0.8;
    static constexpr double kLateReturnWindow = 2.0;
    static constexpr double kWatchInterval = 0.1;
    static constexpr double kLateCheckInterval = 0.05;
    static constexpr int kPanelLevel = 1000;

    static ForegroundCursorHold& shared();
    ForegroundCursorHold();
    ~ForegroundCursorHold();
    ForegroundCursorHold(const ForegroundCursorHold&) = delete;
    ForegroundCursorHold& operator=(const ForegroundCursorHold&) = delete;

    // Whether the user allows the cursor hold ("quickEditHoldsCursor"; absent or not a Boolean: on).
    static bool isEnabled();

    // The application that counts as frontmost: the held host during a hold, else the tracker's.
    // Any thread.
    RunningApplicationPtr effectiveFrontmost() const;
    // Begins a hold at a global point (top-left origin) for `host`; true when it is engaging or
    // holding now. False while involved, when the user switched the hold off, without a host or
    // with this application as host.
    bool begin(Point point, RunningApplicationPtr host);
    void end(const std::string& reason);
    // Posts a tagged copy of a key event to the host while holding; true when the caller must drop
    // the incoming event. Command-Tab and Command-grave end the hold ("switch-window") instead.
    bool relay(const SessionEvent& event);
    bool isHolding() const;
    bool isInvolved() const;
    // Kept for the callers that announce their keys; it has no effect.
    void setActivationKeys(const std::set<std::uint16_t>&) {}
    // Creates the hold panel over the main screen unless it exists.
    void prepare();
    // Ends any hold at once ("quit"), trying up to five more times to attach the pointer.
    void endNow();

    // Of `windows`, every visible ordinary window (no panel, normal level) but `panel`: on the
    // active Space it becomes transparent and click-through, on another Space it is ordered out.
    // The records are in the order of `windows`. The hold quiets its host's view so; the modal
    // questions share it.
    static std::vector<QuietedWindow> quiet(const std::vector<OwnWindow>& windows, int panel);
    // Gives the transparent windows their alpha and mouse flag back, then orders every recorded
    // window to the back of its level. Windows gone meanwhile are skipped.
    static void restore(const std::vector<QuietedWindow>& records);

    const CursorHoldController& controller() const { return *controller_; }
    const std::shared_ptr<Panel>& panel() const { return panel_; }
    bool isWatchingLateActivation() const { return lateReturn_.isArmed(); }

private:
    CursorHoldController::System liveSystem();
    void showPanel(Point point);
    void giveFocusBack();
    void startLateReturn(RunningApplicationPtr application);
    void checkLateReturn();
    void stopLateReturn();
    void startWatching();
    void stopWatching();
    void pulse();
    void syncSnapshot();
    static bool alive(const RunningApplicationPtr& application);

    Logger log_{"com.kestrune.quorvale", "CursorHold"};
    std::shared_ptr<Panel> panel_;
    RunningApplicationPtr returnApp_;
    std::vector<QuietedWindow> quietedWindows_;
    TimerHandle timer_;
    std::vector<ObserverHandle> observers_;
    LateActivationReturn lateReturn_{kLateReturnWindow};
    RunningApplicationPtr lateReturnApp_;
    TimerHandle lateTimer_;
    ObserverHandle lateObserver_;
    std::unique_ptr<CursorHoldController> controller_;
    mutable std::mutex snapshotLock_;
    bool snapshotInvolved_ = false;
    RunningApplicationPtr snapshotApp_;
};

}  // namespace kestrune
