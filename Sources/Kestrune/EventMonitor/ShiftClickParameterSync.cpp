// Shift-click parameter sync: the last consumer of the shared tap.
#include "CorrectionFeature/SafeAXHitTest.hpp"
#include "Kestrune/EventMonitor/ParameterClickWindowGate.hpp"
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Foundation/ModifierRole.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"

namespace kestrune {
namespace {

constexpr std::uintmax_t kMaximumSelectionFileSize = 4096;

// Block and mask syncs need several photos selected.
bool needsSelection(const std::string& label) { return label.starts_with("@block:") || label.starts_with("@tracked:mask:"); }

}  // namespace

// Nullopt means the count is unknown (no readable text, invalid UTF-8 or no integer);
// selectionAllowsSync() treats that like too few photos.
std::optional<std::int64_t> ShiftClickSyncMonitor::selectionCount() const {
    auto text = Files::readRegularFile(relativeDirectory / kSelectionFileName, kMaximumSelectionFileSize);
    if (!text || !Unicode::isValidUtf8(*text)) return std::nullopt;
    return Unicode::parseInteger(Unicode::trimmed(*text));
}

bool ShiftClickSyncMonitor::selectionAllowsSync() const {
    auto count = selectionCount();
    if (!count || *count < 2) return false;
    auto modified = Files::modificationDate(relativeDirectory / kSelectionFileName);
    // The count holds only while its file is recent, so a number left from an earlier selection
    // does not open the sync.
    return modified && Platform::current().clock.now() - *modified < kSelectionFreshness;
}

// True means the event is swallowed. The sync itself is queued on the main loop, because the tap
// waits for this answer before the event can go on.
bool ShiftClickSyncMonitor::interceptShiftClick(const SessionEvent& event) {
    const std::uint32_t type = event.type();
    // The release of a swallowed press is swallowed as well, so Lightroom gets no mouse-up without
    // its mouse-down.
    if (type == SessionEventType::leftMouseUp && suppressSyncMouseUp) {
        suppressSyncMouseUp = false;
        return true;
    }
    if (type != SessionEventType::leftMouseDown) return false;
    // A new press: the release of an earlier swallowed press is not coming any more.
    suppressSyncMouseUp = false;

    auto& platform = Platform::current();
    const std::uint64_t flags = event.flags();
    if (!tracked_ || !tracked_->developModuleAvailable.get()) return false;
    const auto screens = platform.windowServer.screens();
    // With no pointer or no screen known, the window gate is skipped and the remaining checks
    // decide.
    auto pointer = platform.windowServer.pointerLocation();
    if (pointer && !screens.empty() &&
        ParameterClickWindowGate::blocks(flippedPoint(*pointer, screens.front().frame.height()))) {
        return false;
    }
    if (!held(ModifierRole::parameterSync, flags) || !lightroomFrontmost()) return false;

    const Point location = event.location();
    auto target = labelHit(location);
    if (!target) {
        // No label lies under the click, so the element there decides: a failed hit test or a
        // button leaves the click to Lightroom.
        AXElementRef element;
        AXElementRef systemWide = platform.accessibilityElements.createSystemWide();
        if (SafeAXHitTest::copyElement(systemWide, static_cast<float>(location.x), static_cast<float>(location.y), element) !=
                kAXErrorSuccess ||
            !element || stringValue(element, AXAttribute::role) == std::optional<std::string>(AXRole::button)) {
            return false;
        }
        // A click just beside a section header's text still means the header.
        for (double dx : {-kSideProbe, kSideProbe}) {
            auto probe = labelHit(Point{location.x + dx, location.y});
            if (probe && probe->label.starts_with("@block:")) {
                target = probe;
                break;
            }
        }
        if (!target) return false;
    }

    if (target->label == "@mask-group-header") {
        // The mask-group header takes Shift alone; Shift-Command, for example, passes through. The
        // label is then looked up a second time, and the press is claimed only if it is still the
        // same.
        if ((flags & SessionEventFlags::modifierKeys) != SessionEventFlags::shift) return false;
        auto again = labelHit(location);
        if (!again || again->label != target->label) return false;
        auto context = maskGroupClickContext();
        if (!context) return false;
        // The press is only recorded here. suppressSyncMouseUp stays false, and the later events
        // reach finishMaskGroupClick(), which the tap asks before this method.
        maskGroupGesture.press = MaskGroupHeaderGesture::Press{location, again->frame, *context, platform.clock.uptime(), false};
        hideHighlight();
        return true;
    }

    std::weak_ptr<ShiftClickSyncMonitor> weak = weak_from_this();
    // Set before the selection check because the press is swallowed on both paths below, with the
    // message as with the sync.
    suppressSyncMouseUp = true;
    if (needsSelection(target->label) && !selectionAllowsSync()) {
        platform.mainLoop.async([weak] {
            if (auto self = weak.lock()) self->showRelativeMessage(kSelectMultiplePhotos, false, false);
        });
        return true;
    }
    // The label is captured by value, since `target` is gone by the time the main loop runs this.
    platform.mainLoop.async([weak, label = target->label, location] {
        if (auto self = weak.lock()) self->handle(label, location);
    });
    return true;
}

void ShiftClickSyncMonitor::handle(const std::string& label, Point point) {
    if (label == "@mask-group-header" || !label.starts_with("@")) return;
    // Dropping the "@" turns "@block:Tone" into "sync:block:Tone".
    if (service_ && service_->allowDevelopAction()) service_->performRaw("sync:" + label.substr(1));
    if (!needsSelection(label)) acknowledgeParameterClick(label, point);
}

}  // namespace kestrune
