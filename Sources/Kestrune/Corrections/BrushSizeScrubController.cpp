// The brush scrub's state, its event filter, the motion that moves the slider, the banner, the
// cursor hold and the end of a scrub.
#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"

#include "CorrectionCore/BrushScrubSpeed.hpp"
#include "CorrectionCore/ScrubInputPolicy.hpp"
#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "Kestrune/Keyboard/CorrectionPreferencePolicy.hpp"
#include "Kestrune/Corrections/CorrectionService.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Uptime.hpp"

#include <array>
#include <cmath>
#include <set>

namespace kestrune {
namespace {

namespace Type = SessionEventType;

// Filters input events into a scrub: a press of the bound key goes to pressDecision, mouse motion
// then moves a target value that is handed to the writer, and a key release, click, Escape or loss
// of Lightroom's front place ends it. The Size and Feather controllers run the same code and share
// this state, where `active` names the one whose press is claimed. Scrubs finish through end(),
// which clears the claim and raises `generation_`, so that delayed work begun under an earlier
// scrub can tell it is out of date.
struct SharedState {
    std::weak_ptr<BrushSizeScrubController> active;
    std::optional<BrushSizeScrubController::CanvasProof> lastCanvas;
    std::atomic<double> lastScanMissLog{0};
};

SharedState& sharedState() {
    static SharedInstance<SharedState> instance;
    return instance.get([] { return std::make_shared<SharedState>(); });
}

bool finite(Point point) { return std::isfinite(point.x) && std::isfinite(point.y); }

}  // namespace

// --- Instances and shared state ---

BrushSizeScrubController& BrushSizeScrubController::shared() {
    static SharedInstance<BrushSizeScrubController> instance;
    return instance.get([] { return std::make_shared<BrushSizeScrubController>(false); });
}

BrushSizeScrubController& BrushSizeScrubController::feather() {
    static SharedInstance<BrushSizeScrubController> instance;
    return instance.get([] { return std::make_shared<BrushSizeScrubController>(true); });
}

std::weak_ptr<BrushSizeScrubController>& BrushSizeScrubController::activeSlot() { return sharedState().active; }
std::optional<BrushSizeScrubController::CanvasProof>& BrushSizeScrubController::lastCanvas() {
    return sharedState().lastCanvas;
}
std::atomic<double>& BrushSizeScrubController::lastScanMissLog() { return sharedState().lastScanMissLog; }

const Logger& BrushSizeScrubController::log() {
    static const Logger logger("com.kestrune.app", "BrushPress");
    return logger;
}

// The pointer does not keep the controller alive; in this code it serves for comparison with
// `this`.
BrushSizeScrubController* BrushSizeScrubController::activeController() { return activeSlot().lock().get(); }

// The mode picks the preference keys, so Size and Feather each have their own switch and
// sensitivity.
BrushSizeScrubController::BrushSizeScrubController(bool featherMode)
    : featherMode_(featherMode),
      defaults_(UserDefaults::standard()),
      enabledKey_(featherMode ? "brushFeatherScrubEnabled" : "brushSizeScrubEnabled"),
      sensitivityKey_(featherMode ? "brushFeatherScrubSensitivity" : "brushSizeScrubSensitivity"),
      writer_(featherMode),
      queue_(Platform::current().queues.makeSerial("Kestrune.BrushSizeDiscovery")) {}

BrushSizeScrubController::~BrushSizeScrubController() {
    if (timer_) timer_->cancel();
}

BrushSizeScrubController& BrushSizeScrubController::other() const { return featherMode_ ? shared() : feather(); }

bool BrushSizeScrubController::switchedOn() const {
    // A setting that was not stored counts as off.
    return CorrectionPreferencePolicy::storedBoolean(defaults_, enabledKey_).value_or(false);
}

// --- The key rule ---

namespace {

}  // namespace

// --- Start ---

void BrushSizeScrubController::start() {
    // The timer doubles as the mark of having started, so a second call adds no second observer.
    if (timer_) return;
    banner_->prepare();
    bannerView_ = HoldBannerView::showing(banner_);
    Platform& platform = Platform::current();
    // weak_from_this() is empty until a shared_ptr owns the object, so this cannot move into the
    // constructor. The weak capture keeps the timer and observer from prolonging the controller's
    // life.
    std::weak_ptr<BrushSizeScrubController> weak = weak_from_this();
    observer_ = platform.notifications.addObserver(CompanionModel::kWillBegin, nullptr, DeliveryQueue::main,
                                                   [weak](const Notification& notification) {
                                                       auto self = weak.lock();
                                                       // A notification that names this controller as its
                                                       // object is skipped, so its own correction does not
                                                       // end its scrub.
                                                       if (self && notification.object != self.get()) {
                                                           self->end("other-correction");
                                                       }
                                                   });
    timer_ = platform.mainLoop.scheduleTimer(kRefreshInterval, true, RunLoopMode::common, [weak] {
        if (auto self = weak.lock()) self->refresh();
    });
}

// --- The event filter ---

bool BrushSizeScrubController::process(std::uint32_t type, SessionEvent& event) {
    // 1. Mouse moves belong to the controller whose press is claimed.
    if (type == Type::mouseMoved && activeController() != this) return false;
    // 2. The rest of a click that ended a scrub.
    if (clickDrain_.consume(type, event.integerField(SessionEventField::buttonNumber))) return true;
    // 3. The owned key: its release ends the scrub, its repeats are swallowed.
    const std::int64_t keyCode = event.integerField(SessionEventField::keyboardKeycode);
    // Stands ahead of the switch and foreground checks, so the release of an owned key is
    // swallowed even if Lightroom has lost the front meanwhile.
    if (type == Type::keyUp && keys_.owns(keyCode)) {
        keys_.release(keyCode);
        // Must come before end(), which cancels the writer's pending work.
        writer_.flushSizeOnRelease();
        end("key-up");
        return true;
    }
    if (type == Type::keyDown && keys_.owns(keyCode)) return true;
    // 4. The switch and Lightroom in front.
    if (!switchedOn()) {
        // Also reached while idle; end() then returns early without logging or raising the
        // generation.
        end("disabled");
        return false;
    }
    auto front = ForegroundCursorHold::shared().effectiveFrontmost();
    if (!LightroomClassic::isLightroom(front)) {
        end("foreground-lost");
        return false;
    }
    // 5. A press of the bound key.
    if (type == Type::keyDown) {
        // The binding is read again at each key press that gets this far, so a changed preference
        // applies without a restart.
        keys_.rebind(CorrectionPreferencePolicy::brushKey(defaults_, featherMode_));
        if (keyCode == keys_.binding().keyCode && !ScrubInputPolicy::hasShortcutModifier(event.flags())) {
            return pressDecision(event, static_cast<std::uint16_t>(keyCode));
        }
    }
    // 6. Nothing claimed.
    if (!currentTarget_ && !arming_) return false;
    // 7. Motion.
    if (type == Type::mouseMoved) return handleMotion(event);
    // 8. Escape.
    if (type == Type::keyDown && keyCode == 53) {
        end("escape");
        return true;
    }
    // 9. A click ends the scrub; the rest of it is swallowed.
    if (type == Type::leftMouseDown || type == Type::rightMouseDown || type == Type::otherMouseDown) {
        end("click");
        // The claim outlives end(), so step 2 goes on swallowing this button's events although no
        // scrub is claimed any more.
        clickDrain_.claim(type, event.integerField(SessionEventField::buttonNumber));
        return true;
    }
    // 10. Keys typed while the cursor hold has the focus go to Lightroom.
    if (ownsCursorHold_ && Type::isKey(type) && ForegroundCursorHold::shared().relay(event)) {
        // The condition above has already relayed the event, before end() gives up the hold. A
        // relayed key release is swallowed but leaves the scrub running.
        if (type == Type::keyDown) end("input-" + std::to_string(type));
        return true;
    }
    // 11. Any other input ends the scrub and passes.
    if (type == Type::keyUp) return false;
    end("input-" + std::to_string(type));
    return false;
}

// Returns whether the event is swallowed. With a cursor hold it is; without one it passes on,
// pinned to the anchor with zero deltas, unless the anchor is missing or the warp fails.
bool BrushSizeScrubController::handleMotion(SessionEvent& event) {
    const bool holding = ownsCursorHold_ && ForegroundCursorHold::shared().isHolding();
    const Point location = event.location();
    const double now = uptime();
    if (pointer_.anchor()) {
        // Measured before the event is rewritten below, since setLocation replaces the position
        // used here.
        const double distance = std::hypot(location.x - pointer_.anchor()->x, location.y - pointer_.anchor()->y);
        ++motion_.moves;
        motion_.sumOffset += distance;
        motion_.maxOffset = std::max(motion_.maxOffset, distance);
        motion_.maxLag = std::max(motion_.maxLag, now - event.timestampSeconds());
    }
    if (!finite(location) || !pointer_.anchor() || !pointer_.bounds()) return true;
    const Point anchor = *pointer_.anchor();
    const bool needWarp = !holding && !(location == anchor);
    // Has to be read before the field is set to zero below, or the scrub would get no movement.
    const double delta = event.doubleField(SessionEventField::deltaX);
    // Lightroom sees the pointer resting on the anchor.
    event.setLocation(anchor);
    event.setIntegerField(SessionEventField::deltaX, 0);
    event.setIntegerField(SessionEventField::deltaY, 0);
    if (needWarp) {
        ++motion_.warps;
        if (!Platform::current().eventTaps.warpPointer(anchor)) {
            ++motion_.failedWarps;
            return true;
        }
    }
    // A delta beyond the maximum is dropped whole, not cut down to it, and a snapshot 0.4 seconds
    // old or more no longer drives the slider.
    if (std::isfinite(delta) && std::fabs(delta) <= BrushScrubSpeed::maximumDelta && activeSnapshot_ && currentTarget_ &&
        now - activeSnapshot_->stamp < 0.4) {
        // A value of another kind under the key counts as one that is not a number.
        double sensitivity = BrushScrubSpeed::defaultSensitivity;
        if (auto stored = defaults_.object(sensitivityKey_)) sensitivity = stored->numberValue().value_or(std::nan(""));
        sensitivity = BrushScrubSpeed::validated(sensitivity);
        // The floor is the control's normalised minimum, not 0. With a minimum of 0.01, a target
        // of 0.02 and a step of -0.05, the sum of -0.03 becomes 0.01.
        const double target = std::min(1.0, std::max(activeSnapshot_->control.minimum,
                                                     *currentTarget_ + BrushScrubSpeed::delta(delta, sensitivity)));
        // Further motion against either limit leaves the target unchanged, so it queues no write
        // and no banner update.
        if (target != *currentTarget_) {
            currentTarget_ = target;
            writer_.submit(BrushSizeWriter::Request{generation_, activeSnapshot_->pid, anchor, activeSnapshot_->frame,
                                                    activeSnapshot_->control, target, activeSnapshot_->stamp});
            scheduleBannerUpdate();
        }
    }
    return holding;
}

// --- Banner and cursor hold ---

void BrushSizeScrubController::scheduleBannerUpdate() {
    // Joins a burst of moves into one update: the callback reads the target when it fires, so it
    // shows the latest value.
    if (bannerUpdatePending_) return;
    bannerUpdatePending_ = true;
    const std::int64_t generation = generation_;
    std::weak_ptr<BrushSizeScrubController> weak = weak_from_this();
    Platform::current().mainLoop.asyncAfter(1.0 / 60, [weak, generation] {
        auto self = weak.lock();
        // After a change of generation the pending flag is left alone, because end() has cleared
        // it and a newer scrub may have set it again.
        if (!self || self->generation_ != generation) return;
        self->bannerUpdatePending_ = false;
        if (self->currentTarget_) self->banner_->updateBrushSize(true, *self->currentTarget_ * 100, self->caption());
    });
}

void BrushSizeScrubController::startCursorHold() {
    static const std::string holdsCursorKey = "quickEditHoldsCursorBrush";
    if (!CorrectionPreferencePolicy::storedBoolean(defaults_, holdsCursorKey).value_or(false) ||
        ownsCursorHold_ || !pointer_.anchor()) {
        return;
    }
    auto& hold = ForegroundCursorHold::shared();
    // Records whether the hold really began, as end() releases it and process() relays keys on the
    // strength of this flag.
    ownsCursorHold_ = hold.begin(*pointer_.anchor(), hold.effectiveFrontmost());
}

// --- End and invalidation ---

void BrushSizeScrubController::end(const std::string& reason) {
    // Taken before the resets below, which clear both of the fields it reads.
    const bool shouldLog = currentTarget_.has_value() || arming_;
    if (activeSnapshot_) {
        // Keeps the value of the last completed write in `snapshot_`; this must happen before
        // `activeSnapshot_` is cleared and the writer is reset.
        if (auto completed = writer_.completed(generation_)) {
            Snapshot kept = *activeSnapshot_;
            kept.generation = generation_;
            kept.value = completed->value;
            snapshot_ = kept;
        }
    }
    if (pointer_.anchor()) {
        // A new event carries the current pointer position, which adds any drift since the last
        // move to the statistics. It needs the anchor, so it comes before the release.
        if (auto fresh = Platform::current().eventTaps.createEvent()) {
            const Point cursor = fresh->location();
            motion_.maxOffset =
                std::max(motion_.maxOffset, std::hypot(cursor.x - pointer_.anchor()->x, cursor.y - pointer_.anchor()->y));
        }
    }
    currentTarget_.reset();
    activeSnapshot_.reset();
    arming_ = false;
    waitingForRetouchSize_ = false;
    hardwareLostAt_.reset();
    pointer_.release();
    // Both controllers use the same ForegroundCursorHold, so one ends the hold only if it began
    // it.
    if (ownsCursorHold_) {
        ownsCursorHold_ = false;
        ForegroundCursorHold::shared().end("released");
    }
    bannerUpdatePending_ = false;
    if (!shouldLog) {
        // Idle since the last end: every claim sets `arming_` or `currentTarget_` until an end, and
        // only a claimed press queues a write or shows the banner, so the last end's cancel and
        // hide still hold and there is nothing of the writer's or the banner's to undo.
        return;
    }
    writer_.cancelPending();
    static const std::string noCaption;
    banner_->updateBrushSize(false, std::nullopt, noCaption);

    const auto stats = writer_.takeStats();
    // A scrub without moves would divide by zero. Four moves with offsets adding up to 6 give a
    // mean of 1.5.
    const double mean = motion_.moves < 1 ? 0 : motion_.sumOffset / static_cast<double>(motion_.moves);
    log().notice(
        "mode=%{public}s finish=%{public}s tool=%{public}s moves=%ld maxLagMs=%ld maxOffsetPx=%ld meanOffsetPx=%.*f "
        "warps=%ld failedWarps=%ld writes=%ld writeFailures=%ld maxWriteMs=%ld maxReadbackGap=%.*f",
        {mode(), reason, gestureTool_, static_cast<long long>(motion_.moves), static_cast<long long>(motion_.maxLag * 1000),
         static_cast<long long>(std::llround(motion_.maxOffset)), 1, mean, static_cast<long long>(motion_.warps),
         static_cast<long long>(motion_.failedWarps), static_cast<long long>(stats.writes),
         static_cast<long long>(stats.failures), static_cast<long long>(stats.maxWriteMs), 3, stats.maxReadbackGap});
    ++generation_;
    writer_.reset(generation_);
    // The slot is left alone when it names the other controller, whose claim must survive this
    // end.
    if (activeController() == this) activeSlot().reset();
    std::weak_ptr<BrushSizeScrubController> weak = weak_from_this();
    // Deferred to the main loop so that end() returns first. Both controllers refresh, as the slot
    // they share may now be free.
    Platform::current().mainLoop.async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->refresh();
        self->other().refresh();
    });
}

// Unlike end() alone, this also forgets the snapshots, the published tool and the canvas proof
// shared by both controllers.
void BrushSizeScrubController::invalidate(const std::string& reason) {
    lastCanvas().reset();
    // Raised before end(), so its lookup of a completed write asks for the new generation, not the
    // one the scrub's writes were submitted under.
    ++generation_;
    snapshot_.reset();
    lastKnownSnapshot_.reset();
    publishedTool_.reset();
    end(reason);
    // An idle end() returns before its own reset, so the writer is given the current generation
    // here. From 7, an idle call leaves it at 8 and a claimed scrub at 9.
    writer_.reset(generation_);
}

}  // namespace kestrune
