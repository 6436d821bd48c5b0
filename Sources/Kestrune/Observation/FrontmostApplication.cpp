/*
 * Keeps one bundle identifier up to date: it is seeded from the shared tracker at creation, then
 * replaced at each activation notice, and the Lightroom test reads whatever was stored last.
 */
#include "Kestrune/Observation/FrontmostApplication.hpp"

#include "Kestrune/Observation/LightroomClassic.hpp"
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"

#include <cstdio>
#include <cstdlib>

namespace kestrune {

FrontmostApplication& FrontmostApplication::shared() {
    static SharedInstance<FrontmostApplication> instance;
    return instance.get(&FrontmostApplication::create);
}

bool FrontmostApplication::isLightroom() const { return LightroomClassic::isLightroomIdentifier(bundleIdentifier_); }

std::shared_ptr<FrontmostApplication> FrontmostApplication::create() {
    std::shared_ptr<FrontmostApplication> model(new FrontmostApplication());
    // Notices tell only of later activations, so without this the application already in front
    // would stay unknown until the next switch.
    if (auto app = FrontmostTracker::shared().application()) model->bundleIdentifier_ = app->bundleIdentifier();
    auto& platform = Platform::current();
    // The model owns the observer, so the handler holds it weakly rather than keep it alive.
    std::weak_ptr<FrontmostApplication> weak = model;
    model->observer_ = platform.workspaceNotifications.addObserver(
        kWorkspaceDidActivateApplication, nullptr, DeliveryQueue::main, [weak](const Notification& notification) {
            auto self = weak.lock();
            if (!self) return;
            // The identifier has no lock, so an update on another thread would race with
            // main-thread readers; the process stops instead.
            if (!Platform::current().mainLoop.isMainThread()) {
                std::fputs("kestrune: FrontmostApplication updated off the main thread\n", stderr);
                std::abort();
            }
            auto app = notifiedApplication(notification);
            self->bundleIdentifier_ = app ? app->bundleIdentifier() : std::nullopt;
        });
    return model;
}

}  // namespace kestrune
