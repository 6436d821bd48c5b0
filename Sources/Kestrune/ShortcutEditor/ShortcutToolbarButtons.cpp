/*
 * Paints three kinds of toolbar button by hand: round glyph buttons, text mode buttons and an add
 * button that fades between an idle and a ready look. The first two keep a flag set by their owner
 * and ask ShortcutToolbarStyle for their look at each paint, from that flag and the current
 * pressed and hover state. The add button takes its colours from readiness_, which setReady()
 * moves between 0 and 1, by an animation or at once. Clicks do not change these flags; the owner
 * has to call the setters.
 */
#include "Kestrune/ShortcutEditor/ShortcutToolbarButtons.hpp"

#include "Kestrune/ShortcutEditor/ShortcutEditorPalette.hpp"
#include "Platform/Platform.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace kestrune {
namespace {

using Palette = ShortcutEditorPalette;

QColor labelColour(const QWidget* widget, ShortcutToolbarStyle::Label label) {
    switch (label) {
    case ShortcutToolbarStyle::Label::white: return Qt::white;
    case ShortcutToolbarStyle::Label::accent: return widget->palette().color(QPalette::Highlight);
    case ShortcutToolbarStyle::Label::primary: return Palette::primary(widget);
    case ShortcutToolbarStyle::Label::secondary: return Palette::primary(widget, 0.6);
    }
    // Reached only if label holds a value outside the four cases. Having no default lets the
    // compiler point out a new enumerator that lacks a case.
    return Palette::primary(widget);
}

const QColor kBlue(10, 132, 255);

// Linear mix of each channel, alpha included: amount 0 gives from, 1 gives to. A channel going
// from 0.2 to 0.6 at amount 0.25 becomes 0.2 + 0.4 * 0.25 = 0.3.
QColor mixed(const QColor& from, const QColor& to, double amount) {
    auto channel = [amount](double a, double b) { return a + (b - a) * amount; };
    QColor colour;
    colour.setRgbF(static_cast<float>(channel(from.redF(), to.redF())), static_cast<float>(channel(from.greenF(), to.greenF())),
                   static_cast<float>(channel(from.blueF(), to.blueF())), static_cast<float>(channel(from.alphaF(), to.alphaF())));
    return colour;
}

// The platform's ease-out curve.
QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

}  // namespace

ShortcutRoundButton::ShortcutRoundButton(Glyph glyph, const std::string& help, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph) {
    setFixedSize(28, 28);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QString::fromStdString(help));
    setAccessibleName(QString::fromStdString(help));
}

void ShortcutRoundButton::setActive(bool active) {
    active_ = active;
    update();
}

ShortcutToolbarStyle::Round ShortcutRoundButton::look() const {
    return ShortcutToolbarStyle::round(active_, isDown(), underMouse(), isEnabled());
}

void ShortcutRoundButton::paintEvent(QPaintEvent*) {
    const auto round = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(round.opacity);
    painter.setPen(Qt::NoPen);
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (round.neutral > 0) {
        painter.setBrush(Palette::primary(this, round.neutral));
        painter.drawEllipse(circle);
    }
    if (round.blue > 0) {
        QColor blue(10, 132, 255);
        blue.setAlphaF(round.blue);
        painter.setBrush(blue);
        painter.drawEllipse(circle);
    }
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
    painter.setPen(QPen(labelColour(this, round.label), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The undo and redo path is open, and a brush left over from the circles would fill the area
    // inside its curve.
    painter.setBrush(Qt::NoBrush);
    // Glyphs are drawn as offsets from the centre, which is (14, 14) in the 28-unit button.
    const QPointF c = circle.center();
    switch (glyph_) {
    case Glyph::filter:
        painter.drawLine(c + QPointF(-6, -4), c + QPointF(6, -4));
        painter.drawLine(c + QPointF(-4, 0), c + QPointF(4, 0));
        painter.drawLine(c + QPointF(-2, 4), c + QPointF(2, 4));
        break;
    case Glyph::undo:
    case Glyph::redo: {
        // Redo is undo mirrored: the x offsets are multiplied by side, so the arrow tip at -4.5
        // for undo moves to 4.5 for redo.
        const double side = glyph_ == Glyph::undo ? 1 : -1;
        QPainterPath path;
        path.moveTo(c + QPointF(-4 * side, -2));
        path.lineTo(c + QPointF(2 * side, -2));
        path.cubicTo(c + QPointF(7 * side, -2), c + QPointF(7 * side, 5), c + QPointF(2 * side, 5));
        path.lineTo(c + QPointF(-1 * side, 5));
        painter.drawPath(path);
        painter.drawPolyline(QPolygonF({c + QPointF(-1.5 * side, -5), c + QPointF(-4.5 * side, -2), c + QPointF(-1.5 * side, 1)}));
        break;
    }
    case Glyph::more:
        painter.setBrush(labelColour(this, round.label));
        painter.setPen(Qt::NoPen);
        for (double dx : {-5.0, 0.0, 5.0}) painter.drawEllipse(c + QPointF(dx, 0), 1.4, 1.4);
        break;
    }
}

ShortcutModeButton::ShortcutModeButton(const std::string& title, QWidget* parent) : QAbstractButton(parent) {
    setText(QString::fromStdString(title));
    setAccessibleName(QString::fromStdString(title));
    setFont(Palette::systemFont(12, QFont::Medium));
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(24);
}

void ShortcutModeButton::setSelected(bool selected) {
    selected_ = selected;
    update();
}

// Text width plus 22: a title 40 wide asks for 62 by 24, the same height the constructor fixes.
QSize ShortcutModeButton::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 20 + 2, 24}; }

void ShortcutModeButton::paintEvent(QPaintEvent*) {
    const auto mode = ShortcutToolbarStyle::mode(selected_, isDown(), underMouse());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) painter.setOpacity(0.8);
    // The bottom is drawn in by 1 instead of 0.5 to leave room for the shadow: at a height of 24
    // the box ends at 23 and the shadow, shifted by 0.5, at 23.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1);
    painter.setPen(Qt::NoPen);
    if (mode.raised) {
        painter.setBrush(QColor(0, 0, 0, 36));
        painter.drawRoundedRect(box.translated(0, 0.5), 6, 6);
        // The control background: the page's base colour, or a lighter surface on a dark page.
        const bool darkPage = palette().color(QPalette::WindowText).lightness() > 128;
        painter.setBrush(darkPage ? Palette::primary(this, 0.2) : palette().color(QPalette::Base));
        painter.drawRoundedRect(box, 6, 6);
    } else if (mode.fill > 0) {
        painter.setBrush(Palette::primary(this, mode.fill));
        painter.drawRoundedRect(box, 6, 6);
    }
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 5, 5);
    }
    painter.setPen(labelColour(this, mode.label));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

ShortcutAddButton::ShortcutAddButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFont(Palette::systemFont(11, QFont::Medium));
    setFixedHeight(22);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // In a dialog, Return can press an auto-default button while another widget has the focus;
    // this turns that off.
    setAutoDefault(false);
    setFlat(true);
    setEnabled(false);
}

void ShortcutAddButton::setReady(bool ready) {
    // Done before the early return, so the enabled state is set even when the look needs no
    // change.
    setEnabled(ready);
    if (ready == ready_) return;
    ready_ = ready;
    // A running animation would go on writing readiness_ over the value set below.
    if (animation_) animation_->stop();
    const double target = ready ? 1 : 0;
    if (Platform::current().systemSettings.reduceMotion()) {
        readiness_ = target;
        update();
        return;
    }
    if (!animation_) {
        animation_ = new QVariantAnimation(this);
        animation_->setDuration(static_cast<int>(kReadinessDuration * 1000));
        animation_->setEasingCurve(easeOut());
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            readiness_ = value.toDouble();
            update();
        });
    }
    // Starts from the present value, so a reversal midway does not jump: turned off at 0.4, the
    // button fades from 0.4 to 0, over the full duration.
    animation_->setStartValue(readiness_);
    animation_->setEndValue(target);
    animation_->start();
}

QColor ShortcutAddButton::fillColour() const { return mixed(Palette::primary(this, kIdleFill), kBlue, readiness_); }

// Inside this class the plain name means this method, not the free function labelColour() above,
// which takes a widget and a label.
QColor ShortcutAddButton::labelColour() const { return mixed(Palette::primary(this, 0.6), Qt::white, readiness_); }

void ShortcutAddButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(ShortcutToolbarStyle::toolbarButtonOpacity(isDown()));
    painter.setPen(Qt::NoPen);
    // The colours follow readiness_ and not isEnabled(), so the fade back to idle is still seen
    // although setReady() disables the button at once.
    painter.setBrush(fillColour());
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
    painter.setPen(labelColour());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace kestrune
