/*
 * Draws the controls column of a row and passes clicks on. A ShortcutRowActions value carries the
 * name, the state and two optional callbacks; an empty callback means that control is absent and a
 * blank takes its place. View creates its widgets once, and update() copies a new value in and
 * chooses which widget of each control and blank pair is visible. A click only runs the stored
 * callback, so the owner has to call update() again with the new state.
 */
#include "Kestrune/ShortcutEditor/ShortcutRowActions.hpp"

#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Kestrune/ShortcutEditor/AssignmentRowStyle.hpp"
#include "Kestrune/ShortcutEditor/ShortcutEditorPalette.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace kestrune {

// The column as data, in the order and widths that View lays out. With a toggle but no remove the
// slots are powerSwitch, blank, blank: a missing control changes its slot, not its width.
std::vector<ShortcutRowActions::Piece> ShortcutRowActions::pieces() const {
    return {{toggle ? Slot::powerSwitch : Slot::blank, int(AssignmentRowStyle::kSwitchWidth)},
            {remove ? Slot::trash : Slot::blank, int(AssignmentRowStyle::kTrashSide)},
            {Slot::blank, int(AssignmentRowStyle::kTrashSide)}};
}

std::string ShortcutRowActions::removeLabel() const { return shortcutEnglish("Remove") + ": " + name; }

// --- Switch ---

ShortcutPowerSwitch::ShortcutPowerSwitch(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(int(AssignmentRowStyle::kSwitchWidth), int(AssignmentRowStyle::kSwitchHeight));
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    // nextCheckState() is overridden to do nothing, so a click leaves the checked state as it was
    // and still emits clicked. setChecked() does not emit clicked, so setOn() cannot call flipped
    // and start a loop.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (flipped) flipped();
    });
}

void ShortcutPowerSwitch::setOn(bool on) {
    on_ = on;
    setChecked(on);
    update();
}

void ShortcutPowerSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(3, 6, 24, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(on_ ? palette().color(QPalette::Highlight) : ShortcutEditorPalette::primary(this, 0.15));
    if (!isEnabled()) painter.setOpacity(0.4);
    painter.drawRoundedRect(track, 6, 6);
    // The 10-wide knob stays 1 clear of the track's end: on, it runs from 27 - 11 = 16 to 26 in a
    // track ending at 27; off, from 4 to 14 in a track starting at 3.
    const double knobX = on_ ? track.right() - 11 : track.left() + 1;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(ShortcutEditorPalette::primary(this, 0.2), 0.5));
    painter.drawEllipse(QRectF(knobX, track.top() + 1, 10, 10));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), 7.5, 7.5);
    }
}

// --- Column ---

namespace {

class TrashButton : public QToolButton {
public:
    explicit TrashButton(QWidget* parent) : QToolButton(parent) {
        const int side = int(AssignmentRowStyle::kTrashSide);
        setFixedSize(side, side);
        setAutoRaise(true);
        // Asks for a repaint when the pointer enters or leaves, since paintEvent() picks the
        // colour from underMouse().
        setAttribute(Qt::WA_Hover);
        setToolTip(QString::fromStdString(shortcutEnglish("Remove")));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = !isEnabled() ? ShortcutEditorPalette::primary(this, 0.24)
                        : underMouse() ? QColor(220, 50, 47)
                                       : ShortcutEditorPalette::primary(this, 0.6);
        painter.setPen(QPen(colour, 1.2));
        painter.setBrush(Qt::NoBrush);
        // A small bin: lid, handle and body.
        painter.drawLine(QPointF(7, 8), QPointF(17, 8));
        painter.drawLine(QPointF(10, 8), QPointF(10.5, 6.5));
        painter.drawLine(QPointF(10.5, 6.5), QPointF(13.5, 6.5));
        painter.drawLine(QPointF(13.5, 6.5), QPointF(14, 8));
        painter.drawRoundedRect(QRectF(8.5, 8, 7, 10), 1.2, 1.2);
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        }
    }
};

QWidget* blankSpacer(QWidget* parent, int width) {
    auto* spacer = new QWidget(parent);
    spacer->setFixedSize(width, int(AssignmentRowStyle::kSwitchHeight));
    return spacer;
}

}  // namespace

ShortcutRowActions::View::View(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    switch_ = new ShortcutPowerSwitch(this);
    switchBlank_ = blankSpacer(this, int(AssignmentRowStyle::kSwitchWidth));
    trash_ = new TrashButton(this);
    trashBlank_ = blankSpacer(this, int(AssignmentRowStyle::kTrashSide));
    layout->addWidget(switch_);
    layout->addWidget(switchBlank_);
    layout->addWidget(trash_);
    layout->addWidget(trashBlank_);
    layout->addWidget(blankSpacer(this, int(AssignmentRowStyle::kTrashSide)));
    // Wired once: the lambdas read toggle_ and remove_ at the time of the click, so update() can
    // swap the callbacks without reconnecting.
    switch_->flipped = [this] {
        if (toggle_) toggle_();
    };
    connect(trash_, &QAbstractButton::clicked, this, [this] {
        if (remove_) remove_();
    });
}

void ShortcutRowActions::View::update(const ShortcutRowActions& actions) {
    toggle_ = actions.toggle;
    remove_ = actions.remove;
    switch_->setOn(actions.enabled);
    switch_->setAccessibleName(QString::fromStdString(actions.name));
    trash_->setAccessibleName(QString::fromStdString(actions.removeLabel()));
    // One widget of each pair is visible. The layout skips hidden widgets and their spacing, so
    // the columns keep their place; showing both would push the later ones along.
    switch_->setVisible(bool(toggle_));
    switchBlank_->setVisible(!toggle_);
    trash_->setVisible(bool(remove_));
    trashBlank_->setVisible(!remove_);
}

// Decided by the callback and not by isVisible(), which is false while the window is not shown.
ShortcutPowerSwitch* ShortcutRowActions::View::powerSwitch() const { return toggle_ ? switch_ : nullptr; }

QAbstractButton* ShortcutRowActions::View::trashButton() const { return remove_ ? trash_ : nullptr; }

}  // namespace kestrune
