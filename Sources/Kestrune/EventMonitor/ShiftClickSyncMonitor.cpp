/*
 * Watches keyboard and mouse input and routes it to the feature that owns it. A global monitor
 * feeds process(), which looks after hovering and the highlight, while the click tap feeds
 * tapCallback(), whose order of consumers decides whether Lightroom receives an event. start()
 * sets up both once Accessibility permission is there and then starts the relative loop. Both
 * paths share the state of the Command taps, the relative drag and the highlight. Deferred work
 * holds the monitor weakly, so a call that comes after its end does nothing.
 */
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"

#include "CorrectionFeature/AccessibilityPromptGate.hpp"
#include "CorrectionFeature/BannerPanel.hpp"
#include "CorrectionFeature/EventTapWatchdog.hpp"
#include "Kestrune/Commands/KeyboardActionController.hpp"
#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/EventMonitor/EventTapHealth.hpp"
#include "Kestrune/EventMonitor/RelativePanelView.hpp"
#include "Kestrune/Foundation/KeyboardLayoutInfo.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/Foundation/ModifierRole.hpp"
#include "Kestrune/Interface/WidgetDragSession.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Platform.hpp"
#include "Platform/UserDefaults.hpp"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

namespace Type = SessionEventType;
// Bounds the walk up the Accessibility parents in visibleFrame(), so a very deep or circular chain
// still ends.
constexpr int kMaximumParentLevels = 10;

bool isLeftMouse(std::uint32_t type) {
    return type == Type::leftMouseDown || type == Type::leftMouseUp || type == Type::leftMouseDragged;
}

}  // namespace

// Starts from Z's ANSI key code, 6, and asks for its code in the current layout: on a German
// keyboard Z sits where an ANSI one has Y.
std::uint16_t ShiftClickSyncMonitor::zKeyCode() {
    return KeyboardLayoutInfo::localized(RecordedShortcut{6, 0, "Z"}).keyCode;
}

ShiftClickSyncMonitor::ShiftClickSyncMonitor(LightroomMenuService& service, TrackedEditsService& tracked)
    : relativeDirectory(Platform::current().home.pluginExchange()),
      labels(relativeDirectory),
      service_(&service),
      tracked_(&tracked) {}

// The monitor has to be owned by a shared_ptr, as it is here: start() and other methods call
// weak_from_this(), which gives an empty pointer for an object held otherwise, and their callbacks
// would then do nothing.
std::shared_ptr<ShiftClickSyncMonitor> ShiftClickSyncMonitor::make(LightroomMenuService& service,
                                                                  TrackedEditsService& tracked) {
    auto monitor = std::make_shared<ShiftClickSyncMonitor>(service, tracked);
    // Lightroom's own Auto Sync switch, read afresh for a copy request: only while Lightroom is in
    // front, and none while the switch is unknown (the menu item's check mark is no answer here).
    std::weak_ptr<ShiftClickSyncMonitor> weak = monitor;
    tracked.freshNativeAutoSyncForCopy = [weak]() -> std::optional<bool> {
        auto self = weak.lock();
        auto front = LightroomClassic::frontmost();
        if (!self || !front) return std::nullopt;
        return self->nativeAutoSync.direct->read(front->processIdentifier(), LightroomLabels::current());
    };
    // The monitor owns the lease keeper and these operations lead back to the monitor. They hold
    // it weakly, because a shared pointer would close a cycle and neither object would be freed.
    // An unreadable switch is reported as a default NativeAutoSyncControl.
    AutoSyncLeaseKeeper::Operations operations;
    operations.readControl = [weak] {
        auto self = weak.lock();
        return self ? self->nativeAutoSync.read().value_or(NativeAutoSyncControl{}) : NativeAutoSyncControl{};
    };
    operations.isEnabled = axElementEnabled;
    operations.setRelativeState = [weak](const std::string& text) {
        if (auto self = weak.lock()) self->relativeState = text;
    };
    operations.setStatus = [weak](const std::string& text) {
        if (auto self = weak.lock()) self->setWidgetStatus(text);
    };
    monitor->autoSyncLease = std::make_unique<AutoSyncLeaseKeeper>(std::move(operations), UserDefaults::standard());
    return monitor;
}

// The timer and the tap are ended explicitly. A callback that still arrives finds its weak pointer
// expired and does nothing.
ShiftClickSyncMonitor::~ShiftClickSyncMonitor() {
    if (permissionTimer) permissionTimer->cancel();
    if (clickEventTap) clickEventTap->invalidate();
}

bool ShiftClickSyncMonitor::lightroomFrontmost() { return LightroomClassic::isFrontmost(); }

// May run many times: the permission timer calls it again until the process is trusted, and a set
// `monitor` marks the set-up as done. Only the first call goes through the prompt gate; the later
// ones just query the trust.
void ShiftClickSyncMonitor::start() {
    auto& platform = Platform::current();
    bool trusted = false;
    if (!didRequestPermission) {
        didRequestPermission = true;
        trusted = AccessibilityPromptGate::check("click-monitor");
    } else {
        trusted = platform.accessibility.isProcessTrusted();
    }
    std::weak_ptr<ShiftClickSyncMonitor> weak = weak_from_this();
    if (!trusted) {
        if (!permissionTimer) {
            permissionTimer = platform.mainLoop.scheduleTimer(kPermissionRetryInterval, true, RunLoopMode::defaultMode,
                                                              [weak] {
                                                                  if (auto self = weak.lock()) self->start();
                                                              });
        }
        return;
    }
    if (permissionTimer) {
        permissionTimer->cancel();
        permissionTimer.reset();
    }
    if (monitor) return;
    // Set before paceRelativeLoop() is called below, which returns at once while `monitor` is
    // empty.
    monitor = platform.eventTaps.addGlobalMonitor(kGlobalMonitorMask, [weak](const SessionEvent& event) {
        if (auto self = weak.lock()) self->process(event);
    });
    installClickEventTap();
    paceRelativeLoop();
}

// Chooses the loop's interval from the state at the time of the call. The idle interval needs all
// of these: a click tap, no widget drag, no pending hand-off, no permanent Auto Sync target and
// modifiers that leave the relative tick inactive. A later change of state alters the pace only
// when this is called again.
void ShiftClickSyncMonitor::paceRelativeLoop() {
    if (!monitor) return;
    // Without the click tap nothing but the loop sees a modifier change, so it keeps its full pace.
    const bool throttled = clickEventTap && !WidgetDragSession::active() && !commandDoubleTapHandoff.deadline &&
                           !permanentAutoSyncTarget && !relativeTickActive(Platform::current().windowServer.modifierFlags());
    std::weak_ptr<ShiftClickSyncMonitor> weak = weak_from_this();
    relativeTimer.pace(throttled ? kIdleReadInterval : kRelativeInterval, [weak] {
        if (auto self = weak.lock()) self->updateRelativeMode();
    });
}

void ShiftClickSyncMonitor::installClickEventTap() {
    if (clickEventTap) return;
    std::weak_ptr<ShiftClickSyncMonitor> weak = weak_from_this();
    // The monitor is held weakly: a tap that outlives it passes everything.
    auto tap = Platform::current().eventTaps.createSessionTap(kTapEventMask, [weak](std::uint32_t type, SessionEvent& event) {
        auto self = weak.lock();
        return self ? self->tapCallback(type, event) : TapVerdict::pass;
    });
    // Without the tap the monitor goes on working: process() then handles Shift-clicks itself, but
    // it can only watch them, not swallow them.
    if (!tap) {
        EventTapHealth::setClickTapFailed(true);
        return;
    }
    EventTapHealth::setClickTapFailed(false);
    clickEventTap = tap;
    clickEventTap->setEnabled(true);
    EventTapWatchdog::shared().registerTap(clickEventTap);
}

void ShiftClickSyncMonitor::resetDoubleTap() { commandDoubleTap = CommandDoubleTapGesture{}; }

// Forgets the two taps only, whereas resetDoubleTap() puts the whole gesture back to its initial
// state.
void ShiftClickSyncMonitor::resetCommandTaps() {
    commandDoubleTap.pressed.reset();
    commandDoubleTap.firstRelease.reset();
}

// Clearing the deadline cancels a pending hand-off, and raising the generation means that a number
// noted before this input no longer matches.
void ShiftClickSyncMonitor::advanceHandoff() {
    ++commandDoubleTapHandoff.inputGeneration;
    commandDoubleTapHandoff.deadline.reset();
}

// The flag is set at once, so the rest of the current event already sees it; the Auto Sync update
// waits for the main loop and does not hold up the tap.
void ShiftClickSyncMonitor::suppressCommand() {
    commandSuppressed = true;
    std::weak_ptr<ShiftClickSyncMonitor> weak = weak_from_this();
    Platform::current().mainLoop.async([weak] {
        if (auto self = weak.lock()) self->updateCommandAutoSync(std::nullopt);
    });
}

// Input may have been lost while the tap was off. Gestures that wait for a release or a second tap
// are therefore broken off, so that an unrelated later event cannot complete them.
void ShiftClickSyncMonitor::handleTapDisabled() {
    relativePreparingClickGate.ownsPress = false;
    // The release of a swallowed Shift-click may never come now.
    suppressSyncMouseUp = false;
    relativeRetryClick = false;
    // Traced before the drag is cleared and the state overwritten below, because the sample
    // records both.
    if (relativeHeld || relativeParameter) traceRelative(RelativeClientPhase::tapInterrupted, std::nullopt);
    KeyboardActionController::shared().interrupt();
    BrushSizeScrubController::shared().invalidate("tap-interrupted");
    BrushSizeScrubController::feather().invalidate("tap-interrupted");
    // A new event is made just for its location, since this method is given none.
    auto fresh = Platform::current().eventTaps.createEvent();
    invalidateHighlightForScroll(fresh ? std::optional<Point>(fresh->location()) : std::nullopt);
    // The press is kept and only marked as cancelled: finishMaskGroupClick() is asked about later
    // events only while a press exists.
    if (maskGroupGesture.press) maskGroupGesture.press->cancelled = true;
    resetDoubleTap();
    advanceHandoff();
    relativeParameter.reset();
    relativeState = kInterruptedState;
    // Switched on again last, when no state from before the interruption is left, and only if the
    // watchdog allows it.
    if (clickEventTap && EventTapWatchdog::shared().mayEnableTaps()) clickEventTap->setEnabled(true);
}

// The first step that returns ends the walk, so the order is part of the behaviour: moving a step
// changes which feature wins an event and which observers get to see it. A swallowed event does
// not reach Lightroom; a passed one does.
TapVerdict ShiftClickSyncMonitor::tapCallback(std::uint32_t type, SessionEvent& event) {
    const std::uint64_t flags = event.flags();

    // 1. The system switched the tap off.
    if (Type::isTapDisabled(type)) {
        handleTapDisabled();
        return TapVerdict::pass;
    }

    // 2. The widget is being dragged.
    if (WidgetDragSession::active()) {
        // Repeated for each event during the drag, so a Command tap before it and one after it
        // make no double tap.
        resetDoubleTap();
        advanceHandoff();
        return TapVerdict::pass;
    }

    // 3. The relative gesture's early-mouse gate.
    if (type == Type::leftMouseDragged && relativePreparingClickGate.ownsPress) return TapVerdict::swallow;
    // ownsPress says that the mouse-down was swallowed. Its drags and its release are swallowed
    // too, so Lightroom does not see part of a click.
    if (type == Type::leftMouseUp && relativePreparingClickGate.ownsPress) {
        relativePreparingClickGate.ownsPress = false;
        traceRelative(RelativeClientPhase::earlyMouseFinished, flags);
        return TapVerdict::swallow;
    }
    if (type == Type::leftMouseDown) {
        const bool relativeHeldDown = held(ModifierRole::relative, flags);
        // Holds back a press made with Control alone while the gesture is still being prepared or
        // applied. With Control-Shift, or in another state, the press goes on to the later steps.
        const bool gated = lightroomFrontmost() && relativeHeldDown &&
                           (flags & SessionEventFlags::modifierKeys) == SessionEventFlags::control &&
                           (relativeState == "preparing" || relativeState == "suspendingAutoSync" ||
                            relativeState == "applying");
        // Assigned on each mouse-down that gets this far, so a new press also ends the ownership
        // of an earlier one whose release never came.
        relativePreparingClickGate.ownsPress = gated;
        if (gated) {
            relativeRetryClick = true;
            traceRelative(RelativeClientPhase::earlyMouseBlocked, flags);
            return TapVerdict::swallow;
        }
        if (relativeHeldDown) traceRelative(RelativeClientPhase::mouseDown, flags);
    }

    // Every key-down ends the Command taps and cancels a pending hand-off, before any consumer may
    // take it: a Command shortcut typed between two taps (which the engine swallows, or rewrites
    // and tags) makes them no double tap.
    if (type == Type::keyDown) {
        resetCommandTaps();
        advanceHandoff();
    }

    // 4. The key-action engine.
    if (KeyboardActionController::shared().process(type, event, service_, tracked_)) {
        // A key-down taken here never reaches step 10, so the Command hold has to be suppressed at
        // this point.
        if (type == Type::keyDown) suppressCommand();
        return TapVerdict::swallow;
    }

    // 5. The application's own key events: shown to the observers, then passed.
    if (event.integerField(SessionEventField::sourceUserData) == kOwnEventTag) {
        // This branch returns before step 10 as well. It also keeps the application's own
        // keystrokes away from the undo and drag steps, which would take them for the user's.
        if (type == Type::keyDown) suppressCommand();
        if (service_ && service_->observeSyncInput) service_->observeSyncInput(event);
        if (tracked_) tracked_->photoResetInput.observe(type, event);
        observeTrackedHistory(type, event);
        return TapVerdict::pass;
    }

    // 6. The brush size scrub, then the brush feather scrub.
    if (BrushSizeScrubController::shared().process(type, event) || BrushSizeScrubController::feather().process(type, event)) {
        // The event is swallowed before step 8, so the highlight has to be invalidated here.
        invalidateHighlightForScroll(event.location());
        return TapVerdict::swallow;
    }

    // 7. The native input hook.
    if (service_ && service_->observeSyncInput) service_->observeSyncInput(event);

    // 8. Input bookkeeping.
    if (type == Type::flagsChanged && (flags & SessionEventFlags::modifierKeys) != 0) advanceHandoff();
    // A Command hold is timed from its own press: the loop may not have seen the last release.
    if (type == Type::flagsChanged && !held(ModifierRole::autoSync, flags)) commandHeldSince.reset();
    if (type == Type::scrollWheel && lightroomFrontmost()) invalidateHighlightForScroll(event.location());
    // (A key-down advanced it before the consumers.)
    if (type == Type::leftMouseDown || type == Type::rightMouseDown || type == Type::scrollWheel ||
        type == Type::leftMouseDragged) {
        advanceHandoff();
    }

    // 9. The Command double-tap recogniser.
    observeCommandDoubleTap(type, event);

    // 10. A key pressed while Command is held makes the Command hold no Auto Sync gesture.
    if (type == Type::keyDown && held(ModifierRole::autoSync, flags) && (!commandOriginalAutoSync || commandRestoring)) {
        // A hold that has already stored the original Auto Sync state, and is not restoring it, is
        // left alone by a key press.
        suppressCommand();
    }

    // 11. A pending mask-group header press.
    if (maskGroupGesture.press && finishMaskGroupClick(type, event)) return TapVerdict::swallow;

    // 12. Relative undo.
    if (interceptRelativeUndo(type, event)) return TapVerdict::swallow;

    // 13. The photo-reset and history observers.
    if (tracked_) tracked_->photoResetInput.observe(type, event);
    // Input swallowed by the steps above is not reported from here. A Shift-click that step 15
    // swallows has already been reported as an edit.
    observeTrackedHistory(type, event);

    // 14. The relative drag passes a changed event at once.
    if (interceptRelative(type, event)) return TapVerdict::pass;

    // 15. Shift-click parameter sync.
    return interceptShiftClick(event) ? TapVerdict::swallow : TapVerdict::pass;
}

// Can only observe, since it returns no verdict. It keeps the label geometry and the highlight
// current and handles clicks only while there is no tap.
void ShiftClickSyncMonitor::process(const SessionEvent& event) {
    const std::uint32_t type = event.type();
    if (WidgetDragSession::active()) return;
    if (currentHoverLabel == std::optional<std::string>("@mask-group-header") && isLeftMouse(type)) hideHighlight();
    if (type == Type::scrollWheel || type == Type::leftMouseDown || type == Type::leftMouseDragged || type == Type::keyDown) {
        // Done before the check for Lightroom, so geometry is dropped whichever application is in
        // front: a scroll, click or key may have moved the labels.
        labels.clearGeometry();
    }
    if (type == Type::keyDown) {
        hideHighlight();
        return;
    }
    if (!lightroomFrontmost()) {
        hideHighlight();
        return;
    }
    if (type == Type::scrollWheel) {
        invalidateHighlightForScroll(event.location());
        return;
    }
    if (type == Type::mouseMoved) {
        if (BrushSizeScrubController::activeController()) return;
        const double timestamp = event.timestampSeconds();
        const double since = timestamp - lastHoverTimestamp;
        // Moves that follow too closely are skipped, judged by the events' own time stamps. A
        // negative difference is let through; otherwise a stamp that jumped back would stop
        // hovering until time caught up.
        if (since >= 0 && since < kHoverMinimumInterval) return;
        lastHoverTimestamp = timestamp;
        auto pointer = Platform::current().windowServer.pointerLocation();
        updateHighlight(pointer.value_or(event.location()));
        return;
    }
    if (isLeftMouse(type)) {
        if (clickEventTap) return;  // the tap handles clicks
        if (!held(ModifierRole::parameterSync, event.flags())) return;
        if (auto target = labelHit(event.location())) handle(target->label, event.location());
    }
}

void ShiftClickSyncMonitor::observeTrackedHistory(std::uint32_t type, const SessionEvent& event) {
    if (!tracked_ || !lightroomFrontmost()) return;
    if (type == Type::keyDown) {
        const std::uint64_t flags = event.flags();
        const bool command = (flags & SessionEventFlags::command) != 0;
        const bool controlOrOption = (flags & (SessionEventFlags::control | SessionEventFlags::option)) != 0;
        // The Z key where the current layout has it (German and French layouts move it).
        if (command && !controlOrOption && event.keyCode() == zKeyCode()) {
            const bool shift = (flags & SessionEventFlags::shift) != 0;
            // Command-Z reports an undo and Command-Shift-Z a redo. Neither may count as an edit,
            // hence the return.
            tracked_->observeHistoryInput(shift ? TrackedHistoryInput::Kind::redo : TrackedHistoryInput::Kind::undo);
            return;
        }
        // Any other key-down counts as an edit, including a plain letter or Command-Option-Z.
        tracked_->observeHistoryInput(TrackedHistoryInput::Kind::edit);
        return;
    }
    if (type == Type::leftMouseDown || type == Type::rightMouseDown || type == Type::scrollWheel) {
        tracked_->observeHistoryInput(TrackedHistoryInput::Kind::edit);
    }
}

// --- Shared Accessibility functions ---

std::optional<std::string> ShiftClickSyncMonitor::stringValue(const AXElementRef& element, const char* attribute) {
    // A missing element, a failed read and a value that is not a string all give nullopt, so
    // callers can compare the result with a role directly.
    if (!element) return std::nullopt;
    AXRead read = copyAttribute(*element, attribute);
    if (!read.ok() || !read.value.string()) return std::nullopt;
    return *read.value.string();
}

std::optional<Rect> ShiftClickSyncMonitor::frame(const AXElementRef& element) {
    if (!element) return std::nullopt;
    AXRead position = copyAttribute(*element, AXAttribute::position);
    if (!position.ok() || !position.value.point()) return std::nullopt;
    AXRead size = copyAttribute(*element, AXAttribute::size);
    if (!size.ok() || !size.value.size()) return std::nullopt;
    return Rect(*position.value.point(), *size.value.size());
}

// Cuts the element's frame down to the part its enclosing scroll areas show, going up through the
// parents and narrowing at each scroll area. A label at y 90 to 110 in an area at y 100 to 400
// leaves 100 to 110. Nullopt means that there is no frame or that the element is scrolled out of
// sight.
std::optional<Rect> ShiftClickSyncMonitor::visibleFrame(const AXElementRef& element) {
    auto running = frame(element);
    if (!running) return std::nullopt;
    AXElementRef current = element;
    for (int level = 0; level < kMaximumParentLevels; ++level) {
        AXRead parent = copyAttribute(*current, AXAttribute::parent);
        // Running out of parents is the usual end of the walk; what has been clipped so far is the
        // answer.
        if (!parent.ok() || !parent.value.isElement()) return running;
        current = parent.value.element();
        if (stringValue(current, AXAttribute::role) != std::optional<std::string>(AXRole::scrollArea)) continue;
        auto area = frame(current);
        if (!area) continue;
        const double minX = std::max(running->minX(), area->minX());
        const double minY = std::max(running->minY(), area->minY());
        const double maxX = std::min(running->maxX(), area->maxX());
        const double maxY = std::min(running->maxY(), area->maxY());
        // A remainder of 1 point or less counts as hidden. Frames that do not overlap give a
        // negative extent and end here too.
        if (maxX - minX <= 1 || maxY - minY <= 1) return std::nullopt;
        running = Rect(minX, minY, maxX - minX, maxY - minY);
    }
    return running;
}

// Converts with the first screen the frame overlaps, so a frame across two screens follows the
// earlier one in the list. Frames that merely touch at an edge do not overlap, and a frame on no
// known display gives nullopt.
std::optional<Rect> ShiftClickSyncMonitor::appKitFrame(const Rect& accessibilityFrame) {
    for (const auto& screen : Platform::current().windowServer.screens()) {
        const auto display = screen.knownDisplayBounds();
        if (!display) continue;
        const bool intersects = accessibilityFrame.minX() < display->maxX() && display->minX() < accessibilityFrame.maxX() &&
                                accessibilityFrame.minY() < display->maxY() && display->minY() < accessibilityFrame.maxY();
        if (!intersects) continue;
        const double x = screen.frame.minX() + (accessibilityFrame.minX() - display->minX());
        // Accessibility counts y downwards from the top and AppKit upwards from the bottom. On a
        // screen 900 high with both origins at 0, a frame 20 high at y = 100 lands at 900 − 100 −
        // 20 = 780.
        const double y = screen.frame.maxY() - (accessibilityFrame.minY() - display->minY()) - accessibilityFrame.height();
        return Rect(x, y, accessibilityFrame.width(), accessibilityFrame.height());
    }
    return std::nullopt;
}

void ShiftClickSyncMonitor::traceRelative(RelativeClientPhase phase, std::optional<std::uint64_t> flags) {
    // With another application in front, samples are recorded only while a relative gesture is
    // held or dragging, so a gesture that outlasts the switch is still traced.
    if (!lightroomFrontmost() && !relativeHeld && !relativeParameter) return;
    RelativeClientSample sample;
    sample.timestamp = Platform::current().clock.now();
    sample.phase = phase;
    sample.session = RelativeClientSample::sessionOf(relativeID);
    sample.state = RelativeClientSample::stateOf(relativeState);
    sample.eventModifiers = RelativeClientSample::modifiersOf(flags);
    sample.held = relativeHeld;
    sample.dragging = relativeParameter.has_value();
    sample.commandOwned = commandOriginalAutoSync.has_value();
    sample.commandPending = commandPendingAutoSync.has_value();
    sample.leaseOwned = autoSyncLease && autoSyncLease->lease().isHeld();
    RelativeClientTrace::shared().writer().enqueue(std::move(sample));
}

void ShiftClickSyncMonitor::showRelativeMessage(const std::string& text, bool fixedRelativeWidth, bool displayImmediately) {
    // Text is measured and drawn only with a widget application; without one the panel keeps its
    // first size.
    const bool widgets = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    // Asked before the panel is ordered to the front, because afterwards it no longer tells
    // whether this is the first appearance.
    const bool wasHidden = !relativePanelShown();
    if (!relativePanel) {
        // The hold banners' kind of panel: floating, on every Space, click-through, never key.
        relativePanel = BannerPanel::make(Size{kRelativePanelWidth, RelativePanelView::kMinimumHeight}, "Relative adjustment");
        if (widgets) {
            relativeWindow = std::make_unique<FloatingPanel>(relativePanel);
            relativeView = new RelativePanelView;
            relativeWindow->setContent(relativeView);
        }
    }
    relativeMessage = text;
    const auto screen = BannerPanel::screenUnderMouse();
    double width = relativePanel->frame().width();
    double height = relativePanel->frame().height();
    if (widgets) {
        if (fixedRelativeWidth) {
            // The width comes from the status and the widest change texts, not from `text`, so the
            // panel keeps its width while the number runs. Without a screen 1024 is assumed; the
            // 976 below is the same width less 48.
            width = RelativeHint::panelWidth(kRelativeStatus, screen ? screen->visibleFrame.width() : 1024);
        } else {
            width = std::min(std::ceil(RelativePanelFont::width(text)) + 40, screen ? screen->visibleFrame.width() - 48 : 976);
        }
        // Rounded down because show() takes whole points; the panel and its view then agree on the
        // width. The height depends on it through line wrapping, so it is asked for afterwards.
        width = std::floor(width);
        height = relativeView->show(text, fixedRelativeWidth, static_cast<int>(width));
    }
    relativePanel->setContentSize(Size{width, height});
    if (screen) {
        const Rect& visible = screen->visibleFrame;
        // Centring needs the final width: with the middle of the screen at 720 and a width of 300,
        // x is 570.
        relativePanel->setFrameOrigin(Point{visible.midX() - width / 2, visible.maxY() - kRelativePanelTopInset});
    }
    relativePanel->orderFrontRegardless();
    // Only a panel that was hidden is painted at once; one already on screen waits for its normal
    // repaint.
    if (displayImmediately && wasHidden && relativeWindow) relativeWindow->repaint();
}

}  // namespace kestrune
