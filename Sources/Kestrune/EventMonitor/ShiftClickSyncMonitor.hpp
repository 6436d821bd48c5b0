#pragma once

#include "Kestrune/EventMonitor/DevelopLabelSearch.hpp"
#include "Kestrune/EventMonitor/HoverScrollGate.hpp"
#include "Kestrune/EventMonitor/MaskGroupHeaderGesture.hpp"
#include "Kestrune/EventMonitor/NativeAutoSyncReader.hpp"
#include "Kestrune/EventMonitor/RelativeClientTrace.hpp"
#include "Kestrune/EventMonitor/RelativeFeedback.hpp"
#include "Kestrune/EventMonitor/RelativeHint.hpp"
#include "Kestrune/Sync/AutoSyncLease.hpp"
#include "Kestrune/EventMonitor/ParameterHighlightView.hpp"
#include "Platform/Panels.hpp"
#include "Platform/AXElement.hpp"
#include "Platform/EventTaps.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/Logger.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/PacedTimer.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/SessionEvent.hpp"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class FloatingPanel;
class LightroomMenuService;
class ParameterHighlightWidget;
class RelativePanelView;
class TrackedEditsService;

// The application's Lightroom event monitor: the shared session event tap at the head of the
// session's stream, which hands every key and mouse event to the application's consumers in one
// fixed order (the hub), and a global monitor on the other applications' events. One instance,
// created by the shell over the widget's command service and the tracked-edits service and kept
// for the life of the process. Main thread only.
class ShiftClickSyncMonitor : public std::enable_shared_from_this<ShiftClickSyncMonitor> {
public:
    // Left, right and other mouse down, up and dragged, mouse moved, key down and up, flags changed
    // and scroll wheel.
    static constexpr std::uint64_t kTapEventMask = 0xE401CFE;
    // Left mouse down and up, mouse moved, left mouse dragged, key down and scroll wheel.
    static constexpr std::uint64_t kGlobalMonitorMask = 0x400466;
    static constexpr double kPermissionRetryInterval = 1.0;
    static constexpr double kRelativeInterval = 0.025;
    static constexpr double kHoverMinimumInterval = 0.003;
    static constexpr const char* kInterruptedState = "Hold Control again \u2014 input interrupted";

    struct RelativePreparingClickGate {
        bool ownsPress = false;
    };
    struct CommandDoubleTapGesture {
        std::optional<double> pressed;
        std::optional<double> firstRelease;
        bool commandWasDown = false;
    };
    struct CommandDoubleTapHandoff {
        int inputGeneration = 0;
        std::optional<double> deadline;  // system uptime
    };
    using MaskGroupHeaderGesture = kestrune::MaskGroupHeaderGesture;

    ShiftClickSyncMonitor(LightroomMenuService& service, TrackedEditsService& tracked);
    // Creates the monitor and installs the tracked-edits service's Auto Sync reader.
    static std::shared_ptr<ShiftClickSyncMonitor> make(LightroomMenuService& service, TrackedEditsService& tracked);
    ~ShiftClickSyncMonitor();
    ShiftClickSyncMonitor(const ShiftClickSyncMonitor&) = delete;
    ShiftClickSyncMonitor& operator=(const ShiftClickSyncMonitor&) = delete;

    // Installs the global monitor, the tap and the relative-mode timer once the process is trusted,
    // else retries every second. Does nothing once the global monitor is installed.
    void start();
    // Creates the tap unless one exists.
    void installClickEventTap();
    // The tap callback: the hub.
    TapVerdict tapCallback(std::uint32_t type, SessionEvent& event);
    // The global monitor's handler.
    void process(const SessionEvent& event);
    // Reports undo, redo and edit input to the tracked-edits service.
    void observeTrackedHistory(std::uint32_t type, const SessionEvent& event);

    // The shared Accessibility functions (no time-out of their own).
    static std::optional<std::string> stringValue(const AXElementRef& element, const char* attribute);
    static std::optional<Rect> frame(const AXElementRef& element);
    static std::optional<Rect> visibleFrame(const AXElementRef& element);
    // A top-left-origin frame in the coordinates of the screen that shows it (bottom-left origin).
    static std::optional<Rect> appKitFrame(const Rect& accessibilityFrame);

    // Whether Lightroom is the frontmost application.
    static bool lightroomFrontmost();

    ObserverHandle monitor;  // the global monitor; set once start() installed the event sources
    EventTapPortPtr clickEventTap;
    TimerHandle permissionTimer;
    bool didRequestPermission = false;
    // The relative loop's timer: every kRelativeInterval while anything is held or busy, and at
    // the idle throttle's kIdleReadInterval while a tick would be throttled anyway.
    PacedTimer relativeTimer;
    std::filesystem::path relativeDirectory;
    std::string relativeState = "idle";
    std::optional<std::string> relativeParameter;
    bool relativeHeld = false;
    RelativePreparingClickGate relativePreparingClickGate;
    bool relativeRetryClick = false;
    // The relative adjustment: the gesture id of its requests, the history request a following
    // Command-Z may make, when the last request was written (uptime), and Lightroom's process then.
    std::string relativeID;
    std::optional<std::string> relativeHistoryDirection;
    bool relativeHistoryEligible = false;
    double relativeStarted = -std::numeric_limits<double>::infinity();
    std::optional<int> relativeLightroomPID;
    bool commandHintModifierWasHeld = false;
    RelativeHint relativeHint;
    RelativeRefusalNotice relativeRefusal;
    static constexpr const char* kShowRelativeHintKey = "showRelativeHint";
    // The relative panel's text for the tick while Control is held.
    std::string relativeHeldMessage() const;
    // Whether the relative gesture's texts are shown ("showRelativeHint" absent or on).
    static bool relativeHintsShown();
    // Hides a refusal notice once it has run out (unless Control is held again).
    void scheduleRelativeRefusalHide();

    static constexpr const char* kRequestFile = "Mordane.request";
    static constexpr const char* kResponseFile = "Mordane.response";
    static constexpr const char* kPreviewFile = "Mordane.preview";
    static constexpr double kArmLimit = 8.0;
    // A finish, undo or redo waits at most this long, or 0.05 s a photo when that is longer.
    static constexpr double kApplyingLimit = 15.0;
    static constexpr double kApplyingPerPhoto = 0.05;
    static constexpr const char* kReloadPlugin = "Reload the Lightroom plug-in, then hold Control again";
    static constexpr const char* kSelectTwoPhotos = "Select at least two photos";
    static constexpr const char* kCannotContactPlugin = "Cannot contact Lightroom plug-in";
    static constexpr const char* kFocusChanged = "Focus changed \u2014 hold Control again";
    static constexpr const char* kHoldControlAgain = "Hold Control again before dragging a slider";
    static constexpr const char* kWaitForGroup = "Wait for the group operation to finish, then press Undo";

    // Writes one request to the plug-in.
    void relativeRequest(const std::string& action, const std::string& parameter);
    // Tries to arm a new gesture.
    void armRelative();
    CommandDoubleTapGesture commandDoubleTap;
    CommandDoubleTapHandoff commandDoubleTapHandoff;
    // The Command hold (times are system uptime: a wall clock set back must not stall a hold).
    std::optional<double> commandHeldSince;
    bool commandSuppressed = false;
    std::optional<bool> commandOriginalAutoSync;
    double commandToggleAt = -std::numeric_limits<double>::infinity();
    std::optional<bool> commandPendingAutoSync;
    bool commandOnRequestedForCurrentHold = false;
    bool commandRestoring = false;
    std::string commandMessage;
    // The Command hold's timing lines (presses, confirmations, modifier changes and their lag).
    Logger commandTimingLog{"com.kestrune.app", "CommandAutoSync"};
    double idleAutoSyncReadAt = -std::numeric_limits<double>::infinity();
    // Lightroom's Auto Sync switch and its menu item (also the lease's control).
    NativeAutoSyncReader nativeAutoSync;
    // A double tap's permanent toggle, waiting for Lightroom to show it.
    std::optional<bool> permanentAutoSyncTarget;
    double permanentAutoSyncDeadline = -std::numeric_limits<double>::infinity();
    double permanentAutoSyncNextCheck = -std::numeric_limits<double>::infinity();
    // The relative adjustments' lease on Auto Sync.
    std::unique_ptr<AutoSyncLeaseKeeper> autoSyncLease;
    std::optional<double> lastIdlePoll;  // the relative loop's idle throttle (uptime)

    static constexpr double kCommandHoldDelay = 0.12;
    static constexpr double kIdleReadInterval = 0.25;
    // How long a press may take to show in Lightroom before it counts as failed.
    static constexpr double kPressConfirmationLimit = 2.0;
    static constexpr double kDoubleTapPress = 0.35;
    static constexpr double kDoubleTapGap = 0.5;
    static constexpr double kDoubleTapHandoff = 1.0;
    static constexpr double kPermanentConfirmation = 3.0;
    static constexpr double kPermanentCheckInterval = 0.1;
    static constexpr const char* kShowAutoSyncHintKey = "showAutoSyncHint";
    static constexpr const char* kCouldNotEnable = "Could not enable Auto Sync";
    static constexpr const char* kCouldNotRestore = "Could not restore Auto Sync \u2014 check its switch in Lightroom";

    // One step of the Command hold; true while the hold is in charge (the relative loop's tick ends).
    bool updateCommandAutoSync(std::optional<std::uint64_t> flagsOverride);
    // Flips Auto Sync for good after a double tap.
    void togglePermanentAutoSync();
    // The relative loop's tick (every 0.025 s while held or busy); it paces the loop afterwards.
    void updateRelativeMode();
    // The idle throttle's condition: whether a tick is active with these HID modifier flags.
    bool relativeTickActive(std::uint64_t flags) const;
    // The tick's steps, and the choice of the loop's interval after them.
    void relativeTick();
    void paceRelativeLoop();
    // The number of selected photos the plug-in reports in "Kestrune.selection", if readable.
    std::optional<std::int64_t> selectionCount() const;
    MaskGroupHeaderGesture maskGroupGesture;
    // Advanced by every new watch of the "Masks" header's highlight and by every hide.
    std::int64_t maskGroupHoverRevision = 0;
    std::optional<std::string> currentHoverLabel;
    double lastHoverTimestamp = 0;
    // The hover highlight: its panel and view, what it shows, its pending hide, the scroll gate
    // and the pause after a slow lookup.
    std::shared_ptr<Panel> highlightPanel;
    ParameterHighlightView highlightView;
    std::optional<Rect> currentHoverFrame;
    TimerHandle pendingHighlightHide;
    double hoverValidatedAt = -std::numeric_limits<double>::infinity();
    HoverScrollGate hoverScrollGate;
    HoverLookupBudget hoverBudget;
    static constexpr const char* kHighlightSwitch = "highlightParameters";

    // One hover lookup at the pointer (top-left screen coordinates).
    void updateHighlight(Point pointer);
    void hideHighlight();
    // Hides the highlight 0.08 s later unless the pointer is back on it.
    void scheduleHighlightHide();
    // Content scrolled or moved under the pointer.
    void invalidateHighlightForScroll(std::optional<Point> pointer);
    // Flashes the highlight after a Shift-click acted on its label.
    void acknowledgeParameterClick(const std::string& label, Point point);

    // The Develop caption search with its caches (frames, the window, the mask navigation).
    DevelopLabelSearch labels;
    // A swallowed Shift-click's release is swallowed too.
    bool suppressSyncMouseUp = false;
    // The relative panel: made on the first text and kept, with its window and content while a
    // widget application runs. `relativeMessage` is the last text put into it.
    std::shared_ptr<Panel> relativePanel;
    std::unique_ptr<FloatingPanel> relativeWindow;
    RelativePanelView* relativeView = nullptr;  // owned by relativeWindow
    std::optional<std::string> relativeMessage;
    bool relativePanelShown() const { return relativePanel && relativePanel->isVisible(); }
    static constexpr double kRelativePanelWidth = 560;
    static constexpr double kRelativePanelTopInset = 68;
    static constexpr const char* kRelativeStatus = "Relative adjustment: on";
    // Shows `text` in the relative panel, centred near the top of the screen under the pointer:
    // at the fixed relative width (a change text in the counter) or as wide as the text, drawn at
    // once when asked for and the panel was not showing.
    void showRelativeMessage(const std::string& text, bool fixedRelativeWidth, bool displayImmediately);
    void hideRelativePanel();
    // Records one step of a relative adjustment in the client trace while Lightroom is in front
    // or a gesture holds or drags.
    void traceRelative(RelativeClientPhase phase, std::optional<std::uint64_t> flags);
    // The highlight panel's window and content (while a widget application runs) and the timer
    // that redraws a flash.
    std::unique_ptr<FloatingPanel> highlightWindow;
    ParameterHighlightWidget* highlightContent = nullptr;  // owned by highlightWindow
    TimerHandle highlightFlashTimer;

    static constexpr const char* kSelectionFileName = "Kestrune.selection";
    static constexpr double kSelectionFreshness = 3.0;
    static constexpr double kSideProbe = 8.0;
    static constexpr const char* kSelectMultiplePhotos = "Select multiple photos";

    // The Develop target under a point.
    std::optional<DevelopLabelTarget> labelHit(Point point) { return labels.labelHit(point); }
    // Sends a recognised target's command on behalf of a Shift-click.
    void handle(const std::string& label, Point point);
    // Whether the plug-in reports at least two selected photos, written less than 3 s ago.
    bool selectionAllowsSync() const;

private:
    // The key code that types "Z" on the current keyboard layout.
    static std::uint16_t zKeyCode();

    // The full reset of the double-tap recogniser, and the reset of its taps alone (the press
    // and the first release; whether Command was down stays known).
    void resetDoubleTap();
    void resetCommandTaps();
    void advanceHandoff();
    void suppressCommand();
    void handleTapDisabled();

    void showHighlightPanel(const Rect& appKitFrame);
    void observeCommandDoubleTap(std::uint32_t type, const SessionEvent& event);
    bool finishMaskGroupClick(std::uint32_t type, const SessionEvent& event);
    // Keeps the "Masks" header's highlight while the pointer stays on it (checked every 0.1 s).
    void watchMaskGroupHighlight();
    bool interceptRelativeUndo(std::uint32_t type, const SessionEvent& event);
    bool interceptRelative(std::uint32_t type, SessionEvent& event);
    bool interceptShiftClick(const SessionEvent& event);
    std::optional<MaskGroupClickContext> maskGroupClickContext() const;
    // Redraws the highlight's content at the current uptime, and keeps redrawing while it flashes.
    void redrawHighlight();
    void setWidgetStatus(const std::string& text);
    void postNativeAutoSyncChanged(bool active);
    // Ends a press that Lightroom did not show within the limit.
    void pressNotConfirmed();
    // The Auto Sync steps at the start of the relative loop's tick; true ends the tick.
    bool autoSyncTickSteps();
    void applyRelativeReply(const RelativeReply& reply, bool hold);
    // The limit of a finish, undo or redo: Lightroom gone or changed, or past the time bound.
    bool applyingOverdue() const;

    LightroomMenuService* service_;
    TrackedEditsService* tracked_;
};

}  // namespace kestrune
