// Shift-clicks on the "Masks" header: the pending press through its release, and the watch that
// keeps the header's highlight only while the pointer stays on it.
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Foundation/ModifierRole.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {
namespace {

namespace Type = SessionEventType;
// Compared with the label labelHit returns. updateHighlight spells out the same text itself, so
// the two must change together.
constexpr const char* kHeaderLabel = "@mask-group-header";
constexpr double kWatchInterval = 0.1;

}  // namespace

// Taken afresh at the release and compared with the context stored at the press, so any difference
// in between makes the click void. It uses the wall clock, while the length of the press is
// measured in uptime.
std::optional<MaskGroupClickContext> ShiftClickSyncMonitor::maskGroupClickContext() const {
    return MaskGroupClickContext::read(relativeDirectory, Platform::current().clock.now());
}

// Returns false at once when no press is pending. While one is, drags and the release return true,
// and everything else returns false even if it cancels the press.
bool ShiftClickSyncMonitor::finishMaskGroupClick(std::uint32_t type, const SessionEvent& event) {
    auto& press = maskGroupGesture.press;
    if (!press) return false;
    const std::uint64_t flags = event.flags();
    // Shift must be the only modifier: with Shift and Option both down, the masked flags differ
    // from the plain Shift value and the test fails.
    const bool shiftClick = tracked_ && tracked_->developModuleAvailable.get() && lightroomFrontmost() &&
                            held(ModifierRole::parameterSync, flags) &&
                            (flags & SessionEventFlags::modifierKeys) == SessionEventFlags::shift;
    // The mark is never taken back, so letting go of Shift and pressing it again before the
    // release does not revive the click.
    if (!shiftClick) press->cancelled = true;
    auto& platform = Platform::current();
    switch (type) {
    case Type::leftMouseDown:
        // A second mouse-down means the earlier press never saw its release, so it is dropped
        // rather than paired with a later one.
        press.reset();
        return false;
    case Type::leftMouseUp: {
        const Point location = event.location();
        bool eligible = false;
        if (shiftClick) {
            auto target = labelHit(location);
            eligible = target && target->label == kHeaderLabel;
        }
        // The press is cleared here whether or not the click counts.
        auto command = maskGroupGesture.release(location, maskGroupClickContext(), eligible, platform.clock.uptime());
        hideHighlight();
        if (command) {
            std::weak_ptr<ShiftClickSyncMonitor> weak = weak_from_this();
            // Sent from a later pass of the main loop. The monitor may be gone by then, hence the
            // weak reference, and allowDevelopAction is asked at that moment, not at the release.
            platform.mainLoop.async([weak, command = *command] {
                auto self = weak.lock();
                if (!self || !self->service_) return;
                if (self->service_->allowDevelopAction()) self->service_->performRaw("sync:" + command);
            });
        }
        return true;
    }
    case Type::leftMouseDragged:
        hideHighlight();
        if (press && MaskGroupHeaderGesture::beyondSlop(press->point, event.location())) press->cancelled = true;
        return true;
    case Type::rightMouseDown:
    case Type::keyDown:
    case Type::flagsChanged:
    case Type::scrollWheel:
        // The press is cancelled but kept, so its mouse-up is still recognized and returns true.
        press->cancelled = true;
        return false;
    default:
        return false;
    }
}

void ShiftClickSyncMonitor::watchMaskGroupHighlight() {
    if (currentHoverLabel != std::optional<std::string>(kHeaderLabel) || !labels.maskGroupHoverWindow || !currentHoverFrame) {
        return;
    }
    // hideHighlight raises the same counter, so a callback from before a hide or a newer watch
    // finds a different number and does nothing.
    const std::int64_t revision = ++maskGroupHoverRevision;
    const Rect hoverFrame = *currentHoverFrame;
    const auto window = *labels.maskGroupHoverWindow;
    std::weak_ptr<ShiftClickSyncMonitor> weak = weak_from_this();
    // The watch shares this timer slot with the delayed hide. While it is armed,
    // scheduleHighlightHide returns without adding its own timer.
    if (pendingHighlightHide) pendingHighlightHide->cancel();
    pendingHighlightHide =
        Platform::current().mainLoop.scheduleTimer(kWatchInterval, false, RunLoopMode::common, [weak, revision, hoverFrame, window] {
            auto self = weak.lock();
            if (!self || self->maskGroupHoverRevision != revision ||
                self->currentHoverLabel != std::optional<std::string>(kHeaderLabel) ||
                self->currentHoverFrame != std::optional<Rect>(hoverFrame)) {
                // The slot is left alone here, since it may already hold a newer timer.
                return;
            }
            self->pendingHighlightHide.reset();
            auto& platform = Platform::current();
            auto pointer = platform.eventTaps.createEvent();
            const bool keep = lightroomFrontmost() && platform.windowServer.pressedMouseButtons() == 0 && pointer &&
                              hoverFrame.contains(pointer->location()) && frame(window.element) == std::optional<Rect>(window.frame);
            if (keep) {
                // The timer fires once, so each successful check arms the next one 0.1 s later.
                self->watchMaskGroupHighlight();
            } else {
                self->hideHighlight();
            }
        });
}

}  // namespace kestrune
