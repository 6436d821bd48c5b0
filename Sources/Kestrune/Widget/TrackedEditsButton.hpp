#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "Kestrune/Widget/WidgetCopyIcon.hpp"
#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Platform/SessionEvent.hpp"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class TrackedEditsService;
class SyncClickFeedback;
class UserDefaults;

// What the copy button shows: its glyph, whether its style counts it available, its tooltip and
// its accessibility label, all from the tracked-edits service and the click pulse.
struct TrackedEditsButtonModel {
    static constexpr const char* kMasksHint = "Shift-click \u2014 without masks.";

    WidgetCopyIcon icon;
    bool available = false;
    std::string toolTip;
    std::string accessibilityLabel;

    bool operator==(const TrackedEditsButtonModel&) const = default;

    static TrackedEditsButtonModel make(const TrackedEditsService& tracked, bool pulseActive);
};

// Which copy a click starts: the recorded edits or all settings, with or without masks.
struct CopyButtonClick {
    static constexpr double kEventAge = 0.25;

    bool all = false;
    bool withoutMasks = false;
    bool operator==(const CopyButtonClick&) const = default;

    // `event` is the application's current event: a left mouse-up 0 to 0.25 s old (times in system
    // uptime) gives the modifiers; otherwise the live modifier state does (`liveFlags`). Option
    // reverses the user's main action (unless the full-sync modifier is switched off), Shift leaves
    // masks out.
    static CopyButtonClick decide(const std::optional<SessionEvent>& event, double now, const UserDefaults& defaults,
                                  std::uint64_t liveFlags);
};

// The widget's copy button over the tracked-edits service and the sync acknowledgement pulse: draws
// the glyph on its rounded background and starts the copy on a click, or shows for 3 s why it
// cannot. Main thread only.
class TrackedEditsButton : public QWidget {
public:
    TrackedEditsButton(TrackedEditsService& tracked, SyncClickFeedback& feedback, QWidget* parent = nullptr);
    ~TrackedEditsButton() override;

    const TrackedEditsButtonModel& model() const { return model_; }
    // Rebuilds the model from the current state.
    void refresh();
    // The button's action, with the event that triggered it (none for a keyboard press).
    void click(const std::optional<SessionEvent>& event);
    bool isPressed() const { return pressed_; }
    bool isHovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TrackedEditsService& tracked_;
    SyncClickFeedback& feedback_;
    TrackedEditsButtonModel model_;
    std::vector<ObserverHandle> subscriptions_;
    NextTurnRefresh nextTurn_{[this] { refresh(); }};
    bool pressed_ = false;
    bool hovered_ = false;
};

}  // namespace kestrune
