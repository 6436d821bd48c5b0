/*
 * Answers window listings and captures from the simulated window list, and paints a made-up
 * picture in place of real pixels. A request is counted or recorded under the mutex, its result is
 * worked out at once without the lock, and deliver hands it to the run loop after the set latency.
 * The result therefore shows the windows as they were at the call, not at the delivery. Failure
 * reaches the caller as an empty optional.
 */
#include "Simulator/SimulatedScreenCapture.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

// Turns one entry of the window list into a typed record. An entry that lacks its number, owner,
// layer or readable bounds gives nothing, and the callers pass over it.
std::optional<ShareableWindow> shareable(const PlistValue& entry) {
    const auto* info = entry.dictionaryValue();
    if (!info) return std::nullopt;
    auto number = [&](const char* key) -> std::optional<double> {
        auto found = info->find(key);
        return found == info->end() ? std::nullopt : found->second.numberValue();
    };
    auto id = number(WindowListKey::number);
    auto pid = number(WindowListKey::ownerPID);
    auto layer = number(WindowListKey::layer);
    auto bounds = info->find(WindowListKey::bounds);
    if (!id || !pid || !layer || bounds == info->end()) return std::nullopt;
    auto frame = rectFromWindowBounds(bounds->second);
    if (!frame) return std::nullopt;
    ShareableWindow window;
    window.windowID = static_cast<std::uint32_t>(*id);
    window.ownerPID = static_cast<int>(*pid);
    window.layer = static_cast<int>(*layer);
    window.frame = *frame;
    window.onScreen = true;
    return window;
}

}  // namespace

SimulatedScreenCapture::SimulatedScreenCapture(const WindowServer& windowServer) : windowServer_(windowServer) {}

void SimulatedScreenCapture::setMainLoop(RunLoop* loop) {
    std::lock_guard lock(mutex_);
    loop_ = loop;
}

OperatingSystemVersion SimulatedScreenCapture::operatingSystemVersion() const {
    std::lock_guard lock(mutex_);
    return version_;
}

std::string SimulatedScreenCapture::operatingSystemVersionString() const {
    std::lock_guard lock(mutex_);
    std::string text = "Version " + std::to_string(version_.major) + "." + std::to_string(version_.minor);
    // The patch number appears only when it is not zero: 14.5.0 reads "Version 14.5" and 14.5.1
    // reads "Version 14.5.1", each followed by the build.
    if (version_.patch != 0) text += "." + std::to_string(version_.patch);
    return text + " (Build " + build_ + ")";
}

void SimulatedScreenCapture::setOperatingSystemBuild(std::string build) {
    std::lock_guard lock(mutex_);
    build_ = std::move(build);
}

bool SimulatedScreenCapture::preflightPermission() const {
    std::lock_guard lock(mutex_);
    ++permissionChecks_;
    return permission_;
}

void SimulatedScreenCapture::deliver(std::function<void()> answer) {
    RunLoop* loop = nullptr;
    double latency = 0;
    {
        std::lock_guard lock(mutex_);
        // The loop and latency are copied out so that the mutex is free again before the loop is
        // called.
        loop = loop_;
        latency = latency_;
    }
    // Without a main loop the answer is dropped and its completion is not called, so setMainLoop
    // has to come before the first request.
    if (!loop) return;
    loop->asyncAfter(latency, std::move(answer));
}

void SimulatedScreenCapture::shareableWindows(bool excludeDesktopWindows, bool /*onScreenOnly*/,
                                              ContentCompletion completion) {
    // The window list holds on-screen windows only, so both kinds of listing give them.
    bool fails = false;
    {
        std::lock_guard lock(mutex_);
        ++queries_;
        fails = queryFails_;
    }
    // Stays empty when the query is set to fail or the server gives no list. A list without usable
    // windows gives an empty vector instead, so callers can tell the two apart.
    std::optional<std::vector<ShareableWindow>> result;
    if (!fails) {
        if (auto list = windowServer_.onScreenWindowList()) {
            result.emplace();
            for (const auto& entry : *list) {
                auto window = shareable(entry);
                if (!window) continue;
                // Negative layers count as the desktop: a window at layer -1 is left out here, one
                // at layer 0 stays.
                if (excludeDesktopWindows && window->layer < 0) continue;
                result->push_back(*window);
            }
        }
    }
    deliver([completion = std::move(completion), result = std::move(result)] { completion(result); });
}

void SimulatedScreenCapture::captureWindow(std::uint32_t windowID, const CaptureConfiguration& configuration,
                                           ImageCompletion completion) {
    bool fails = false;
    {
        std::lock_guard lock(mutex_);
        // Recorded before any check, so captures that fail or name an unknown window are logged
        // too.
        captures_.push_back(CaptureRequest{windowID, configuration});
        fails = captureFails_;
    }
    std::optional<CapturedImage> image;
    // Sizes of zero or less end without an image, which also keeps negative values from the buffer
    // size computed in likeness.
    if (!fails && configuration.pixelWidth > 0 && configuration.pixelHeight > 0) {
        const WindowList list = windowServer_.onScreenWindowList();
        for (const auto& entry : windowEntries(list)) {
            auto window = shareable(entry);
            if (!window || window->windowID != windowID) continue;
            // The picture depends only on the window's frame and the requested size, so equal
            // requests give equal pixels.
            image = likeness(window->frame, configuration.pixelWidth, configuration.pixelHeight);
            break;
        }
    }
    // The lambda is mutable so that it can move the pixel buffer into the completion rather than
    // copy it; it is meant to run once.
    deliver([completion = std::move(completion), image = std::move(image)]() mutable { completion(std::move(image)); });
}

void SimulatedScreenCapture::setOperatingSystemVersion(OperatingSystemVersion version) {
    std::lock_guard lock(mutex_);
    version_ = version;
}

void SimulatedScreenCapture::setPermission(bool granted) {
    std::lock_guard lock(mutex_);
    permission_ = granted;
}

void SimulatedScreenCapture::setQueryFails(bool fails) {
    std::lock_guard lock(mutex_);
    queryFails_ = fails;
}

void SimulatedScreenCapture::setCaptureFails(bool fails) {
    std::lock_guard lock(mutex_);
    captureFails_ = fails;
}

void SimulatedScreenCapture::setLatency(double seconds) {
    std::lock_guard lock(mutex_);
    // Negative latencies become zero.
    latency_ = std::max(seconds, 0.0);
}

int SimulatedScreenCapture::permissionChecks() const {
    std::lock_guard lock(mutex_);
    return permissionChecks_;
}

int SimulatedScreenCapture::queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

std::vector<SimulatedScreenCapture::CaptureRequest> SimulatedScreenCapture::captureRequests() const {
    std::lock_guard lock(mutex_);
    return captures_;
}

// Paints the picture pixel by pixel from proportions of the frame. Both pixel sizes must be
// positive, as captureWindow ensures.
CapturedImage SimulatedScreenCapture::likeness(const Rect& frame, int pixelWidth, int pixelHeight) {
    // A Lightroom-like window: title bar, side panels and a photo of a sunset in the middle.
    CapturedImage image;
    image.width = pixelWidth;
    image.height = pixelHeight;
    // Four bytes a pixel. The factors are widened before they are multiplied, so a large image
    // does not overflow int.
    image.bgra.resize(static_cast<std::size_t>(pixelWidth) * static_cast<std::size_t>(pixelHeight) * 4);
    // Pixels per point, taken from the width alone and used for vertical measures as well. A frame
    // without width falls back to 1 to avoid dividing by zero.
    const double scale = frame.width() > 0 ? pixelWidth / frame.width() : 1.0;
    const double titleBar = 28 * scale;
    // The panels have fixed widths in points but are capped at a share of the image. At 1440
    // pixels and scale 1 the left one ends at 250 and the right one starts at 1140, so the photo
    // spans 339 to 1051.
    const double leftPanel = std::min(250 * scale, pixelWidth * 0.2);
    const double rightPanel = pixelWidth - std::min(300 * scale, pixelWidth * 0.25);
    const double photoLeft = leftPanel + (rightPanel - leftPanel) * 0.1;
    const double photoRight = rightPanel - (rightPanel - leftPanel) * 0.1;
    const double photoTop = titleBar + (pixelHeight - titleBar) * 0.12;
    const double photoBottom = pixelHeight - (pixelHeight - titleBar) * 0.12;
    for (int y = 0; y < pixelHeight; ++y) {
        for (int x = 0; x < pixelWidth; ++x) {
            std::uint8_t r = 40, g = 40, b = 40;
            if (y < titleBar) {
                r = g = b = 28;
            } else if (x < leftPanel || x >= rightPanel) {
                r = g = b = 52;
                // Slider tracks in the panels.
                if (static_cast<int>((y - titleBar) / (26 * scale)) % 2 == 1 &&
                    std::fmod(y - titleBar, 26 * scale) < 2 * scale) {
                    // Rows are 26 points high and every second one starts with a 2-point line. At
                    // scale 1 the title bar ends at 28, so lines fall on y 54 and 55, then 106 and
                    // 107.
                    r = g = b = 96;
                }
            } else if (x >= photoLeft && x < photoRight && y >= photoTop && y < photoBottom) {
                double t = (y - photoTop) / std::max(photoBottom - photoTop, 1.0);
                double u = (x - photoLeft) / std::max(photoRight - photoLeft, 1.0);
                if (t < 0.62) {
                    // The sky blends from blue at the top towards orange: red, green and blue are
                    // 70, 110, 190 at t = 0 and 160, 140, 130 at t = 0.5.
                    r = static_cast<std::uint8_t>(70 + 180 * t);
                    g = static_cast<std::uint8_t>(110 + 60 * t);
                    b = static_cast<std::uint8_t>(190 - 120 * t);
                } else {
                    // The hill line swings between 0.54 and 0.70 of the photo's height. Where it
                    // lies below 0.62 in value, land starts right under the sky; elsewhere a
                    // bright band fills the gap, widest near u = 0.26.
                    double hill = 0.62 + 0.08 * std::sin(u * 6.0);
                    bool land = t > hill;
                    r = static_cast<std::uint8_t>(land ? 40 + 30 * u : 240);
                    g = static_cast<std::uint8_t>(land ? 60 + 20 * t : 150);
                    b = static_cast<std::uint8_t>(land ? 40 : 80);
                }
            }
            // Rows follow each other without padding: in an image 100 pixels wide, x = 5 and y = 2
            // start at byte 820.
            auto* pixel = &image.bgra[(static_cast<std::size_t>(y) * static_cast<std::size_t>(pixelWidth) +
                                       static_cast<std::size_t>(x)) * 4];
            pixel[0] = b;
            pixel[1] = g;
            pixel[2] = r;
            // Fully opaque.
            pixel[3] = 255;
        }
    }
    return image;
}

}  // namespace kestrune
