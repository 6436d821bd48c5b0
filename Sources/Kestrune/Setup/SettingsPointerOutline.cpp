/*
 * Draws an accent-coloured rounded outline around a control while the shared settings pointer
 * names that control's target. Two inputs lead to follow(): the pointer's published target, which
 * sets `outlining_`, and the control's move, resize, show and hide events. follow() then hides the
 * outline or places it anew, and paintEvent() draws relative to that geometry.
 */
#include "Kestrune/Setup/SettingsPointerOutline.hpp"

#include "Platform/Platform.hpp"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace kestrune {
namespace {

QColor accentColour(double alpha) {
    const Color colour = Platform::isInstalled() ? Platform::current().systemSettings.accentColor()
                                                 : Color{0.0, 0.478, 1.0, 1.0};
    return QColor::fromRgbF(static_cast<float>(colour.red), static_cast<float>(colour.green),
                            static_cast<float>(colour.blue), static_cast<float>(colour.alpha * alpha));
}

}  // namespace

const char* SettingsPointerOutline::name(SettingsDestination::Target target) {
    return target == SettingsDestination::Target::plugin ? "plugin" : "connectionBanner";
}

// The outline is a sibling of the control, not its child: a child would be clipped to the
// control's own area and could not show beyond its edges.
SettingsPointerOutline::SettingsPointerOutline(QWidget* control, SettingsDestination::Target target)
    : QWidget(control->parentWidget()), control_(control), target_(target) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    control->setProperty("settingsPointerTarget", QString(name(target)));
    control->installEventFilter(this);
    hide();
    subscription_ = SettingsPointer::shared().target.subscribe(
        [this](const std::optional<SettingsDestination::Target>& pointed) {
            outlining_ = pointed && *pointed == target_;
            follow();
        });
}

bool SettingsPointerOutline::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                follow();
                break;
            default:
                break;
        }
    }
    // The event is only observed; passing it on lets the control handle it as usual.
    return QWidget::eventFilter(watched, event);
}

void SettingsPointerOutline::follow() {
    // `control_` turns null when the control is destroyed. isHidden() asks about the control's own
    // hidden flag, so a page that is merely not on screen does not count as hidden.
    if (!control_ || !outlining_ || control_->isHidden()) {
        hide();
        return;
    }
    // The outline plus room for its shadow.
    const int margin = kOutset + 4;
    setGeometry(control_->geometry().adjusted(-margin, -margin, margin, margin));
    show();
    raise();
    update();
}

void SettingsPointerOutline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int shadow = 4;
    const QRectF outline = QRectF(rect()).adjusted(shadow, shadow, -shadow, -shadow);
    QPainterPath path;
    path.addRoundedRect(outline, kRadius, kRadius);
    // A soft shadow in the accent colour at half strength, blurred over 4 points.
    for (int step = shadow; step >= 1; --step) {
        painter.strokePath(path, QPen(accentColour(0.5 / (shadow + 1)), kLineWidth + 2.0 * step));
    }
    painter.strokePath(path, QPen(accentColour(1.0), kLineWidth));
}

}  // namespace kestrune
