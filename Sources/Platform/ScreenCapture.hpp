#pragma once

#include "Platform/Geometry.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The version of the running operating system.
struct OperatingSystemVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    bool atLeast(int wantedMajor, int wantedMinor = 0) const {
        return major > wantedMajor || (major == wantedMajor && minor >= wantedMinor);
    }
    // "14.5.0".
    std::string dotted() const {
        return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    }
    bool operator==(const OperatingSystemVersion&) const = default;
};

// One window as the screen-capture service lists it.
struct ShareableWindow {
    std::uint32_t windowID = 0;
    int ownerPID = 0;
    int layer = 0;
    Rect frame;  // global coordinates, origin at the top left of the main display
    bool onScreen = true;
    bool operator==(const ShareableWindow&) const = default;
};

// A still picture: `width` × `height` pixels, row by row, four bytes each in the capture service's
// native order: blue, green, red, alpha.
struct CapturedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;
};

// What one still capture is asked to show.
struct CaptureConfiguration {
    int pixelWidth = 0;
    int pixelHeight = 0;
    bool showsCursor = false;
    bool ignoresShadow = true;
};

// Screen capture (macOS 14 or later): the screen-recording permission test, the shareable
// windows and one still picture of one window. The permission is only ever tested; nothing here
// asks the user for it. Every answer is delivered later, on the main thread; a failure is an
// absent value. Calls are made on the main thread.
class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;

    // The system's version; screen capture exists from macOS 14.0 on.
    virtual OperatingSystemVersion operatingSystemVersion() const = 0;
    // The system's human-readable version, as the process information gives it:
    // "Version 14.5 (Build 23F79)".
    virtual std::string operatingSystemVersionString() const = 0;
    // Whether this process may record the screen now. Never prompts.
    virtual bool preflightPermission() const = 0;

    using ContentCompletion = std::function<void(std::optional<std::vector<ShareableWindow>>)>;
    // The windows that can be captured: only on-screen ones when `onScreenOnly`, without the
    // desktop's own windows when `excludeDesktopWindows`. None on error.
    virtual void shareableWindows(bool excludeDesktopWindows, bool onScreenOnly, ContentCompletion completion) = 0;

    using ImageCompletion = std::function<void(std::optional<CapturedImage>)>;
    // One picture of the window alone (what lies over it is not shown). None on error.
    virtual void captureWindow(std::uint32_t windowID, const CaptureConfiguration& configuration,
                               ImageCompletion completion) = 0;
};

}  // namespace kestrune
