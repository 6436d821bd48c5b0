/*
 * Paints the widget's copy button and turns a mouse release or a key press into a copy request.
 * Changes in the tracked-edits service or the click pulse schedule `refresh`, which builds a fresh
 * model and repaints only when it differs from the last one; painting then combines that model
 * with the pressed and hovered flags. Both input paths end in `click`: it decides between recorded
 * edits and all settings, asks the service for a blocking reason, and either shows that reason as
 * a hint or calls `sync`. Mouse input brings its own modifiers in an event, while keyboard input
 * brings none and relies on the live modifier state.
 */
#include "Kestrune/Widget/TrackedEditsButton.hpp"

#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Kestrune/Foundation/ModifierRole.hpp"
#include "Kestrune/Interface/TopHintPanel.hpp"
#include "Kestrune/Sync/SyncClickFeedback.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Kestrune/Widget/WidgetPrimaryActionPreference.hpp"
#include "Platform/Platform.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestrune {
namespace {

// The session's modifier bits for Qt's (Qt's Control is Command on macOS, Meta is Control there).
std::uint64_t sessionFlags(Qt::KeyboardModifiers modifiers) {
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= SessionEventFlags::shift;
    if (modifiers & Qt::AltModifier) flags |= SessionEventFlags::option;
#ifdef Q_OS_MACOS
    if (modifiers & Qt::ControlModifier) flags |= SessionEventFlags::command;
    if (modifiers & Qt::MetaModifier) flags |= SessionEventFlags::control;
#else
    if (modifiers & Qt::ControlModifier) flags |= SessionEventFlags::control;
    if (modifiers & Qt::MetaModifier) flags |= SessionEventFlags::command;
#endif
    return flags;
}

}  // namespace

TrackedEditsButtonModel TrackedEditsButtonModel::make(const TrackedEditsService& tracked, bool pulseActive) {
    const WidgetVisualState& visual = tracked.visualState;
    // Any of three phases counts as work in progress: the service is busy, a copy was just
    // initiated, or a written request is still pending. The busy glyph, the lock and the opacity
    // below all depend on it.
    const bool working = tracked.busy || tracked.initiating || tracked.dispatchPending;
    TrackedEditsButtonModel model;
    WidgetCopyIcon& icon = model.icon;
    icon.all = visual.allSettingsMode;
    icon.count = visual.count;
    // Busy is also shown while the service is unavailable without having reported an error, unless
    // auto sync is on. Once an error text exists the glyph stops claiming progress.
    icon.busy = working || pulseActive || (!tracked.available && tracked.error->empty() && !visual.autoSyncActive);
    icon.autoSyncActive = visual.autoSyncActive && visual.selected > 1;
    icon.singleSelection = visual.selected == 1;
    // The lock gives way to work in progress, so a copy already under way keeps its busy look even
    // if the Develop module stops being available.
    icon.moduleLocked = !tracked.developModuleAvailable && !working;
    // The condition groups as (module and copy enabled) or working or pulse. The glyph is dimmed
    // to 0.38 only when a copy is neither possible nor being acknowledged or carried out.
    icon.presentationOpacity =
        (tracked.developModuleAvailable && visual.copyEnabled) || working || pulseActive ? 1.0 : 0.38;
    icon.lockEmphasis = 0;
    icon.recordingEmphasis = tracked.recordedUpdateEmphasis;
    icon.badgeScale = 1.0;
    // Unlike the opacity, this ignores work in progress, so a button can be fully opaque and still
    // have the background of an unavailable one.
    model.available = tracked.developModuleAvailable && visual.copyEnabled;
    const std::string help = tracked.help();
    model.toolTip = help + "\n" + kMasksHint;
    // In these states the help text tells why the button cannot copy, so it becomes the spoken
    // label; otherwise the label names the action.
    if (!tracked.developModuleAvailable || tracked.autoSyncActive || tracked.selected == 1) {
        model.accessibilityLabel = help;
    } else {
        model.accessibilityLabel = tracked.allSettingsMode ? "Sync all settings" : "Synchronize my edits";
    }
    return model;
}

CopyButtonClick CopyButtonClick::decide(const std::optional<SessionEvent>& event, double now, const UserDefaults& defaults,
                                        std::uint64_t liveFlags) {
    const bool recorded = WidgetPrimaryActionPreference::recorded(defaults);
    bool counts = false;
    if (event && event->type() == SessionEventType::leftMouseUp) {
        // With `now` at 100.0, an event stamped 99.8 is 0.2 s old and counts; one stamped 99.7 is
        // too old, and one stamped 100.1 has a negative age. Both of the latter fall back to the
        // live modifiers.
        const double age = now - event->timestampSeconds();
        counts = age >= 0 && age <= kEventAge;
    }
    bool flip = false;
    std::uint64_t flags = liveFlags;
    if (counts) {
        // The event's flags replace the live ones for Shift as well as Option, so letting go of a
        // key just after the click does not change the choice.
        flags = event->flags();
        flip = (flags & SessionEventFlags::option) != 0 && enabled(ModifierRole::fullSync, defaults);
    } else {
        flip = held(ModifierRole::fullSync, liveFlags);
    }
    // Acts as an exclusive or: with recorded edits as the main action and Option held, `recorded`
    // and `flip` are both true, `primaryRecorded` is false and the click copies all settings. With
    // all settings as the main action, Option gives the recorded edits.
    const bool primaryRecorded = recorded != flip;
    return CopyButtonClick{!primaryRecorded, (flags & SessionEventFlags::shift) != 0};
}

TrackedEditsButton::TrackedEditsButton(TrackedEditsService& tracked, SyncClickFeedback& feedback, QWidget* parent)
    : QWidget(parent), tracked_(tracked), feedback_(feedback) {
    // Tab reaches the button, but clicking it does not take the keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    auto schedule = [this] { nextTurn_.schedule(); };
    subscriptions_.push_back(tracked_.objectWillChange().subscribe(schedule));
    subscriptions_.push_back(feedback_.objectWillChange().subscribe(schedule));
    // Called directly rather than scheduled, so the model, tooltip and label are filled before the
    // first paint.
    refresh();
}

TrackedEditsButton::~TrackedEditsButton() = default;

void TrackedEditsButton::refresh() {
    // The service changes many times a second while nothing the button shows does: only a new
    // model is drawn.
    auto model = TrackedEditsButtonModel::make(tracked_, feedback_.active());
    if (model == model_) return;
    model_ = std::move(model);
    setToolTip(QString::fromStdString(model_.toolTip));
    setAccessibleName(QString::fromStdString(model_.accessibilityLabel));
    update();
}

void TrackedEditsButton::click(const std::optional<SessionEvent>& event) {
    auto& platform = Platform::current();
    auto choice = CopyButtonClick::decide(event, platform.clock.uptime(), UserDefaults::standard(),
                                          platform.windowServer.modifierFlags());
    // The question is asked for the chosen mode, because recorded edits need a count above zero
    // and all settings do not. A blocked click is logged here and returns, so `sync` does not also
    // log a started attempt.
    if (auto reason = tracked_.blockedCopyReason(choice.all)) {
        AnalyticsService::shared().action(AnalyticsName::syncAttempted,
                                          choice.all ? AnalyticsAction::allSync : AnalyticsAction::recordedSync,
                                          AnalyticsOutcome::blocked);
        TopHintPanel::shared().show(*reason, TrackedEditsService::kHintSeconds);
        return;
    }
    tracked_.sync(choice.all, choice.withoutMasks);
}

void TrackedEditsButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool reduceMotion = Platform::current().systemSettings.reduceMotion();
    QColor ink = palette().color(QPalette::WindowText);
    QColor face = ink;
    // The background is the text colour with a varying alpha, so it follows the palette.
    face.setAlphaF(static_cast<float>(WidgetPrimaryButtonStyle::fillOpacity(model_.available, pressed_, hovered_)));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), WidgetPrimaryButtonStyle::kCornerRadius, WidgetPrimaryButtonStyle::kCornerRadius);
    painter.fillPath(shape, face);
    const double scale = WidgetPrimaryButtonStyle::labelScale(pressed_, reduceMotion);
    const double side = WidgetCopyIcon::kSide * scale;
    // Centres the glyph, so the pressed scale shrinks it towards the middle: at a width of 40 and
    // a side of 20 its left edge is at 10.
    QRectF square(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    model_.icon.paint(painter, square, ink, reduceMotion);
}

void TrackedEditsButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
    event->accept();
}

void TrackedEditsButton::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only after a press that began on this button.
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    update();
    event->accept();
    // Dragging off the button before letting go cancels the click; `pressed_` is already cleared,
    // so the button does not stay drawn as pressed.
    if (!rect().contains(event->position().toPoint())) return;
    // The event being handled: a left mouse-up now, with its modifiers.
    SessionEvent current(SessionEventType::leftMouseUp);
    current.setFlags(sessionFlags(event->modifiers()));
    // Stamped a nanosecond back, so that rounding never puts it after the current time.
    const double now = Platform::current().clock.uptime();
    // An uptime of 2 s gives 1999999999 ns, an age just above zero in `decide`. At zero uptime the
    // subtraction would go negative, which cannot be converted to an unsigned value, hence the
    // separate 0.
    current.setTimestamp(now > 0 ? static_cast<std::uint64_t>(std::floor(now * 1e9 - 1)) : 0);
    click(current);
}

void TrackedEditsButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With no event, `decide` reads the live modifiers, so Shift with Space still copies
        // without masks.
        click(std::nullopt);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TrackedEditsButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void TrackedEditsButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

}  // namespace kestrune
