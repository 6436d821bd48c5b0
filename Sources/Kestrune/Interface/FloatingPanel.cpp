/*
 * Shows a session panel in a Qt window. Frame, title and visibility pass from the panel to the
 * window: the panel's change handler and the observer of the session's screen both end in
 * follow(), which reads the panel's present state and applies it. Both callbacks capture the
 * window, so the destructor has to end them.
 */
#include "Kestrune/Interface/FloatingPanel.hpp"

#include "Kestrune/Interface/PanelWindow.hpp"
#include "Platform/Platform.hpp"

#include <QPropertyAnimation>

#include <cmath>

namespace kestrune {
namespace {

// The settings are a copy, so the caller's own keep their canBecomeKey.
std::shared_ptr<Panel> keyablePanel(const Rect& contentRect, PanelSettings settings) {
    settings.canBecomeKey = true;
    return Platform::current().panels.makePanel(contentRect, settings);
}

}  // namespace

FloatingPanel::FloatingPanel(const Rect& contentRect, PanelSettings settings, PanelOverhang overhang)
    : FloatingPanel(keyablePanel(contentRect, settings), overhang) {}

// The base class is initialised before the members, so the flags are read from `panel` before it
// is moved into panel_.
FloatingPanel::FloatingPanel(std::shared_ptr<Panel> panel, PanelOverhang overhang)
    : QWidget(nullptr, PanelWindow::flags(panel->settings().ignoresMouseEvents)),
      panel_(std::move(panel)),
      overhang_(overhang) {
    PanelWindow::prepare(*this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QString::fromStdString(panel_->settings().title));
    panel_->setChangeHandler([this] { follow(); });
    stopObserving_ = SessionScreen::observe([this] { follow(); });
    follow();
}

FloatingPanel::~FloatingPanel() {
    // The panel is shared and can outlive this window; a handler left on it would call into a
    // destroyed object.
    stopObserving_();
    panel_->setChangeHandler(nullptr);
    panel_->setMoveHandler(nullptr);
}

QPropertyAnimation* FloatingPanel::orderFrontFadingIn(double seconds) {
    // Transparent before it is ordered front, so that it does not flash at full opacity ahead of
    // the fade.
    setWindowOpacity(0.0);
    panel_->orderFrontRegardless();
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(static_cast<int>(std::lround(seconds * 1000)));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    return fade;
}

FloatingPanel* FloatingPanel::of(QWidget* widget) {
    return widget ? dynamic_cast<FloatingPanel*>(widget->window()) : nullptr;
}

Point FloatingPanel::sessionPoint(double x, double y) { return SessionScreen::sessionPoint(QPointF(x, y)); }

void FloatingPanel::setSizing(SessionScreen::Sizing sizing) {
    sizing_ = sizing;
    follow();
}

void FloatingPanel::setContent(QWidget* content) {
    content_ = content;
    // Setting a parent hides a widget, hence the show() below.
    content_->setParent(this);
    content_->setGeometry(0, 0, width(), height());
    content_->show();
}

void FloatingPanel::follow() {
    const Rect frame = panel_->frame();
    const auto& settings = panel_->settings();
    setProperty("windowLevel", settings.level);
    setProperty("collectionBehavior", settings.collectionBehavior);
    setProperty("movable", settings.movable);
    setProperty("hasShadow", settings.hasShadow);
    setWindowTitle(QString::fromStdString(settings.title));
    // Where the session's screen shows the frame, with the overhang around it.
    const QRect shown = SessionScreen::windowRect(frame, sizing_)
                            .adjusted(-static_cast<int>(std::lround(overhang_.left)), 0,
                                      static_cast<int>(std::lround(overhang_.right)),
                                      static_cast<int>(std::lround(overhang_.bottom)));
    // The top edge gets no overhang: with left 10, right 10 and bottom 20, a 200 × 50 area gives a
    // 220 × 70 window.
    setGeometry(shown);
    if (content_) content_->setGeometry(0, 0, shown.width(), shown.height());
    if (panel_->isVisible() && !isVisible()) show();
    if (!panel_->isVisible() && isVisible()) hide();
}

}  // namespace kestrune
