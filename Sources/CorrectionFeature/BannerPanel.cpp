/*
 * Builds the click-through panel, finds the screen under the pointer and keeps one delayed hide. A
 * hide is not taken out of the main loop when replaced or cancelled: the generation number moves
 * on, and the old work finds itself outdated when it runs.
 */
#include "CorrectionFeature/BannerPanel.hpp"

#include "Platform/Platform.hpp"

namespace kestrune {

std::shared_ptr<Panel> BannerPanel::make(Size size, const std::string& title) {
    PanelSettings settings;
    settings.title = title;
    settings.level = WindowLevel::floating;
    settings.collectionBehavior = CollectionBehavior::canJoinAllSpaces | CollectionBehavior::fullScreenAuxiliary;
    settings.nonactivating = true;
    settings.floating = true;
    settings.hidesOnDeactivate = false;
    settings.opaque = false;
    settings.hasShadow = false;
    settings.movable = false;
    settings.ignoresMouseEvents = true;
    return Platform::current().panels.makePanel(Rect(Point{0, 0}, size), settings);
}

std::optional<Point> BannerPanel::mouseLocation() {
    auto& windowServer = Platform::current().windowServer;
    auto pointer = windowServer.pointerLocation();
    auto screens = windowServer.screens();
    if (!pointer || screens.empty()) return std::nullopt;
    // The pointer's y is measured from the top, so it is flipped by the first screen's height: y
    // 100 on a height of 900 becomes 800.
    return flippedPoint(*pointer, screens.front().frame.height());
}

std::optional<ScreenInfo> BannerPanel::screenUnderMouse() {
    auto& windowServer = Platform::current().windowServer;
    if (auto mouse = mouseLocation()) {
        for (const auto& screen : windowServer.screens()) {
            if (screen.frame.contains(*mouse)) return screen;
        }
    }
    return windowServer.mainScreen();
}

void BannerPanel::schedule(double delay, std::weak_ptr<void> lifeline, std::function<void()> hide) {
    const std::uint64_t generation = ++generation_;
    pending_ = true;
    Platform::current().mainLoop.asyncAfter(delay, [this, generation, lifeline = std::move(lifeline), hide = std::move(hide)] {
        // The lifeline is locked before any member is read, since `this` is a bare pointer, and
        // the lock keeps the owner alive while hide runs.
        auto owner = lifeline.lock();
        if (!owner || generation != generation_) return;
        pending_ = false;
        hide();
    });
}

}  // namespace kestrune
