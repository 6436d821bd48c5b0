/*
 * Times a left-button press made in Lightroom and publishes a faded flag once the press has lasted
 * the configured delay. A global monitor records the press time, a timer waits for the rest of the
 * delay, and refresh() then checks the live button and the front application before it sets the
 * flag. Releases, local clicks and workspace changes go through cancel(), which forgets the press
 * and clears the flag. Changes of the flag or the settings also update the attached window's
 * shadow, whose original setting is remembered so that it can be put back. start() must run before
 * presses are seen, and stop() undoes it.
 */
#include "Kestrune/Widget/WidgetEditingFadeController.hpp"

#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Interface/WidgetDragSession.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

constexpr std::uint64_t kLeftButtonMask =
    SessionEventType::maskBit(SessionEventType::leftMouseDown) | SessionEventType::maskBit(SessionEventType::leftMouseUp);

}  // namespace

double WidgetEditingFadeConfiguration::normalizedDelay(double seconds) {
    if (!std::isfinite(seconds)) return kDefaultDelay;
    return std::clamp(std::round(seconds), 1.0, 10.0);
}

WidgetEditingFadeConfiguration WidgetEditingFadeConfiguration::read(const UserDefaults& defaults) {
    WidgetEditingFadeConfiguration configuration;
    // The condition asks whether a boolean could be read, not whether it is true, so a stored
    // false is taken as well.
    if (auto value = defaults.object("widgetEditingFadeEnabled"); value && value->boolValue()) {
        configuration.enabled = *value->boolValue();
    }
    if (auto delay = defaults.number("widgetEditingFadeDelay")) configuration.delay = normalizedDelay(*delay);
    if (auto transparency = defaults.number("widgetEditingFadeTransparency")) {
        configuration.transparency = std::isfinite(*transparency) ? std::clamp(*transparency, 0.0, 1.0) : kDefaultTransparency;
    }
    return configuration;
}

// A press at 100 with a delay of 2 has 0.5 left at 101.5 and 0 at 103. Zero still means that a
// press exists, unlike an empty result.
std::optional<double> WidgetEditingFadeState::remainingDelay(double now, double delay) const {
    if (!pressedAt || !std::isfinite(now) || *pressedAt > now) return std::nullopt;
    return std::max(0.0, *pressedAt + WidgetEditingFadeConfiguration::normalizedDelay(delay) - now);
}

WidgetEditingFadeController::WidgetEditingFadeController() {
    // The settings are read before the subscriptions exist, so this first assignment does not
    // reach updateShadow().
    configuration = WidgetEditingFadeConfiguration::read(UserDefaults::standard());
    publishers_.push_back(faded.subscribe([this](bool) { updateShadow(); }));
    publishers_.push_back(configuration.subscribe([this](const WidgetEditingFadeConfiguration&) { updateShadow(); }));
}

WidgetEditingFadeController::~WidgetEditingFadeController() {
    *alive_ = false;
    if (deadlineTimer_) deadlineTimer_->cancel();
}

WidgetEditingFadeController& WidgetEditingFadeController::shared() {
    static SharedInstance<WidgetEditingFadeController> instance;
    return instance.get([] { return std::make_shared<WidgetEditingFadeController>(); });
}

// A widget drag counts as Lightroom not being in front, so holding the button to move the widget
// does not fade it.
bool WidgetEditingFadeController::lightroomFrontmost() {
    return LightroomClassic::isFrontmost() && !WidgetDragSession::active();
}

// A second call does nothing until stop() has cleared started_, which prevents duplicate
// observers.
void WidgetEditingFadeController::start() {
    if (started_) return;
    started_ = true;
    auto& platform = Platform::current();
    // Handlers hold only a weak reference to alive_; once the controller has released it, the lock
    // fails and `this` is not touched.
    std::weak_ptr<bool> alive = alive_;
    auto route = [this, alive](void (WidgetEditingFadeController::*action)()) {
        return [this, alive, action](const Notification&) {
            if (alive.lock()) (this->*action)();
        };
    };
    auto observe = [&](NotificationCenter& center, const char* name, const void* object, auto handler) {
        // Two notification centers are used, so each token is kept with the center that must
        // remove it.
        observers_.emplace_back(&center, center.addObserver(name, object, DeliveryQueue::main, handler));
    };
    observe(platform.notifications, kUserDefaultsDidChangeNotification, &UserDefaults::standard(),
            route(&WidgetEditingFadeController::reload));
    // Cancelling forgets the press, so a button still held afterwards cannot fade the widget until
    // it is pressed again.
    for (const char* name : {kWorkspaceDidActivateApplication, kWorkspaceWillSleep, kWorkspaceSessionDidResignActive}) {
        observe(platform.workspaceNotifications, name, nullptr, route(&WidgetEditingFadeController::cancel));
    }
    observe(platform.notifications, kApplicationWillTerminateNotification, nullptr, route(&WidgetEditingFadeController::stop));
    reload();
}

void WidgetEditingFadeController::stop() {
    cancel();
    removeMonitors();
    // The shadow is put back here directly, because cancel() publishes nothing when the widget was
    // not faded.
    if (auto window = shadowWindow_.lock(); window && window->settings().hasShadow != normalHasShadow_) {
        PanelSettings settings = window->settings();
        settings.hasShadow = normalHasShadow_;
        window->apply(settings);
    }
    shadowWindow_.reset();
    for (auto& [center, token] : observers_) center->removeObserver(token);
    observers_.clear();
    started_ = false;
}

void WidgetEditingFadeController::reload() {
    auto next = WidgetEditingFadeConfiguration::read(UserDefaults::standard());
    // Assigned only on a real change, since defaults notifications also arrive for unrelated keys
    // and each assignment updates the shadow.
    if (next != configuration.get()) configuration = next;
    if (!configuration->enabled) {
        cancel();
        removeMonitors();
        return;
    }
    installMonitors();
    // refresh() goes first so that a new delay applies to a press already under way. If the delay
    // drops from 5 to 2 three seconds into a press, the widget fades here and scheduleDeadline()
    // finds nothing left to time.
    refresh();
    scheduleDeadline();
}

// Monitors already installed are kept, so reload() may call this repeatedly.
void WidgetEditingFadeController::installMonitors() {
    auto& taps = Platform::current().eventTaps;
    std::weak_ptr<bool> alive = alive_;
    if (!globalMonitor_) {
        globalMonitor_ = taps.addGlobalMonitor(kLeftButtonMask, [this, alive](const SessionEvent& event) {
            if (!alive.lock()) return;
            mouseEvent(event.type(), event.timestampSeconds());
        });
    }
    if (!localMonitor_) {
        // A click in the application's own windows ends the fade, and the event is returned so
        // that the window still receives it.
        localMonitor_ = taps.addLocalMonitor(kLeftButtonMask, [this, alive](const SessionEvent& event) {
            if (alive.lock()) cancel();
            return std::optional<SessionEvent>(event);
        });
    }
}

void WidgetEditingFadeController::removeMonitors() {
    globalMonitor_.reset();
    localMonitor_.reset();
}

void WidgetEditingFadeController::mouseEvent(std::uint32_t type, double timestamp) {
    if (type != SessionEventType::leftMouseDown || !configuration->enabled || !lightroomFrontmost()) {
        cancel();
        return;
    }
    // A new press first clears the old one, so its timer and fade cannot carry over.
    cancel();
    const double now = Platform::current().clock.uptime();
    // The press counts from the event's own time, never from a time still to come.
    double pressed = timestamp > 0 && std::isfinite(timestamp) ? std::min(timestamp, now) : now;
    // Delivery lag counts towards the delay: an event stamped 99.8 and handled at 100 leaves 1.8
    // of a 2 second delay.
    if (std::isfinite(pressed)) state_.pressedAt = pressed;
    scheduleDeadline();
}

// Polls the live state rather than trusting the events, so a release that was never delivered
// still ends the fade. A button that is down without a recorded press does not fade the widget,
// because its start is unknown.
void WidgetEditingFadeController::refresh() {
    if (!configuration->enabled) {
        cancel();
        return;
    }
    auto& platform = Platform::current();
    const double now = platform.clock.uptime();
    const bool front = lightroomFrontmost();
    const bool down = (platform.windowServer.pressedMouseButtons() & 1u) != 0;
    bool result = false;
    if (front && down && std::isfinite(now)) {
        if (state_.pressedAt && *state_.pressedAt <= now) {
            result = WidgetEditingFadeConfiguration::normalizedDelay(configuration->delay) <= now - *state_.pressedAt;
        } else {
            state_.pressedAt.reset();
        }
    } else {
        state_.pressedAt.reset();
    }
    if (result != faded.get()) faded = result;
    // A press still waiting keeps its timer; once faded, or with no press left, the timer has no
    // purpose and is dropped.
    if (!faded && state_.remainingDelay(now, configuration->delay)) return;
    if (deadlineTimer_) deadlineTimer_->cancel();
    deadlineTimer_.reset();
}

// Replaces the current timer, so at most one deadline is pending.
void WidgetEditingFadeController::scheduleDeadline() {
    if (deadlineTimer_) deadlineTimer_->cancel();
    deadlineTimer_.reset();
    auto& platform = Platform::current();
    auto remaining = state_.remainingDelay(platform.clock.uptime(), configuration->delay);
    if (!configuration->enabled || faded || !remaining) return;
    std::weak_ptr<bool> alive = alive_;
    // The wait is at least 1 ms, even when nothing remains. Should the timer fire slightly early,
    // refresh() leaves the flag unset and the callback schedules the remainder.
    deadlineTimer_ = platform.mainLoop.scheduleTimer(std::max(*remaining, kMinimumDeadline), false, RunLoopMode::common,
                                                     [this, alive] {
                                                         if (!alive.lock()) return;
                                                         // The handle is released first so that the two calls
                                                         // below do not cancel the timer that is now firing.
                                                         deadlineTimer_.reset();
                                                         refresh();
                                                         scheduleDeadline();
                                                     });
    deadlineTimer_->setTolerance(kDeadlineTolerance);
}

void WidgetEditingFadeController::cancel() {
    if (deadlineTimer_) deadlineTimer_->cancel();
    deadlineTimer_.reset();
    state_.pressedAt.reset();
    // Tested first so that cancelling an unfaded widget publishes nothing.
    if (faded) faded = false;
}

void WidgetEditingFadeController::attachShadow(const std::shared_ptr<Panel>& window) {
    auto current = shadowWindow_.lock();
    // For the same window normalHasShadow_ must not be read again: during a fade the shadow may be
    // off, and that would be remembered as normal.
    if (current && current == window) {
        updateShadow();
        return;
    }
    // The window being replaced gets its own shadow setting back before it is forgotten.
    if (current && current->settings().hasShadow != normalHasShadow_) {
        PanelSettings settings = current->settings();
        settings.hasShadow = normalHasShadow_;
        current->apply(settings);
    }
    shadowWindow_ = window;
    normalHasShadow_ = window ? window->settings().hasShadow : true;
    updateShadow();
}

void WidgetEditingFadeController::updateShadow() {
    auto window = shadowWindow_.lock();
    if (!window) return;
    // A window that had no shadow never gains one. At transparency 0 the faded widget is still
    // opaque and keeps its shadow; at 0.8 its opacity is 0.2 and the shadow goes.
    const bool wanted = normalHasShadow_ && (!faded || 1 - configuration->transparency >= 1);
    if (window->settings().hasShadow == wanted) return;
    PanelSettings settings = window->settings();
    settings.hasShadow = wanted;
    window->apply(settings);
}

}  // namespace kestrune
