/*
 * Draws the three bars, turns a left press into a drag of the enclosing panel and passes the
 * pointer's events on to PointerFeed. The lock is written into the panel's settings as well as the
 * handle's tooltip and cursor. It is applied again when the handle changes parent or shows,
 * because an earlier attempt may have found no enclosing panel.
 */
#include "Kestrune/Interface/PanelDragHandle.hpp"

#include "Kestrune/Interface/PointerFeed.hpp"
#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/Interface/WidgetDragSession.hpp"
#include "Platform/UserDefaults.hpp"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cstring>

namespace kestrune {

PanelDragHandle::PanelDragHandle(bool isLocked, bool isDark, QWidget* parent) : QWidget(parent) {
    setToolTip(kDragTip);
    setState(isLocked, isDark);
    // setState skips updateLock when isLocked equals the field's initial false, so this call sets
    // up the cursor and panel of an unlocked handle.
    updateLock();
}

void PanelDragHandle::setState(bool isLocked, bool isDark) {
    if (isLocked != isLocked_) {
        isLocked_ = isLocked;
        updateLock();
    }
    const char* wanted = isDark ? kDarkAppearance : kLightAppearance;
    if (std::strcmp(appearance_, wanted) != 0) {
        appearance_ = wanted;
        update();
    }
}

void PanelDragHandle::updateLock() {
    if (auto* floating = FloatingPanel::of(this)) {
        // Starts from the panel's current settings, so that only the two movable flags change.
        PanelSettings settings = floating->panel()->settings();
        settings.movable = !isLocked_;
        settings.movableByWindowBackground = false;
        floating->panel()->apply(settings);
    }
    setToolTip(isLocked_ ? kLockedTip : kDragTip);
    setCursor(isLocked_ ? Qt::ArrowCursor : Qt::OpenHandCursor);
}

void PanelDragHandle::mouseDown() {
    if (isLocked_) return;
    auto* floating = FloatingPanel::of(this);
    if (!floating) return;
    // The panel may be gone when the drag ends: the session's flag is cleared all the same, but no
    // position is saved.
    std::weak_ptr<Panel> weak = floating->panel();
    WidgetDragSession::setActive(true);
    floating->panel()->performDrag([weak] {
        WidgetDragSession::setActive(false);
        auto panel = weak.lock();
        if (!panel) return;
        auto& defaults = UserDefaults::standard();
        defaults.setMany({{"panelX", panel->frame().origin.x}, {"panelY", panel->frame().origin.y}});
    });
}

void PanelDragHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor label = std::strcmp(appearance_, kDarkAppearance) == 0 ? QColor(255, 255, 255) : QColor(0, 0, 0);
    label.setAlphaF(0.75);
    const double midX = width() / 2.0;
    const double midY = height() / 2.0;
    // In a handle 20 high, midY is 10 and the bottoms come out at 13, 10 and 7 in Qt's downward
    // coordinates.
    for (double offset : {-3.0, 0.0, 3.0}) {
        QPainterPath bar;
        // Bottom edges at midY - 3, midY and midY + 3 (counted upwards), one point high.
        double bottom = midY - offset;
        bar.addRoundedRect(QRectF(midX - 3, bottom - 1, 6, 1), 0.5, 0.5);
        painter.fillPath(bar, label);
    }
}

void PanelDragHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    auto global = event->globalPosition();
    // Sent before mouseDown, so that the feed has the press when the panel's drag starts; a locked
    // handle sends it too.
    PointerFeed::send(PointerFeed::Kind::down, FloatingPanel::sessionPoint(global.x(), global.y()));
    mouseDown();
    event->accept();
}

void PanelDragHandle::mouseMoveEvent(QMouseEvent* event) {
    auto global = event->globalPosition();
    PointerFeed::send(PointerFeed::Kind::dragged, FloatingPanel::sessionPoint(global.x(), global.y()));
    event->accept();
}

void PanelDragHandle::mouseReleaseEvent(QMouseEvent* event) {
    auto global = event->globalPosition();
    PointerFeed::send(PointerFeed::Kind::up, FloatingPanel::sessionPoint(global.x(), global.y()));
    event->accept();
}

bool PanelDragHandle::event(QEvent* event) {
    bool handled = QWidget::event(event);
    // Moved into a window: a window made movable follows the lock from the start.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) updateLock();
    return handled;
}

}  // namespace kestrune
