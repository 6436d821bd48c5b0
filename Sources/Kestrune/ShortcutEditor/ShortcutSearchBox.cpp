/*
 * Shows and edits a search text that lives elsewhere, read through text_ and written through
 * setText_. refresh() pulls that text and hands the field a new description whose callbacks report
 * saved text, focus and capture changes back to the box. Saved text is written straight out
 * without a refresh, while the clear button and a change of capturing go through refresh(). The
 * owner must call refresh() itself when the bound text changes from elsewhere.
 */
#include "Kestrune/ShortcutEditor/ShortcutSearchBox.hpp"

#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Kestrune/ShortcutEditor/AssignmentRowStyle.hpp"
#include "Kestrune/ShortcutEditor/ShortcutEditorPalette.hpp"
#include "Kestrune/ShortcutEditor/ShortcutToolbarStyle.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

namespace kestrune {

using Palette = ShortcutEditorPalette;

// The search box's "magnifyingglass", at the size of the 11-point font it stands in, in the primary
// colour while the field has the focus and the secondary one otherwise.
class ShortcutSearchBox::Magnifier : public QWidget {
public:
    static constexpr double kSize = 11;

    explicit Magnifier(QWidget* parent) : QWidget(parent) {
        setFixedSize(int(kSize), int(kSize));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setFocused(bool focused) {
        if (focused_ == focused) return;
        focused_ = focused;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        SymbolIcons::paint(painter, "magnifyingglass", QRectF(rect()), Palette::primary(this, focused_ ? 1 : 0.6));
    }

private:
    bool focused_ = false;
};

ShortcutSearchBox::ShortcutSearchBox(std::function<std::string()> text, std::function<void(const std::string&)> setText,
                                     QWidget* parent)
    : QWidget(parent), text_(std::move(text)), setText_(std::move(setText)) {
    setFixedHeight(int(ShortcutToolbarStyle::kSearchHeight));
    setAttribute(Qt::WA_Hover);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(7, 0, 7, 0);
    layout->setSpacing(5);
    magnifier_ = new Magnifier(this);
    layout->addWidget(magnifier_);
    field_ = new ShortcutDescriptionField::Field(this);
    field_->setFrame(false);
    // The box paints the surface and border itself; a field with its own background would cover
    // them.
    field_->setStyleSheet("QLineEdit { background: transparent; border: none; }");
    layout->addWidget(field_, 1);
    capture_ = new QToolButton(this);
    capture_->setText(QString::fromUtf8("\u2328"));
    capture_->setAutoRaise(true);
    capture_->setCheckable(true);
    capture_->setFixedSize(22, 18);
    capture_->setToolTip(ShortcutToolbarStyle::kCaptureToolTip);
    capture_->setAccessibleName(ShortcutToolbarStyle::kCaptureLabel);
    capture_->setAccessibleDescription(ShortcutToolbarStyle::kCaptureHint);
    layout->addWidget(capture_);
    clear_ = new QToolButton(this);
    clear_->setText(QString::fromUtf8("\u2715"));
    clear_->setAutoRaise(true);
    clear_->setFixedSize(16, 22);
    const QString clearTitle = QString::fromStdString(shortcutEnglish(ShortcutToolbarStyle::kClearSearch));
    clear_->setToolTip(clearTitle);
    clear_->setAccessibleName(clearTitle);
    layout->addWidget(clear_);
    // A checkable button flips its own check mark on a click; the refresh() in setCapturing() then
    // sets it from capturing_, which is the state that counts.
    connect(capture_, &QToolButton::clicked, this, [this] { setCapturing(!capturing_); });
    connect(clear_, &QToolButton::clicked, this, [this] {
        if (setText_) setText_("");
        refresh();
    });
    // Has to come last: refresh() uses the field and both buttons.
    refresh();
}

// isVisibleTo() leaves the box's own visibility out, so the answer also holds before the window is
// shown.
QToolButton* ShortcutSearchBox::clearButton() const { return clear_->isVisibleTo(this) ? clear_ : nullptr; }

void ShortcutSearchBox::setCapturing(bool on) {
    capturing_ = on;
    refresh();
}

void ShortcutSearchBox::refresh() {
    const std::string text = text_ ? text_() : std::string();
    // The callbacks below can run after this call has returned. The guarded pointer turns null
    // once the box is gone, and each callback then does nothing or answers false.
    QPointer<ShortcutSearchBox> self(this);
    ShortcutDescriptionField view;
    view.text = text;
    view.placeholder = ShortcutToolbarStyle::searchPlaceholder(capturing_);
    view.title = shortcutEnglish(ShortcutToolbarStyle::kSearchTitle);
    view.live = true;
    view.searchField = true;
    view.capture = ShortcutDescriptionField::Binding{[self] { return self && self->capturing_; },
                                                     [self](bool on) {
                                                         // An unchanged value stops here, so a field that
                                                         // reports the state it was just given cannot send
                                                         // refresh() into a loop.
                                                         if (!self || self->capturing_ == on) return;
                                                         self->capturing_ = on;
                                                         self->refresh();
                                                     }};
    view.focusChanged = [self](bool focused) {
        if (!self) return;
        self->focused_ = focused;
        self->magnifier_->setFocused(focused);
        self->update();
    };
    // There is no refresh() here, so the box does not update the field in the middle of its own
    // save; the clear button therefore has to be switched by hand. Saving "a" shows it, saving an
    // empty text hides it.
    view.save = [self](const std::string& saved) {
        if (!self || !self->setText_) return;
        self->setText_(saved);
        self->clear_->setVisible(!saved.empty());
    };
    field_->update(view);
    capture_->setChecked(capturing_);
    QFont font = capture_->font();
    font.setBold(capturing_);
    capture_->setFont(font);
    clear_->setVisible(!text.empty());
    update();
}

void ShortcutSearchBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    AssignmentRowStyle::TextField surface;
    surface.enabled = isEnabled();
    surface.focused = focused_;
    surface.hovering = hovering_;
    // Moving onto a child sends the box no leave event, so hovering_ stays true over the clear
    // button and the surface has to be told separately.
    surface.suppressHover = clear_->underMouse();
    // Half a unit in on each side keeps the 1-wide border pen whole: its outer edge falls on the
    // widget's edge instead of being cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::primary(this, AssignmentRowStyle::textFieldFill(surface)));
    painter.drawRoundedRect(box, 5, 5);
    if (double border = ShortcutToolbarStyle::searchBorder(focused_); border > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::primary(this, border), 1));
        painter.drawRoundedRect(box, 5, 5);
    }
}

void ShortcutSearchBox::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QWidget::enterEvent(event);
}

void ShortcutSearchBox::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QWidget::leaveEvent(event);
}

}  // namespace kestrune
