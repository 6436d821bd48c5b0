#pragma once

#include "CorrectionCore/ScrubActivationKey.hpp"
#include "CorrectionCore/ScrubClickDrain.hpp"
#include "CorrectionCore/ScrubKeyOwnership.hpp"
#include "CorrectionCore/ScrubPointerIntent.hpp"
#include "CorrectionFeature/CompanionModel.hpp"
#include "CorrectionFeature/ExposureHoldBanner.hpp"
#include "CorrectionFeature/HoldBannerView.hpp"
#include "Kestrune/Corrections/BrushSizeControl.hpp"
#include "Kestrune/Corrections/BrushSizeWriter.hpp"
#include "Kestrune/Keyboard/CorrectionPreferencePolicy.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Observation/LightroomInputFocus.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Logger.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/OneSlotSemaphore.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/SessionEvent.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/Workspace.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

class UserDefaults;

// Where a brush scan probes in Lightroom's window: its main window, that window's frame and the
// scroll areas inside it.
struct BrushScanGeometry {
    std::int32_t pid = 0;
    AXElementRef main;
    Rect frame;
    std::vector<Rect> areas;

    // Left edges, top edges, widths and heights each differ by at most `tolerance`.
    static bool sameFrame(const Rect& a, const Rect& b, double tolerance);
};

// Lightroom's modules, and Develop's tools, in which no brush slider can exist.
struct BrushScanGate {
    static bool modulesWithoutBrush(const std::string& module);
    static bool toolsWithoutBrush(const std::string& tool);
};

// The brush size scrub (`shared`) and the brush feather scrub (`feather`): while Lightroom's
// Develop module shows a brush or Spot Removal, holding the scrub's key and moving the mouse
// sideways changes Lightroom's Size or Feather slider, written through Accessibility off the main
// thread, with the brush banner and, when the user wants it, the pointer held. A background scan
// keeps a snapshot of the slider ready so that a press is decided at once in the event tap.
// Main thread, except the scans and canvas checks on the scrub's own discovery queue.
class BrushSizeScrubController : public std::enable_shared_from_this<BrushSizeScrubController> {
public:
    // One reading of the brush slider.
    struct Snapshot {
        AXElementRef app;
        AXElementRef main;
        Rect frame;
        std::int32_t pid = 0;
        std::int64_t generation = 0;
        double stamp = 0;
        BrushSizeControl control;
        double value = 0;
    };
    struct MotionStats {
        std::int64_t moves = 0;
        std::int64_t warps = 0;
        std::int64_t failedWarps = 0;
        double maxLag = 0;
        double maxOffset = 0;
        double sumOffset = 0;
    };
    // The background scans' memory, touched only by this controller's discovery queue.
    struct Cache {
        std::optional<Snapshot> snapshot;
        std::optional<BrushScanGeometry> geometry;
    };
    // Where the pointer was last proved to be over Lightroom's canvas.
    struct CanvasProof {
        AXElementRef window;
        std::int32_t pid = 0;
        Point point;
        double time = 0;
    };
    // What one scan needs, captured on the main thread.
    struct ScanInput {
        std::optional<Point> anchor;
        std::shared_ptr<Cache> cache;
        std::weak_ptr<BrushSizeScrubController> controller;
        std::int64_t generation = 0;
        std::int32_t pid = 0;
        std::optional<Snapshot> retouchHint;
        LightroomLabels labels{{}, "en"};
        bool featherMode = false;
        std::shared_ptr<OneSlotSemaphore> slot;
    };

    static constexpr double kRefreshInterval = 0.15;

    explicit BrushSizeScrubController(bool featherMode);
    ~BrushSizeScrubController();
    BrushSizeScrubController(const BrushSizeScrubController&) = delete;
    BrushSizeScrubController& operator=(const BrushSizeScrubController&) = delete;

    static BrushSizeScrubController& shared();
    static BrushSizeScrubController& feather();

    // The banner, the "KestruneCorrectionWillBegin" observation and the 0.15 s refresh; once.
    void start();
    bool isStarted() const { return timer_ != nullptr; }
    // Forgets the slider and ends any scrub with `reason`.
    void invalidate(const std::string& reason);
    // The event filter, from the shared session tap: true swallows the event, which it may rewrite.
    bool process(std::uint32_t type, SessionEvent& event);
    // The controller whose press is claimed, if any.
    static BrushSizeScrubController* activeController();

    // The refresh tick; also after an arming claim and after every logged end.
    void refresh();
    // A scan's snapshot; with `mayStart`, an armed press whose canvas the scan proved starts.
    void publish(const Snapshot& snapshot, bool mayStart);
    // The size scrub's Spot Removal Size snapshot younger than 1 s with Lightroom in front, or none.
    std::optional<Snapshot> recentRetouchSize() const;
    // Whether Lightroom runs in front with the snapshot's process, accepts input, and the point lies
    // over the snapshot's main window. Any thread.
    static bool verifyCanvas(const Snapshot& snapshot, Point point, bool holding);
    // One brush control scan, on the discovery queue; ends with exactly one hand-off to the main
    // queue and signals the input's slot.
    static void scan(ScanInput input);

    // State, for the event monitor and the tests.
    bool featherMode() const { return featherMode_; }
    std::int64_t generation() const { return generation_; }
    bool isArming() const { return arming_; }
    bool isRunning() const { return currentTarget_.has_value(); }
    std::optional<double> currentTarget() const { return currentTarget_; }
    const std::optional<Snapshot>& snapshot() const { return snapshot_; }
    const std::optional<Snapshot>& lastKnownSnapshot() const { return lastKnownSnapshot_; }
    const ScrubKeyOwnership& keys() const { return keys_; }
    const ScrubPointerIntent& pointer() const { return pointer_; }
    const MotionStats& motion() const { return motion_; }
    ExposureHoldBanner& banner() { return *banner_; }
    BrushSizeWriter& writer() { return writer_; }

private:
    // Shared by both instances: the controller whose press is claimed and the last proved canvas
    // (main thread), and when the last scan miss was logged (any thread).
    static std::weak_ptr<BrushSizeScrubController>& activeSlot();
    static std::optional<CanvasProof>& lastCanvas();
    static std::atomic<double>& lastScanMissLog();
    static const Logger& log();

    const char* mode() const { return featherMode_ ? "feather" : "size"; }
    const char* caption() const { return featherMode_ ? "Brush feather" : "Brush size"; }
    bool switchedOn() const;
    BrushSizeScrubController& other() const;

    bool handleMotion(SessionEvent& event);
    void end(const std::string& reason);
    void startCursorHold();
    void scheduleBannerUpdate();
    bool pressDecision(const SessionEvent& event, std::uint16_t keyCode);
    bool waitForRetouchSize(std::int64_t keyCode, Point point);
    static bool fitsTool(const Snapshot& snapshot, const std::optional<std::string>& tool);
    void startScan(std::int32_t pid);
    void startCanvasCheck();
    void dropStale(std::int64_t generation);

    MotionStats motion_;
    std::string gestureTool_ = "-";
    bool featherMode_;
    // The standard user defaults and this scrub's keys in them ("brushSizeScrub…" or
    // "brushFeatherScrub…"), read on every tick and every motion.
    UserDefaults& defaults_;
    const std::string enabledKey_;
    const std::string sensitivityKey_;
    // Whether the front application of a tick is Lightroom.
    LightroomClassic::Recognizer lightroomInFront_;
    std::shared_ptr<Cache> cache_ = std::make_shared<Cache>();
    std::optional<Snapshot> snapshot_;
    std::optional<Snapshot> activeSnapshot_;
    std::optional<Snapshot> lastKnownSnapshot_;
    std::optional<std::string> publishedTool_;
    bool arming_ = false;
    bool waitingForRetouchSize_ = false;
    double armedAt_ = 0;
    std::int64_t generation_ = 0;
    TimerHandle timer_;
    ScrubKeyOwnership keys_;
    ScrubPointerIntent pointer_;
    bool ownsCursorHold_ = false;
    ScrubClickDrain clickDrain_;
    std::optional<double> currentTarget_;
    bool bannerUpdatePending_ = false;
    std::optional<double> hardwareLostAt_;
    bool keySeenDown_ = false;
    double pressedAt_ = 0;
    std::shared_ptr<ExposureHoldBanner> banner_ = ExposureHoldBanner::make();
    std::unique_ptr<HoldBannerView> bannerView_;
    ObserverHandle observer_;
    BrushSizeWriter writer_;
    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<OneSlotSemaphore> slot_ = std::make_shared<OneSlotSemaphore>();
};

}  // namespace kestrune
