/*
 * Picks the settings page to open for the current setup state, and keeps one timed pointer to a
 * control on it. A caller takes a destination from current() and hands it to point(), which
 * publishes the target to subscribers such as the outlines and starts the expiry timer. Timer and
 * clear() end in the same empty state.
 */
#include "Kestrune/Setup/SettingsPointer.hpp"

#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"

#include <memory>

namespace kestrune {

SettingsDestination SettingsDestination::current(bool setupCompleted) {
    if (!setupCompleted) return {"setup", std::nullopt};
    auto& autopilot = FirstRunAutopilot::shared();
    const auto level = autopilot.guidance->level;
    if (level != FirstRunGuidance::Level::action && level != FirstRunGuidance::Level::attention) {
        return {"about", std::nullopt};
    }
    // With no snapshot yet, or an issue not listed below, control falls through to the About
    // page's banner.
    if (const auto& snapshot = autopilot.snapshot.get()) {
        using Issue = ConnectionSnapshot::Issue;
        switch (snapshot->issue()) {
            case Issue::bundleUnavailable:
            case Issue::pluginMissing:
            case Issue::pluginOutdated:
            case Issue::pluginNewer:
                return {"general", Target::plugin};
            default:
                break;
        }
    }
    return {"about", Target::connectionBanner};
}

SettingsPointer& SettingsPointer::shared() {
    static SharedInstance<SettingsPointer> instance;
    return instance.get([] { return std::make_shared<SettingsPointer>(); });
}

// The timer's callback holds a bare `this`, so it must not outlive the pointer.
SettingsPointer::~SettingsPointer() { cancelExpiry(); }

void SettingsPointer::cancelExpiry() {
    if (expiry_) expiry_->cancel();
    expiry_.reset();
}

void SettingsPointer::point(const SettingsDestination& destination) {
    // Without this, the timer of an earlier call would clear the new target before its own 20 s
    // are over.
    cancelExpiry();
    target = destination.target;
    if (!destination.target) {
        tab_.reset();
        return;
    }
    tab_ = destination.tab;
    auto& loop = Platform::current().mainLoop;
    expiry_ = loop.scheduleTimer(kDuration, false, RunLoopMode::common, [this] { clear(); });
}

void SettingsPointer::clear() {
    cancelExpiry();
    target = std::nullopt;
    tab_.reset();
}

}  // namespace kestrune
