/*
 * Shows the preset bar as a row of label, button and note, and keeps a name dialog and a hint
 * popover in step with the ShortcutPresetBar it owns. Clicks, typing and keys go to that model,
 * and announcements from the model or the controller schedule a refresh. refresh rereads the
 * texts, then syncSheet and syncPopover create, update or hide the two extra windows to match
 * nameSheet and showHint. A window closed by the user reports back to the model, so that the two
 * agree. Show and hide events start and stop the model's timers.
 */
#include "Kestrune/ShortcutEditor/ShortcutPresetBarView.hpp"

#include "Kestrune/Keyboard/KeyboardPresetController.hpp"
#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/ShortcutEditor/ShortcutEditorPalette.hpp"
#include "Platform/Platform.hpp"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune {
namespace {

QFont presetBarSystemFont(double points, QFont::Weight weight = QFont::Normal) { return ShortcutEditorPalette::systemFont(points, weight); }

void presetBarSecondary(QWidget* widget) { ShortcutEditorPalette::makeSecondary(widget); }

// The preset button: the name, the up-and-down chevron, and a rounded fill that follows the pointer.
class PresetButton : public QPushButton {
public:
    explicit PresetButton(QWidget* parent) : QPushButton(parent) {
        setFont(presetBarSystemFont(12, QFont::Medium));
        setFlat(true);
        setFixedHeight(24);
        // Requests a repaint when the pointer enters or leaves, which the fill needs because
        // paintEvent picks it by underMouse.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::ArrowCursor);
    }
    QSize sizeHint() const override {
        const int text = fontMetrics().horizontalAdvance(this->text());
        // Left padding, text, gap, chevron and right padding, then the slack: a text 60 wide gives
        // 96.
        return {10 + text + 6 + 8 + 10 + 2, 24};  // a little slack against rounding
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor primary = palette().color(QPalette::WindowText);
        QColor fill = primary;
        // A pressed button takes the strongest fill even though the pointer is normally over it as
        // well.
        fill.setAlphaF(isDown() ? 0.14 : underMouse() ? 0.10 : 0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        painter.setPen(primary);
        // Uses the same measures as sizeHint: at a width of 96 the box is 62 wide, so a text of 60
        // fits. A narrower button elides the name instead of running into the chevron.
        const QRect textBox = rect().adjusted(10, 0, -(10 + 8 + 6), 0);
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
        // "chevron.up.chevron.down"
        QColor chevron = primary;
        chevron.setAlphaF(0.6);
        QPen pen(chevron, 1.4);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        // The centre of the 8 wide chevron space inside the right padding; at a width of 96 this
        // is 82, and the strokes reach from 79 to 85.
        const double cx = width() - 10 - 4;
        const double cy = height() / 2.0;
        QPainterPath path;
        path.moveTo(cx - 3, cy - 1.5);
        path.lineTo(cx, cy - 4.5);
        path.lineTo(cx + 3, cy - 1.5);
        path.moveTo(cx - 3, cy + 1.5);
        path.lineTo(cx, cy + 4.5);
        path.lineTo(cx + 3, cy + 1.5);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
};

// The name sheet: Escape cancels, Return confirms only while the name has text.
class NameSheetDialog : public QDialog {
public:
    NameSheetDialog(QWidget* parent, ShortcutPresetBar& bar) : QDialog(parent, Qt::Sheet), bar_(bar) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            // Escape goes to the model instead of QDialog's own reject, which would hide the
            // dialog while nameSheet still held it. syncSheet takes the dialog down afterwards.
            bar_.cancelSheet();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // With a blank name confirmSheet refuses and the dialog stays open; the key is
            // consumed either way.
            bar_.confirmSheet();
            return;
        }
        QDialog::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        // Closing the window by other means must empty nameSheet too, or the model would keep a
        // sheet that is no longer on screen.
        bar_.cancelSheet();
        QDialog::closeEvent(event);
    }

private:
    ShortcutPresetBar& bar_;
};

constexpr int kHintWidth = 280;

// The presets popover; a click outside closes it, which counts as closing the hint.
class HintPopover : public QFrame {
public:
    HintPopover(QWidget* parent, ShortcutPresetBar& bar) : QFrame(parent, Qt::Popup), bar_(bar) {}

protected:
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        // After a click outside, showHint is still true and the closing is recorded here. When
        // syncPopover does the hiding it is already false, so nothing is recorded twice.
        if (bar_.showHint.get()) bar_.setShowHint(false);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Qt gives default buttons their Return behaviour only inside a QDialog, and this is a
        // QFrame, so the key is mapped to "Show me" by hand.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            bar_.hintShowMe();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    ShortcutPresetBar& bar_;
};

}  // namespace

ShortcutPresetBarView::ShortcutPresetBarView(KeyboardPresetController& presets, ShortcutPresetBar::Actions actions, QWidget* parent)
    : QWidget(parent), presets_(presets) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    label_ = new QLabel("Preset", this);
    label_->setFont(presetBarSystemFont(12));
    presetBarSecondary(label_);
    button_ = new PresetButton(this);
    note_ = new QLabel(this);
    note_->setFont(presetBarSystemFont(11));
    presetBarSecondary(note_);
    row->addWidget(label_);
    row->addWidget(button_);
    row->addWidget(note_);
    row->addStretch(1);

    // The guarded pointer becomes null when the button is deleted, and the anchor then reports no
    // frame.
    QPointer<QPushButton> anchor = button_;
    ShortcutMenuAnchor menuAnchor{[anchor]() -> std::optional<Rect> {
        if (!anchor || !anchor->window() || !anchor->window()->isVisible()) return std::nullopt;
        const QPoint topLeft = anchor->mapToGlobal(QPoint(0, 0));
        // Qt's y grows downwards, so the bottom edge is the top plus the height: 100 and 24 give
        // 124. The converted point becomes the origin of a rectangle that starts at its bottom
        // left.
        const Point bottomLeft = FloatingPanel::sessionPoint(topLeft.x(), topLeft.y() + anchor->height());
        return Rect(bottomLeft, Size{double(anchor->width()), double(anchor->height())});
    }};
    model_ = std::make_unique<ShortcutPresetBar>(presets, std::move(actions), std::move(menuAnchor));
    connect(button_, &QPushButton::clicked, this, [this] { model_->openMenu(); });

    observers_.push_back(model_->objectWillChange().subscribe([this] { refresher_.schedule(); }));
    observers_.push_back(presets_.objectWillChange().subscribe([this] { refresher_.schedule(); }));
    refresh();
}

ShortcutPresetBarView::~ShortcutPresetBarView() {
    // The subscriptions capture this, so they end before the members they use are destroyed.
    observers_.clear();
}

void ShortcutPresetBarView::refresh() {
    const auto current = model_->currentPreset();
    button_->setText(QString::fromStdString(current.name));
    button_->setAccessibleName(QString::fromStdString(model_->accessibilityLabel()));
    // The button's size hint depends on its text, so the layout has to ask for it again.
    button_->updateGeometry();
    note_->setText(QString::fromStdString(model_->note()));
    syncSheet();
    syncPopover();
}

// Three cases: no sheet wanted takes the dialog down, another identity builds a new one, and the
// same identity only updates the field and the button. Typing therefore keeps the dialog and its
// focus.
void ShortcutPresetBarView::syncSheet() {
    const auto& wanted = model_->nameSheet.get();
    if (!wanted) {
        if (sheet_) {
            // hide sends no close event, so this does not lead back into cancelSheet. deleteLater
            // waits for the event loop, in case one of the dialog's own handlers is still running.
            sheet_->hide();
            sheet_->deleteLater();
            sheet_ = nullptr;
            sheetField_ = nullptr;
            sheetConfirm_ = nullptr;
            sheetIdentity_.clear();
        }
        return;
    }
    if (!sheet_ || sheetIdentity_ != wanted->identity) {
        if (sheet_) sheet_->deleteLater();
        sheetIdentity_ = wanted->identity;
        sheet_ = new NameSheetDialog(this, *model_);
        sheet_->setFixedWidth(int(PresetNameSheet::kWidth));
        auto* column = new QVBoxLayout(sheet_);
        column->setContentsMargins(22, 22, 22, 22);
        column->setSpacing(14);
        sheetTitle_ = new QLabel(QString::fromStdString(wanted->title), sheet_);
        sheetTitle_->setFont(presetBarSystemFont(15, QFont::DemiBold));
        sheetField_ = new QLineEdit(QString::fromStdString(wanted->name), sheet_);
        sheetField_->setPlaceholderText(PresetNameSheet::kPlaceholder);
        sheetField_->setMinimumHeight(28);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch(1);
        auto* cancel = new QPushButton("Cancel", sheet_);
        // Buttons in a QDialog are auto-default at first; without this, Cancel would take over the
        // default role on gaining focus.
        cancel->setAutoDefault(false);
        sheetConfirm_ = new QPushButton(QString::fromStdString(wanted->confirmLabel), sheet_);
        sheetConfirm_->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(sheetConfirm_);
        column->addWidget(sheetTitle_);
        column->addWidget(sheetField_);
        column->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, [this] { model_->cancelSheet(); });
        connect(sheetConfirm_, &QPushButton::clicked, this, [this] { model_->confirmSheet(); });
        // textEdited reports only the user's edits, so the setText below does not come back as a
        // change of name.
        connect(sheetField_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->setSheetName(text.toStdString()); });
        sheet_->show();
        sheetField_->setFocus();
    }
    // setText moves the cursor to the end, so it is skipped while the field already agrees with
    // the model.
    if (sheetField_->text().toStdString() != wanted->name) sheetField_->setText(QString::fromStdString(wanted->name));
    sheetConfirm_->setEnabled(wanted->valid());
}

void ShortcutPresetBarView::syncPopover() {
    if (!model_->showHint.get()) {
        if (popover_ && popover_->isVisible()) popover_->hide();
        return;
    }
    // The popover is built once and then only hidden, so later showings reuse it.
    if (!popover_) {
        popover_ = new HintPopover(this, *model_);
        popover_->setFixedWidth(kHintWidth);
        auto* column = new QVBoxLayout(popover_);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(8);
        auto* title = new QLabel(ShortcutPresetBar::kHintTitle, popover_);
        title->setFont(presetBarSystemFont(13, QFont::DemiBold));
        auto* text = new QLabel(QString::fromUtf8(ShortcutPresetBar::kHintText), popover_);
        text->setFont(presetBarSystemFont(12));
        text->setWordWrap(true);
        presetBarSecondary(text);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch(1);
        auto* gotIt = new QPushButton("Got it", popover_);
        auto* showMe = new QPushButton("Show me", popover_);
        showMe->setDefault(true);
        buttons->addWidget(gotIt);
        buttons->addWidget(showMe);
        column->addWidget(title);
        column->addWidget(text);
        column->addLayout(buttons);
        connect(gotIt, &QPushButton::clicked, this, [this] { model_->hintGotIt(); });
        connect(showMe, &QPushButton::clicked, this, [this] { model_->hintShowMe(); });
    }
    // Shown only over its own window while that window is in front; it comes up when the window
    // is activated again.
    if (!popover_->isVisible() && window()->isVisible() && window()->isActiveWindow()) {
        // As tall as its text needs at the popover's own width (its size hint's height is for
        // the text's preferred width, which is wider).
        popover_->setFixedHeight(popover_->heightForWidth(kHintWidth));
        // Below the button, its trailing edge at the button's; above it where the screen ends
        // first, and never past the screen's edges.
        const QPoint corner = button_->mapToGlobal(QPoint(button_->width(), button_->height()));
        // The right edges line up with a gap of 4: a button whose bottom-right corner is at (500,
        // 124) puts a popover 280 wide at (220, 128).
        QPoint place(corner.x() - popover_->width(), corner.y() + 4);
        if (const QScreen* screen = button_->screen()) {
            const QRect area = screen->availableGeometry();
            if (place.y() + popover_->height() > area.bottom() + 1) {
                place.setY(button_->mapToGlobal(QPoint(0, 0)).y() - 4 - popover_->height());
            }
            // QRect::right is one less than left plus width, hence the + 1: on an area from 0 to
            // 1439 the largest x is 1160. The inner max keeps the bounds in order, as std::clamp
            // requires, when the popover is wider than the area; the left edge then wins.
            place.setX(std::clamp(place.x(), area.left(), std::max(area.left(), area.right() + 1 - popover_->width())));
            place.setY(std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() + 1 - popover_->height())));
        }
        popover_->move(place);
        popover_->show();
    }
}

bool ShortcutPresetBarView::eventFilter(QObject* watched, QEvent* event) {
    // Brings up a hint that fell due while the window was inactive. The event is only observed and
    // goes on to the base class.
    if (watched == window() && event->type() == QEvent::WindowActivate) syncPopover();
    return QWidget::eventFilter(watched, event);
}

void ShortcutPresetBarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Done on showing because the enclosing window may not be known at construction. Installing
    // the same filter again does not make it run twice.
    if (window() != this) window()->installEventFilter(this);
    model_->barShown();
}

void ShortcutPresetBarView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    model_->barHidden();
}

}  // namespace kestrune
