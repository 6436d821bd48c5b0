// The press decision: inside the event tap's callback, whether a press of the brush key starts a
// scrub (swallowed) or belongs to Lightroom (passed). Main thread.
#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"

#include "CorrectionCore/BrushCanvasRetry.hpp"
#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "Kestrune/Corrections/WindowHitOwnership.hpp"
#include "Kestrune/Observation/KeyboardHostContext.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Uptime.hpp"

namespace kestrune {
namespace {

// Age limit in seconds for starting at once. An older snapshot can still win the claim below, but
// the press then stays armed until a scan confirms it.
constexpr double kFreshness = 0.4;
// This limit and the two below are seconds added to the current uptime to form deadlines. The
// event tap waits while the press is decided, so Accessibility searches made here have to be
// bounded.
constexpr double kFeatherSearchBudget = 0.045;
constexpr double kAppHitBudget = 0.02;
constexpr double kMainWindowBudget = 0.025;

}  // namespace

// Decides from the control's kind first: a control without a retouch parameter fits any tool but
// "dust", even an unreadable tool, while a retouch control fits "dust" alone. A retouch control is
// then probed again, since its slider may have gone since the scan: feather must be visible and
// size must be readable.
bool BrushSizeScrubController::fitsTool(const Snapshot& snapshot, const std::optional<std::string>& tool) {
    const auto& retouch = snapshot.control.retouch;
    const bool dust = tool && *tool == "dust";
    if (!retouch) return !dust;
    if (!dust) return false;
    if (*retouch == RetouchBrushParameter::feather) return snapshot.control.retouchFeatherIsVisible();
    return snapshot.control.readRetouch().has_value();
}

// Returns true when the key event is swallowed. Evidence is gathered first and this scrub's press
// state changes only once the claim holds, so a declined press leaves nothing to undo. The
// exception is waitForRetouchSize, which makes its own claim.
bool BrushSizeScrubController::pressDecision(const SessionEvent& event, std::uint16_t keyCode) {
    Platform& platform = Platform::current();
    // 1. Repeats of a press that was not claimed stay Lightroom's.
    if (event.isAutorepeat()) return false;
    // 2. The pointer.
    const auto fresh = platform.eventTaps.createEvent();
    // The location of a newly created event is preferred; the key event's own location serves when
    // none could be created.
    const Point pointer = fresh ? fresh->location() : event.location();
    // 3. The snapshot to start from, when it fits Lightroom's tool.
    const std::optional<Snapshot>& candidate = snapshot_ ? snapshot_ : lastKnownSnapshot_;
    const auto context = KeyboardHostContext::read(1);
    // An unreadable context leaves the tool empty. That still allows an ordinary brush control,
    // but not a retouch control, and it shortens the age limit in the claim.
    const std::optional<std::string> tool = context ? std::optional<std::string>(context->tool) : std::nullopt;
    std::optional<Snapshot> contextSnapshot;
    if (candidate && fitsTool(*candidate, tool)) contextSnapshot = candidate;
    double now = uptime();
    // 4. Spot Removal's two shortcuts.
    if (tool && *tool == "dust" && (!contextSnapshot || !(now - contextSnapshot->stamp < 1))) {
        // Reached when no fitting snapshot exists or it is 1 s old or more. Feather tries to find
        // its slider now, starting from the size scrub's recent control; size instead claims the
        // press and waits for a scan.
        if (featherMode_) {
            if (auto hint = shared().recentRetouchSize()) {
                if (auto below = hint->control.findRetouchFeather(now + kFeatherSearchBudget)) {
                    // Process, window and frame come from the size snapshot, but the generation is
                    // this controller's own and the stamp is new, because the feather value has
                    // just been looked up.
                    contextSnapshot =
                        Snapshot{hint->app, hint->main, hint->frame, hint->pid, generation_, uptime(), below->first, below->second};
                }
            }
        } else if (waitForRetouchSize(keyCode, pointer)) {
            // The key is already claimed and the arming state set, so the claim below must not run
            // as well.
            return true;
        }
    }
    // The clock is read again because the searches above may have used tens of milliseconds, which
    // would make the ages below too small.
    now = uptime();
    // 5. and 6.
    const bool isFresh = contextSnapshot && now - contextSnapshot->stamp < kFreshness;
    std::optional<double> value;
    const auto completed = writer_.completed(generation_);
    // The newer of the last write and the snapshot wins. With a snapshot stamped 10.0 holding 0.30
    // and a write completed at 10.2 with 0.45, the scrub starts from 0.45 and the slider does not
    // jump back.
    if (completed && completed->time > (contextSnapshot ? contextSnapshot->stamp : 0)) {
        value = completed->value;
    } else if (contextSnapshot) {
        value = contextSnapshot->value;
    }
    // 7. Lightroom's focus and canvas under the pointer.
    long contextMs = -1;
    LightroomInputFocus::State focus = LightroomInputFocus::State::unknown;
    AXElementRef owner, appHit;
    bool systemCanvas = false;
    if (contextSnapshot) {
        contextMs = static_cast<long>((now - contextSnapshot->stamp) * 1000);
        focus = LightroomInputFocus::query(contextSnapshot->pid);
        owner = WindowHitOwnership::element(pointer, contextSnapshot->pid);
        systemCanvas = owner && axEqual(owner, contextSnapshot->main);
        // The application's own hit test is a second opinion, asked only when the first test did
        // not give the main window. It cannot replace the owner, which the claim requires as well.
        if (!systemCanvas) appHit = BrushSizeAX{uptime() + kAppHitBudget}.hit(contextSnapshot->app, pointer);
    }
    const bool directCanvas = systemCanvas || (appHit && contextSnapshot && axEqual(appHit, contextSnapshot->main));
    // 8. Near the point where the canvas was proved a moment ago.
    bool retryCanvas = false;
    const auto& proof = lastCanvas();
    // The proof is shared by both scrubs, so it counts only for the same process and the same
    // window.
    if (!directCanvas && contextSnapshot && proof && proof->pid == contextSnapshot->pid &&
        axEqual(proof->window, contextSnapshot->main)) {
        retryCanvas = BrushCanvasRetry::isNearVerifiedPoint(pointer, proof->point, uptime() - proof->time);
    }
    const bool canvas = directCanvas || retryCanvas;
    // 9. and 10.
    const bool toolMatches = tool && publishedTool_ && *tool == *publishedTool_;
    ScrubPointerIntent intent;
    if (contextSnapshot) intent.capture(pointer, contextSnapshot->frame);
    // 11.
    const double age = static_cast<double>(contextMs) / 1000;
    // The snapshot may be up to 4 s old if the tool is still the one seen at publication,
    // otherwise up to 1 s: at 2.5 s it passes only with a matching tool. Without a snapshot the
    // age is negative. An unknown focus is accepted here, only a blocked one refuses, and a key
    // already owned rules out a second claim.
    const bool claim = contextSnapshot && age >= 0 && age < (toolMatches ? 4 : 1) && value && owner &&
                       focus != LightroomInputFocus::State::blocked && canvas && intent.anchor() && !keys_.ownedKey() &&
                       keyCode == keys_.binding().keyCode;
    if (!claim) {
        const long cachedMs = candidate ? static_cast<long>((now - candidate->stamp) * 1000) : -1;
        log().notice(
            "mode=%{public}s press=declined cachedMs=%ld retouchTool=%{bool}d contextMs=%ld value=%{bool}d "
            "focus=%{public}s owner=%{bool}d canvas=%{bool}d systemCanvas=%{bool}d appHit=%{bool}d",
            {mode(), cachedMs, tool && *tool == "dust", contextMs, value.has_value(), std::string(toString(focus)),
             owner != nullptr, directCanvas, systemCanvas, appHit != nullptr});
        return false;
    }

    // 12. The claim.
    now = uptime();
    keys_.claim(keyCode);
    // Only a fresh snapshot, allowed focus and a direct canvas hit together start the scrub now. A
    // snapshot 0.6 s old, or a canvas accepted by nearness, leaves it arming until publish()
    // starts it.
    arming_ = !(isFresh && focus == LightroomInputFocus::State::allowed && directCanvas);
    log().notice(
        "mode=%{public}s press=claimed contextMs=%ld focus=%{public}s pending=%{bool}d retryCanvas=%{bool}d "
        "systemCanvas=%{bool}d",
        {mode(), contextMs, std::string(toString(focus)), arming_, retryCanvas, systemCanvas});
    // An observer that runs at once finds the key claimed, while the target, pointer intent and
    // active slot are written only afterwards.
    platform.notifications.post(CompanionModel::kWillBegin, this);
    // A press accepted by nearness does not renew the proof; otherwise a chain of close presses
    // could carry it ever further from the point really tested.
    if (directCanvas) lastCanvas() = CanvasProof{contextSnapshot->main, contextSnapshot->pid, pointer, now};
    hardwareLostAt_.reset();
    keySeenDown_ = false;
    pressedAt_ = now;
    armedAt_ = now;
    // An empty activeSnapshot_ is what makes refresh() scan instead of checking the canvas, so an
    // armed press must clear it.
    if (arming_) {
        currentTarget_.reset();
        activeSnapshot_.reset();
    } else {
        currentTarget_ = value;
        activeSnapshot_ = contextSnapshot;
    }
    // From here the other scrub's refresh stops before it starts a background job.
    activeSlot() = weak_from_this();
    pointer_ = intent;
    motion_ = MotionStats{};
    gestureTool_ = tool.value_or("-");
    // Taking the statistics also clears them, so the tally begins again with this press.
    writer_.takeStats();
    banner_->updateBrushSize(true, arming_ ? std::nullopt : std::optional<double>(*value * 100), caption());
    if (arming_) {
        // Asks for the scan now instead of at the next tick; if a job still holds the slot, a
        // later tick tries again.
        refresh();
    } else {
        startCursorHold();
    }
    return true;
}

// Claims a press for which no usable Size slider is known yet. Because there is no snapshot to
// lean on, the tests are stricter than in pressDecision: the window hit must be the main window
// itself and the focus must be allowed, not merely unblocked. Nothing is changed until all of them
// pass.
bool BrushSizeScrubController::waitForRetouchSize(std::int64_t keyCode, Point point) {
    Platform& platform = Platform::current();
    // 1. Lightroom in front, and the pointer over one of its windows.
    auto front = ForegroundCursorHold::shared().effectiveFrontmost();
    if (!LightroomClassic::isLightroom(front)) return false;
    const std::int32_t pid = front->processIdentifier();
    AXElementRef owner = WindowHitOwnership::element(point, pid);
    if (!owner) return false;
    // 2. Over the main window itself.
    const BrushSizeAX io{uptime() + kMainWindowBudget};
    const AXElementRef app = platform.accessibilityElements.createApplication(pid);
    auto main = io.value(app, AXAttribute::mainWindow);
    if (!main || !main->isElement() || !axEqual(main->element(), owner)) return false;
    auto frame = io.frame(main->element());
    if (!frame) return false;
    // 3.
    if (LightroomInputFocus::query(pid) != LightroomInputFocus::State::allowed) return false;
    ScrubPointerIntent intent;
    intent.capture(point, *frame);
    if (!intent.anchor() || keys_.ownedKey() || keyCode != keys_.binding().keyCode) return false;
    // 4. Claimed: the scrub starts once a scan finds Spot Removal's Size slider.
    const double now = uptime();
    keys_.claim(keyCode);
    platform.notifications.post(CompanionModel::kWillBegin, this);
    hardwareLostAt_.reset();
    keySeenDown_ = false;
    pressedAt_ = now;
    arming_ = true;
    // Gives the arming 1.2 s instead of 0.7 s, and makes publish() ignore snapshots that are not
    // of the retouch Size slider.
    waitingForRetouchSize_ = true;
    armedAt_ = now;
    activeSlot() = weak_from_this();
    pointer_ = intent;
    motion_ = MotionStats{};
    gestureTool_ = "dust";
    writer_.takeStats();
    banner_->updateBrushSize(true, std::nullopt, "Brush size");
    log().notice("mode=size press=waiting-retouch-control");
    refresh();
    return true;
}

}  // namespace kestrune
