#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedValue.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/Panels.hpp"
#include "Platform/RunLoop.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace kestrune {

class UserDefaults;

// The fade's settings: on or off, how long the left button must be held in Lightroom (whole
// seconds, 1 to 10) and how much opacity the widget loses while faded (0 to 1).
struct WidgetEditingFadeConfiguration {
    static constexpr double kDefaultDelay = 2;
    static constexpr double kDefaultTransparency = 0.8;

    bool enabled = false;
    double delay = kDefaultDelay;
    double transparency = kDefaultTransparency;
    bool operator==(const WidgetEditingFadeConfiguration&) const = default;

    // "widgetEditingFadeEnabled", "widgetEditingFadeDelay", "widgetEditingFadeTransparency": a
    // value of another type or an absent one falls back, numbers are rounded and clamped.
    static WidgetEditingFadeConfiguration read(const UserDefaults& defaults);
    // A delay as whole seconds, halves away from zero, 1 to 10; 2 when not finite.
    static double normalizedDelay(double seconds);
};

// The left-button press in Lightroom being timed.
struct WidgetEditingFadeState {
    std::optional<double> pressedAt;  // system uptime

    // How long the press still has to last: none without a press, for a time that is not finite or
    // a press later than `now`; otherwise at least 0.
    std::optional<double> remainingDelay(double now, double delay) const;
};

// Fades the floating widget while the user holds the left mouse button down in Lightroom (after
// the configured delay) and takes its window shadow away; a release, a click on the application's
// own windows, another application, sleep, a session switch or Lightroom leaving the front bring it
// back at once. One shared instance; the widget draws what it publishes. Main thread only.
class WidgetEditingFadeController : public ObservableObject {
public:
    static constexpr double kMinimumDeadline = 0.001;
    static constexpr double kDeadlineTolerance = 0.005;

    WidgetEditingFadeController();
    ~WidgetEditingFadeController() override;

    static WidgetEditingFadeController& shared();

    // Every assignment is followed by an update of the widget window's shadow.
    PublishedValue<bool> faded{*this, false};
    PublishedValue<WidgetEditingFadeConfiguration> configuration{*this, WidgetEditingFadeConfiguration{}};

    // Once (until `stop`): observes the settings, application switches, sleep, session switches
    // and termination, and reads the settings.
    void start();
    void stop();
    // Recomputes `faded` from the live button state (the shell's visibility pass calls it too).
    void refresh();
    // The widget window whose shadow follows the fade.
    void attachShadow(const std::shared_ptr<Panel>& window);

    bool isStarted() const { return started_; }
    const WidgetEditingFadeState& state() const { return state_; }
    const TimerHandle& deadlineTimer() const { return deadlineTimer_; }
    bool hasEventMonitors() const { return globalMonitor_ || localMonitor_; }

private:
    void reload();
    void cancel();
    void scheduleDeadline();
    void updateShadow();
    void installMonitors();
    void removeMonitors();
    void mouseEvent(std::uint32_t type, double timestamp);
    static bool lightroomFrontmost();

    std::weak_ptr<Panel> shadowWindow_;
    bool normalHasShadow_ = true;
    WidgetEditingFadeState state_;
    ObserverHandle globalMonitor_;
    ObserverHandle localMonitor_;
    std::vector<std::pair<NotificationCenter*, ObserverHandle>> observers_;
    bool started_ = false;
    TimerHandle deadlineTimer_;
    std::vector<ObserverHandle> publishers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
