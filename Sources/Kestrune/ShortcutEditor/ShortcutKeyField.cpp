/*
 * Paints the keycaps of the editor's rows and builds the key field by laying a recorder button,
 * and when needed a clear button, over one. Hover, enabled and recorder changes are stored in
 * `look_` and followed by a repaint, which derives fill, shadow and outline from it.
 * `ShortcutKeyField::update` can be called repeatedly: it reuses the buttons it has and lays them
 * out again.
 */
#include "Kestrune/ShortcutEditor/ShortcutKeyField.hpp"

#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Kestrune/Keyboard/RecordedShortcutEnglishLabel.hpp"
#include "Kestrune/ShortcutEditor/ShortcutEditorPalette.hpp"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>

namespace kestrune {

// --- Keycap ---

ShortcutKeycap::ShortcutKeycap(QWidget* parent) : QWidget(parent) {
    setFixedSize(int(AssignmentRowStyle::kKeycapWidth), int(AssignmentRowStyle::kKeycapHeight));
    setAttribute(Qt::WA_Hover);
    look_.interactive = false;
}

void ShortcutKeycap::setLabel(const std::string& label) {
    label_ = label;
    // The tooltip keeps the full label, since the painted one is compacted and may be shrunk.
    setToolTip(QString::fromStdString(label));
    update();
}

void ShortcutKeycap::setHint(std::optional<std::string> hint, std::function<void(const std::string&)> action) {
    hint_ = std::move(hint);
    hintAction_ = std::move(action);
    setAccessibleName(hint_ ? QString::fromStdString(*hint_) : QString());
}

void ShortcutKeycap::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // A click counts on release and only inside the keycap, so dragging off before letting go
    // cancels it.
    if (hint_ && hintAction_ && rect().contains(event->position().toPoint())) hintAction_(*hint_);
}

void ShortcutKeycap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-wide outline on whole pixels: at 84 × 22 the box runs from
    // 0.5 to 83.5 across and 0.5 to 21.5 down, so the stroke is neither blurred nor cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = AssignmentRowStyle::kCornerRadius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(ShortcutEditorPalette::primary(this, fill()));
    painter.drawRoundedRect(box, radius, radius);
    if (AssignmentRowStyle::keycapTopShadow(look_)) {
        QLinearGradient shade(box.topLeft(), box.bottomLeft());
        shade.setColorAt(0, ShortcutEditorPalette::primary(this, 0.085));
        shade.setColorAt(1, ShortcutEditorPalette::primary(this, 0));
        painter.setBrush(shade);
        painter.drawRoundedRect(box, radius, radius);
    }
    if (double outline = AssignmentRowStyle::keycapOutline(look_); outline > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ShortcutEditorPalette::primary(this, outline), 1));
        painter.drawRoundedRect(box, radius, radius);
    }
    // Without a label the bare keycap remains, which is what a key field needs beneath its
    // recorder button.
    if (label_.empty()) return;
    // Shrinks a label that does not fit, down to 70 % of its size.
    const QFont font = ShortcutEditorPalette::systemFont(12);
    const QString text = QString::fromStdString(compactShortcutTitle(label_));
    // Taking off 8 leaves 4 on each side. In a keycap 84 wide the text has 76: a label 95 wide
    // needs a scale of 0.8, while one 152 wide would need 0.5 and stops at 0.7.
    const double shrink = ViewFonts::fittingScale(font, text, width() - 8, 0.7);
    const QRectF whole = rect();
    // Moving the origin to the centre and back makes the scaling work around the centre. Scaling
    // alone would pull the label towards the top left corner.
    painter.translate(whole.center());
    painter.scale(shrink, shrink);
    painter.translate(-whole.center());
    painter.setFont(font);
    painter.setPen(ShortcutEditorPalette::primary(this, 0.6));
    painter.drawText(whole, Qt::AlignCenter, text);
}

void ShortcutKeycap::enterEvent(QEnterEvent* event) {
    look_.hovering = true;
    update();
    QWidget::enterEvent(event);
}

void ShortcutKeycap::leaveEvent(QEvent* event) {
    look_.hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void ShortcutKeycap::changeEvent(QEvent* event) {
    // Qt also sends this event when a parent is enabled or disabled, so the look follows the whole
    // row.
    if (event->type() == QEvent::EnabledChange) {
        look_.enabled = isEnabled();
        update();
    }
    QWidget::changeEvent(event);
}

// --- Key field ---

namespace {

// The small round clear button: red under the pointer, secondary otherwise.
class ClearButton : public QToolButton {
public:
    explicit ClearButton(QWidget* parent) : QToolButton(parent) {
        setFixedSize(16, 22);
        setAutoRaise(true);
        setAttribute(Qt::WA_Hover);
        // Clicking the button must not take the keyboard focus away from another widget.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = underMouse() && isEnabled() ? QColor(220, 50, 47) : ShortcutEditorPalette::primary(this, 0.5);
        const QPointF centre = QRectF(rect()).center();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(centre, 5.5, 5.5);
        // The cross has the window's colour, so it looks cut out of the disc. Its arms reach about
        // 3.3 from the centre, well inside the radius of 5.5.
        QPen cross(palette().color(QPalette::Window), 1.3);
        painter.setPen(cross);
        painter.drawLine(centre + QPointF(-2.3, -2.3), centre + QPointF(2.3, 2.3));
        painter.drawLine(centre + QPointF(-2.3, 2.3), centre + QPointF(2.3, -2.3));
    }
    void enterEvent(QEnterEvent* event) override {
        setHoverOnField(true);
        QToolButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        setHoverOnField(false);
        QToolButton::leaveEvent(event);
    }

private:
    void setHoverOnField(bool on);
};

}  // namespace

void ClearButton::setHoverOnField(bool on) {
    // The field is found through the parent; under any other parent the hover report is dropped.
    if (auto* field = dynamic_cast<ShortcutKeyField*>(parentWidget())) field->setClearHovered(on);
}

void ShortcutKeyField::setClearHovered(bool on) {
    // Qt sends a parent no leave event when the pointer moves onto its child, so `hovering` stays
    // true here and the brightening has to be held back by a flag of its own.
    look_.suppressHover = on;
    // The class name is needed because the field's own `update` hides the one that repaints.
    QWidget::update();
}

ShortcutKeyField::ShortcutKeyField(QWidget* parent) : ShortcutKeycap(parent) {
    look_.interactive = true;
    button_ = new ShortcutRecorder::RecorderButton(this);
    button_->setFlat(true);
    // No style sheet: a styled button keeps the colours it had when it was polished, and the
    // keycap's label would stay dark when the window turns dark. A flat button draws no panel.
    button_->setAutoFillBackground(false);
    button_->setFont(ShortcutEditorPalette::systemFont(12));
    // Focus given to the field goes on to the recorder button.
    setFocusProxy(button_);
    layoutChildren();
}

// `clear_` is kept, hidden, after the action is gone, so the action decides what callers get.
QToolButton* ShortcutKeyField::clearButton() const { return clearAction_ ? clear_ : nullptr; }

void ShortcutKeyField::update(const ShortcutRecorder& recorder, const ShortcutPageContext& context,
                              std::function<void()> clear, std::optional<std::string> clearTitle, bool recessed) {
    // The recorder may report after the field is destroyed; the guarded pointer is null by then
    // and the report is ignored.
    QPointer<ShortcutKeyField> self(this);
    button_->update(recorder, context.recorderEnvironment([self](ShortcutRecorderAppearance state) {
        if (!self) return;
        self->look_.state = state;
        self->QWidget::update();
    }));
    look_.recessed = recessed;
    clearAction_ = std::move(clear);
    // The button is made once, at the first clear action. Its click handler reads `clearAction_`
    // when clicked, so later updates swap the action without connecting again.
    if (clearAction_ && !clear_) {
        clear_ = new ClearButton(this);
        connect(clear_, &QToolButton::clicked, this, [this] {
            if (clearAction_) clearAction_();
        });
    }
    if (clear_) {
        const std::string title = clearTitle ? *clearTitle : shortcutEnglish(kClearShortcut);
        clear_->setToolTip(QString::fromStdString(title));
        clear_->setAccessibleName(QString::fromStdString(title));
        // A child added to a window already on screen starts hidden, so this call reveals a new
        // button as well as hiding one whose action was removed.
        clear_->setVisible(bool(clearAction_));
    }
    // This has to follow the change of `clearAction_`, which decides the padding.
    layoutChildren();
    QWidget::update();
}

void ShortcutKeyField::resizeEvent(QResizeEvent* event) {
    ShortcutKeycap::resizeEvent(event);
    layoutChildren();
}

void ShortcutKeyField::layoutChildren() {
    // Room for the clear button inside the keycap on both sides, so that the label stays centred.
    const int padding = clearAction_ ? int(AssignmentRowStyle::kClearPadding) : 0;
    button_->setGeometry(padding, 0, width() - 2 * padding, height());
    // One pixel stays free at the trailing edge: with a width of 84 and a button of 16, it starts
    // at 67.
    if (clear_) clear_->move(width() - clear_->width() - 1, 0);
}

}  // namespace kestrune
