#pragma once

#include "Platform/Geometry.hpp"
#include "Platform/Panels.hpp"
#include "Platform/WindowServer.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kestrune {

// What the hold banners share: their HUD panel (borderless, non-activating, click-through,
// floating level, on every Space), the screen under the mouse, and the one pending hide.
// Main thread.
class BannerPanel {
public:
    // A hidden panel of `size` at the origin.
    static std::shared_ptr<Panel> make(Size size, const std::string& title);
    // The first screen whose frame holds the mouse, else the main screen; none without screens.
    static std::optional<ScreenInfo> screenUnderMouse();
    // The mouse in the framework's coordinates (origin at the bottom left of the main display).
    static std::optional<Point> mouseLocation();

    // Schedules `hide` on the main queue after `delay`, replacing any pending one. The work is
    // dropped when cancelled or when its owner (`lifeline`) is gone.
    void schedule(double delay, std::weak_ptr<void> lifeline, std::function<void()> hide);
    void cancel() { ++generation_; pending_ = false; }
    bool isPending() const { return pending_; }

private:
    std::uint64_t generation_ = 0;
    bool pending_ = false;
};

}  // namespace kestrune
