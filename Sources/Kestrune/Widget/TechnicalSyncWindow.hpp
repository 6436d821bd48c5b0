#pragma once

#include "Platform/AXElement.hpp"
#include "Platform/Geometry.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Puts a Lightroom window back where it was after a native sync. The application itself never
// moves a Lightroom window aside: `hiddenWindow`, `observer`, `root`, `pid` and `failure` are only
// ever cleared. What it does act on is a recovery record left in the user defaults under
// "technicalSyncWindowRecovery" ("pid", "x", "y"): at start-up a Synchronize Settings or Paste
// Settings window of that Lightroom process that lies off every display is moved back to ("x",
// "y"), or, when that is off screen too, onto the first display. Main thread only.
class TechnicalSyncWindow {
public:
    static constexpr const char* kRecoveryKey = "technicalSyncWindowRecovery";
    static constexpr double kDefaultCoordinate = 100;

    // Whether a window's title is Lightroom's label for an English one.
    using LabelMatch = std::function<bool(const AXElementRef&, const std::string&)>;

    explicit TechnicalSyncWindow(std::string recoveryKey = kRecoveryKey) : recoveryKey(std::move(recoveryKey)) {}

    // Once, when the tracked-edits service starts.
    void recoverIfNeeded(const LabelMatch& matches);
    // A native sync ended, or the dialog was handed to the user, or the application quits.
    void stop();
    void restore();

    // The displays in Accessibility coordinates (top-left origin), in the system's order.
    static std::vector<Rect> displays();
    // Whether the window's frame can be read and meets a display.
    static bool isVisible(const AXElementRef& window, const std::vector<Rect>& displays);
    // Centred on the first display (1200 × 800 at the origin without one), at least 30 points below its top.
    static Point fallbackPosition(const std::optional<Size>& windowSize, const std::vector<Rect>& displays);

    // Accessibility observers are never attached here; the field keeps its place for `stop`.
    std::optional<std::uintptr_t> observer;
    AXElementRef root;
    AXElementRef hiddenWindow;
    std::optional<Point> originalPosition;
    std::int32_t pid = 0;
    std::optional<std::string> failure;
    std::string recoveryKey;
};

}  // namespace kestrune
