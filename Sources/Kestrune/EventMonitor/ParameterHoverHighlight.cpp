// The parameter hover highlight: a soft panel over the Develop caption under the pointer.
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/EventMonitor/RelativePanelView.hpp"
#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Platform.hpp"
#include "Platform/UserDefaults.hpp"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

constexpr double kRevalidateAfter = 0.05;
constexpr double kLookupBudget = 0.06;
constexpr double kSlowLookup = 0.012;
constexpr double kLongestPause = 0.4;
constexpr double kHideDelay = 0.08;
constexpr double kScrollQuiet = 0.2;
constexpr double kMaximumWidth = 600;
constexpr double kMaximumHeight = 44;
constexpr double kFlashFrame = 1.0 / 60;

// A switch that was never set counts as on; only a stored false turns the highlight off.
bool highlightEnabled() {
    auto& defaults = UserDefaults::standard();
    return !defaults.contains(ShiftClickSyncMonitor::kHighlightSwitch) ||
           defaults.boolean(ShiftClickSyncMonitor::kHighlightSwitch);
}

}  // namespace

// Runs one lookup for a pointer position and shows, keeps or hides the panel. Cheap exits come
// first: feature off, scroll gate closed, a result still fresh, or a pause after a slow lookup.
void ShiftClickSyncMonitor::updateHighlight(Point point) {
    auto& platform = Platform::current();
    if (!tracked_ || !tracked_->developModuleAvailable.get() || !highlightEnabled()) {
        hideHighlight();
        return;
    }
    const double now = platform.clock.uptime();
    auto revision = hoverScrollGate.beginLookup(now, point);
    if (!revision) {
        hideHighlight();
        return;
    }
    const bool shown = highlightPanel && highlightPanel->isVisible();
    // Within 50 ms of the last lookup, a pointer still inside the shown caption needs no new one.
    if (shown && currentHoverFrame && currentHoverFrame->contains(point) && now - hoverValidatedAt < kRevalidateAfter) return;
    // During a pause the last result stands. The panel is only scheduled to hide once the pointer
    // has left the caption by more than a small margin.
    if (now < hoverBudget.pausedUntil) {
        if (!currentHoverFrame) return;
        if (!widened(*currentHoverFrame, 5, 3).contains(point)) scheduleHighlightHide();
        return;
    }
    // Limits the label lookup to 60 ms. The limit is lifted at the end of this method, so a return
    // added between here and there would leave the old deadline in force.
    labels.hoverDeadline = now + kLookupBudget;
    hoverValidatedAt = now;

    std::optional<DevelopLabelTarget> target = labelHit(point);
    // The switch is read again because it may have changed while the label was looked up.
    if (!highlightEnabled()) target.reset();
    std::optional<Rect> appKit;
    // A larger frame is treated as no caption at all, so the panel cannot cover a whole section.
    if (target && target->frame.width() <= kMaximumWidth && target->frame.height() <= kMaximumHeight) {
        appKit = appKitFrame(target->frame);
    }
    const double after = platform.clock.uptime();
    // A miss hides the panel after a delay and only outside the margin, so crossing a small gap
    // between captions does not make it flicker.
    if (!appKit) {
        if (!currentHoverFrame || !widened(*currentHoverFrame, 5, 3).contains(point)) scheduleHighlightHide();
    } else if (hoverScrollGate.revision != *revision || hoverScrollGate.needsFreshMove || !std::isfinite(after) ||
               after < hoverScrollGate.quietUntil) {
        hideHighlight();
    } else {
        // The pointer is on a caption again, so a hide still waiting must not fire. This also
        // stops the mask header's watch, which is armed again below if it still applies.
        if (pendingHighlightHide) {
            pendingHighlightHide->cancel();
            pendingHighlightHide.reset();
        }
        // The pointer may have moved on during the lookup. When its position cannot be read, the
        // result is accepted as it is.
        auto pointer = platform.windowServer.pointerLocation();
        if (!pointer || widened(target->frame, 4, 2).contains(*pointer)) {
            // Built at the first hit and reused afterwards; hiding only orders it out.
            if (!highlightPanel) {
                PanelSettings settings;
                settings.title = "Parameter highlight";
                settings.level = WindowLevel::floating;
                settings.collectionBehavior = CollectionBehavior::canJoinAllSpaces | CollectionBehavior::fullScreenAuxiliary;
                settings.opaque = false;
                settings.hasShadow = false;
                // Clicks must reach Lightroom's caption beneath the panel.
                settings.ignoresMouseEvents = true;
                settings.movable = false;
                highlightPanel = platform.panels.makePanel(*appKit, settings);
                // Without a widget application the panel exists but has no content, and
                // redrawHighlight then does nothing.
                if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
                    highlightWindow = std::make_unique<FloatingPanel>(highlightPanel);
                    // The highlight marks the caption's area wherever the screen shows it.
                    highlightWindow->setSizing(SessionScreen::Sizing::area);
                    highlightContent = new ParameterHighlightWidget(highlightView);
                    highlightWindow->setContent(highlightContent);
                }
            }
            // A flash belongs to the label that was clicked and must not carry over to the next
            // one.
            if (currentHoverLabel != std::optional<std::string>(target->label)) highlightView.removeFlash();
            if (!target->frame.contains(point)) {
                hideHighlight();
            } else if (target->label == "@mask-group-header") {
                // The header's own highlight rectangle, kept only while the pointer stays on it.
                auto highlight = labels.maskGroupHoverHighlight;
                auto shownFrame = highlight ? appKitFrame(*highlight) : std::nullopt;
                if (!shownFrame) {
                    hideHighlight();
                } else {
                    // Label and frame must be set before the watch starts, because
                    // watchMaskGroupHighlight returns at once without them.
                    currentHoverLabel = target->label;
                    currentHoverFrame = target->frame;
                    showHighlightPanel(*shownFrame);
                    watchMaskGroupHighlight();
                }
            } else {
                currentHoverLabel = target->label;
                currentHoverFrame = target->frame;
                showHighlightPanel(*appKit);
            }
        }
    }
    labels.hoverDeadline = std::numeric_limits<double>::infinity();
    const double duration = platform.clock.uptime() - now;
    // A lookup longer than 12 ms is followed by a pause of three times its length: 20 ms gives 60
    // ms, and 200 ms gives the cap of 400 ms rather than 600.
    hoverBudget.pausedUntil = duration > kSlowLookup ? platform.clock.uptime() + std::min(duration * 3, kLongestPause) : 0;
}

// Requires an existing panel. Moving or resizing it ends a running flash, which would otherwise
// continue in the new place.
void ShiftClickSyncMonitor::showHighlightPanel(const Rect& frame) {
    if (highlightPanel->frame() != frame) highlightView.removeFlash();
    highlightPanel->setFrameOrigin(frame.origin);
    highlightPanel->setContentSize(frame.size);
    highlightPanel->orderFrontRegardless();
    redrawHighlight();
}

// Draws the current moment and runs the animation: the first call during a flash starts a
// repeating timer, which calls back here until the flash is over and then cancels itself.
void ShiftClickSyncMonitor::redrawHighlight() {
    if (!highlightContent) return;
    const double now = Platform::current().clock.uptime();
    highlightContent->setTime(now);
    if (!highlightView.isFlashing(now)) {
        if (highlightFlashTimer) highlightFlashTimer->cancel();
        highlightFlashTimer.reset();
        return;
    }
    if (highlightFlashTimer) return;
    std::weak_ptr<ShiftClickSyncMonitor> weak = weak_from_this();
    highlightFlashTimer = Platform::current().mainLoop.scheduleTimer(kFlashFrame, true, RunLoopMode::common, [weak] {
        if (auto self = weak.lock()) self->redrawHighlight();
    });
}

// Brings all hover state back to nothing, and can be called when nothing is shown.
void ShiftClickSyncMonitor::hideHighlight() {
    // Minus infinity makes the last validation look old, so the next pointer move cannot skip its
    // lookup.
    hoverValidatedAt = -std::numeric_limits<double>::infinity();
    ++maskGroupHoverRevision;
    labels.forgetMaskGroupHover();
    if (pendingHighlightHide) {
        pendingHighlightHide->cancel();
        pendingHighlightHide.reset();
    }
    currentHoverFrame.reset();
    currentHoverLabel.reset();
    // The flash is removed before the redraw so that the redraw also stops the animation timer.
    highlightView.removeFlash();
    redrawHighlight();
    if (highlightPanel) highlightPanel->orderOut();
}

void ShiftClickSyncMonitor::scheduleHighlightHide() {
    // The first timer stands. Further moves outside the caption do not push the hide back.
    if (pendingHighlightHide) return;
    std::weak_ptr<ShiftClickSyncMonitor> weak = weak_from_this();
    pendingHighlightHide =
        Platform::current().mainLoop.scheduleTimer(kHideDelay, false, RunLoopMode::common, [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->pendingHighlightHide.reset();
            auto pointer = Platform::current().windowServer.pointerLocation();
            // The position is checked when the timer fires, so a pointer that came back within the
            // 80 ms keeps the highlight.
            if (!self->currentHoverFrame || !pointer || !widened(*self->currentHoverFrame, 5, 3).contains(*pointer)) {
                self->hideHighlight();
            }
        });
}

void ShiftClickSyncMonitor::invalidateHighlightForScroll(std::optional<Point> pointer) {
    const double now = Platform::current().clock.uptime();
    // A lookup in progress holds the old revision and discards its result when it sees this
    // change.
    ++hoverScrollGate.revision;
    // Each scroll event extends the quiet time to 0.2 s from now, and never shortens one that ends
    // later.
    hoverScrollGate.quietUntil = std::max(hoverScrollGate.quietUntil, now + kScrollQuiet);
    hoverScrollGate.scrollPointer = pointer;
    hoverScrollGate.needsFreshMove = true;
    // Scrolling moves the captions, so stored positions no longer match the screen.
    labels.clearGeometry();
    labels.hoverWindowBounds.reset();
    hideHighlight();
}

// Flashes only if the clicked label is the one highlighted and both the click's point and the
// pointer's present position lie inside its frame.
void ShiftClickSyncMonitor::acknowledgeParameterClick(const std::string& label, Point point) {
    if (!highlightPanel || !highlightPanel->isVisible() || currentHoverLabel != std::optional<std::string>(label) ||
        !currentHoverFrame || !currentHoverFrame->contains(point) || !lightroomFrontmost()) {
        return;
    }
    auto& platform = Platform::current();
    auto pointer = platform.windowServer.pointerLocation();
    if (!pointer || !currentHoverFrame->contains(*pointer)) return;
    highlightView.acknowledgeClick(platform.systemSettings.reduceMotion(), platform.clock.uptime());
    redrawHighlight();
}

}  // namespace kestrune
