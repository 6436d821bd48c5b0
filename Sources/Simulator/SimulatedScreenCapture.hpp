#pragma once

#include "Platform/RunLoop.hpp"
#include "Platform/ScreenCapture.hpp"
#include "Platform/WindowServer.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace kestrune {

// Screen capture in the simulated session: the windows of the window list (negative layers are
// the desktop's), a drawn likeness of a window as its picture, and switches for the permission,
// the system version, failing queries and captures, and the time an answer takes. Answers arrive
// on the main loop once that time has passed; without a main loop they are never delivered.
class SimulatedScreenCapture final : public ScreenCapture {
public:
    explicit SimulatedScreenCapture(const WindowServer& windowServer);

    // Where answers are delivered; the platform record sets it.
    void setMainLoop(RunLoop* loop);

    OperatingSystemVersion operatingSystemVersion() const override;
    // "Version " + major.minor (+ ".patch" when not zero) + " (Build " + the build + ")".
    std::string operatingSystemVersionString() const override;
    bool preflightPermission() const override;
    void shareableWindows(bool excludeDesktopWindows, bool onScreenOnly, ContentCompletion completion) override;
    void captureWindow(std::uint32_t windowID, const CaptureConfiguration& configuration,
                       ImageCompletion completion) override;

    // Simulation controls.
    void setOperatingSystemVersion(OperatingSystemVersion version);
    void setOperatingSystemBuild(std::string build);
    void setPermission(bool granted);
    void setQueryFails(bool fails);
    void setCaptureFails(bool fails);
    void setLatency(double seconds);

    struct CaptureRequest {
        std::uint32_t windowID = 0;
        CaptureConfiguration configuration;
    };
    int permissionChecks() const;
    int queries() const;
    std::vector<CaptureRequest> captureRequests() const;

    // The picture the simulation draws of a window of `frame` at the requested pixel size.
    static CapturedImage likeness(const Rect& frame, int pixelWidth, int pixelHeight);

private:
    void deliver(std::function<void()> answer);

    const WindowServer& windowServer_;
    mutable std::mutex mutex_;
    RunLoop* loop_ = nullptr;
    OperatingSystemVersion version_{14, 5, 0};
    std::string build_ = "23F79";
    bool permission_ = false;
    bool queryFails_ = false;
    bool captureFails_ = false;
    double latency_ = 0.05;
    mutable int permissionChecks_ = 0;
    int queries_ = 0;
    std::vector<CaptureRequest> captures_;
};

}  // namespace kestrune
