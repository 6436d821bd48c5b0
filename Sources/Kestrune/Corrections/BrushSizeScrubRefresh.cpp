// The brush scrub's slider snapshots: the 0.15 s refresh tick with its background jobs, the
// publication of a scan's snapshot, and the canvas check.
#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"

#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "Kestrune/Corrections/WindowHitOwnership.hpp"
#include "Kestrune/Observation/KeyboardHostContext.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Uptime.hpp"

namespace kestrune {
namespace {

// Empty when the context cannot be read, which pressDecision later treats as no match with the
// current tool.
std::optional<std::string> currentTool() {
    auto context = KeyboardHostContext::read(1);
    return context ? std::optional<std::string>(context->tool) : std::nullopt;
}

}  // namespace

// Timeouts and lost key releases are handled before the job slot is tried, so a slow background
// job cannot keep a press alive.
void BrushSizeScrubController::refresh() {
    // The clock is read only when an arming or an owned key waits on it.
    const double now = arming_ || keys_.ownedKey() ? uptime() : 0;
    // 1. An arming that takes too long.
    if (arming_ && now - armedAt_ > (waitingForRetouchSize_ ? 1.2 : 0.7)) end("arming-timeout");
    // 2. A key released without its key-up reaching the tap.
    if (keys_.ownedKey()) {
        const std::uint16_t key = *keys_.ownedKey();
        auto& taps = Platform::current().eventTaps;
        // Either source reporting the key down is enough, and it restarts the wait for a lost
        // release.
        if (taps.keyState(EventStateSource::hidSystem, key) || taps.keyState(EventStateSource::combinedSession, key)) {
            hardwareLostAt_.reset();
            keySeenDown_ = true;
        } else {
            if (!hardwareLostAt_) hardwareLostAt_ = now;
            // A key that was seen down may be missing for 0.3 s, one never seen down for 1 s, as
            // its state may lag behind the press. If a seen key is first missed at 12.00, a tick
            // at 12.15 still waits and one at 12.45 ends the scrub.
            if (now - *hardwareLostAt_ > (keySeenDown_ ? 0.3 : 1.0)) {
                log().notice("mode=%{public}s key-state lost-ms=%ld since-press-ms=%ld seen-down=%{bool}d",
                             {mode(), static_cast<long long>((now - *hardwareLostAt_) * 1000),
                              static_cast<long long>((now - pressedAt_) * 1000), keySeenDown_});
                keys_.recoverRelease();
                end("hardware-release");
            }
        }
    } else {
        hardwareLostAt_.reset();
    }
    // 3. Off, or Lightroom in the background.
    //    (The front application is asked for only when the switch is on.)
    static const std::string offOrBehind = "refresh-foreground-or-disabled";
    // Assigned inside the condition below, so it is set whenever the code gets past that test and
    // startScan can use its process.
    RunningApplicationPtr front;
    if (!switchedOn() || !lightroomInFront_(front = ForegroundCursorHold::shared().effectiveFrontmost())) {
        snapshot_.reset();
        end(offOrBehind);
        return;
    }
    // 4. While the other scrub's press is claimed, this one does nothing.
    if (auto* active = activeController(); active && active != this) return;
    // 5. One job at a time.
    if (!slot_->tryAcquire()) return;
    // 6. and 7.
    if (!activeSnapshot_ || !pointer_.anchor()) {
        // Taken while idle or arming: the slider still has to be found.
        startScan(front->processIdentifier());
    } else {
        // Taken while a scrub runs: the slider is known, so only the canvas and focus are proved
        // again.
        startCanvasCheck();
    }
}

// Copies what the scan needs while on the main thread, so the job does not read the controller's
// members from its queue. The slot acquired by refresh() travels along and is given back by the
// scan.
void BrushSizeScrubController::startScan(std::int32_t pid) {
    ScanInput input;
    // Only an armed press has a point to prove; an idle scan goes without one.
    if (arming_) input.anchor = pointer_.anchor();
    input.cache = cache_;
    input.controller = weak_from_this();
    input.generation = generation_;
    input.pid = pid;
    if (featherMode_) input.retouchHint = shared().recentRetouchSize();
    input.labels = LightroomLabels::current();
    input.featherMode = featherMode_;
    input.slot = slot_;
    queue_->async([input = std::move(input)]() mutable { scan(std::move(input)); });
}

// Renews the running scrub's snapshot without a new scan. The proof is made on the discovery
// queue, and the result is stored on the main loop, where the controller's state belongs.
void BrushSizeScrubController::startCanvasCheck() {
    const Snapshot active = *activeSnapshot_;
    const Point anchor = *pointer_.anchor();
    const bool holding = ownsCursorHold_ && ForegroundCursorHold::shared().isHolding();
    const std::int64_t generation = generation_;
    std::weak_ptr<BrushSizeScrubController> weak = weak_from_this();
    queue_->async([slot = slot_, weak, active, anchor, holding, generation] {
        const bool proved = verifyCanvas(active, anchor, holding);
        // Stamped right after the proof, so time spent waiting for the main loop counts towards
        // the snapshot's age.
        const double stamp = uptime();
        // Released before the result is looked at, so a failed check cannot block later jobs.
        slot->release();
        if (!proved) return;
        Platform::current().mainLoop.async([weak, active, anchor, generation, stamp] {
            auto self = weak.lock();
            // The scrub may have ended while the check ran; a changed generation or a missing
            // target discards the result.
            if (!self || self->generation_ != generation || !self->currentTarget_) return;
            Snapshot refreshed = active;
            refreshed.generation = generation;
            refreshed.stamp = stamp;
            // The copy was made before the check, and writes may have moved the slider since, so
            // the last completed write replaces its value.
            if (auto completed = self->writer_.completed(generation)) refreshed.value = completed->value;
            lastCanvas() = CanvasProof{refreshed.main, refreshed.pid, anchor, stamp};
            self->activeSnapshot_ = refreshed;
            self->snapshot_ = refreshed;
            self->lastKnownSnapshot_ = refreshed;
        });
    });
}

// Clears the snapshot once it is 0.4 s old, unless the generation has moved on. lastKnownSnapshot_
// stays, and pressDecision can still fall back on it under its own age limits.
void BrushSizeScrubController::dropStale(std::int64_t generation) {
    if (generation_ != generation) return;
    if (snapshot_ && uptime() - snapshot_->stamp >= 0.4) snapshot_.reset();
}

// Stores each snapshot for later presses, then starts the armed press if it still qualifies. An
// early return below leaves the press armed, for a later scan or the timeout in refresh().
void BrushSizeScrubController::publish(const Snapshot& snapshot, bool mayStart) {
    snapshot_ = snapshot;
    lastKnownSnapshot_ = snapshot;
    publishedTool_ = currentTool();
    // A press may now be claimed, and its banner is shown from the event tap's callback.
    banner_->prepareBrushSize(caption());
    if (!arming_ || !mayStart) return;
    if (waitingForRetouchSize_ && snapshot.control.retouch != RetouchBrushParameter::size) return;
    // The key must still be physically down; otherwise a short tap would start a scrub after its
    // release.
    if (!keys_.ownedKey() ||
        !Platform::current().eventTaps.keyState(EventStateSource::hidSystem, *keys_.ownedKey())) {
        return;
    }
    auto front = ForegroundCursorHold::shared().effectiveFrontmost();
    if (!front || front->processIdentifier() != snapshot.pid) return;
    if (pointer_.anchor()) lastCanvas() = CanvasProof{snapshot.main, snapshot.pid, *pointer_.anchor(), uptime()};
    log().notice("mode=%{public}s press=armed", {mode()});
    arming_ = false;
    waitingForRetouchSize_ = false;
    // Motion continues from the value just scanned, and filling activeSnapshot_ turns later ticks
    // from scans to canvas checks.
    currentTarget_ = snapshot.value;
    activeSnapshot_ = snapshot;
    startCursorHold();
    banner_->updateBrushSize(true, snapshot.value * 100, caption());
}

// A control without a retouch parameter also fails the comparison with size, so ordinary brush
// sliders never pass as a hint.
std::optional<BrushSizeScrubController::Snapshot> BrushSizeScrubController::recentRetouchSize() const {
    const std::optional<Snapshot>& candidate = snapshot_ ? snapshot_ : lastKnownSnapshot_;
    if (!candidate || candidate->control.retouch != RetouchBrushParameter::size || !(uptime() - candidate->stamp < 1)) {
        return std::nullopt;
    }
    auto front = ForegroundCursorHold::shared().effectiveFrontmost();
    if (!front || front->processIdentifier() != candidate->pid) return std::nullopt;
    return candidate;
}

// Front process and focus are tested in every case; the window tests follow only when the pointer
// is not held.
bool BrushSizeScrubController::verifyCanvas(const Snapshot& snapshot, Point point, bool holding) {
    auto front = ForegroundCursorHold::shared().effectiveFrontmost();
    if (!front || front->processIdentifier() != snapshot.pid) return false;
    if (LightroomInputFocus::query(snapshot.pid) != LightroomInputFocus::State::allowed) return false;
    // With the pointer held, the point is not tested again.
    if (holding) return true;
    AXElementRef owner = WindowHitOwnership::element(point, snapshot.pid);
    if (!owner) return false;
    // The retouch slider exists only with its tool, so the tool must still be "dust" and the
    // control readable.
    if (snapshot.control.retouch) {
        auto context = KeyboardHostContext::read(1);
        if (!context || context->tool != "dust" || !snapshot.control.readRetouch()) return false;
    }
    if (axEqual(owner, snapshot.main)) return true;
    // A second hit test through the application, limited to 25 ms, covers a first hit that was not
    // the main window.
    AXElementRef hit = BrushSizeAX{uptime() + 0.025}.hit(snapshot.app, point);
    return hit && axEqual(hit, snapshot.main);
}

}  // namespace kestrune
