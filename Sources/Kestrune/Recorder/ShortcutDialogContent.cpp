/*
 * Builds the body of a question as one fixed-width column and reduces clicks, Escape and recorded
 * keys to a single call of the finish callback. Clicks and Escape go through press(), which finds
 * the button by role, respects its enabled state and passes the resulting outcome to answer(). A
 * recorded key goes to picking_ instead, and updatePicker() then brings the field, the error line,
 * the confirming button and the height into line with it. The lists roles_ and buttons_ are filled
 * together, and the lookups by role depend on their indexes matching.
 */
#include "Kestrune/Recorder/ShortcutDialogContent.hpp"

#include "Kestrune/Interface/RoundedBackground.hpp"
#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Interface/ViewAppearance.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Keyboard/ShortcutEditRules.hpp"
#include "Kestrune/Keyboard/RecordedShortcutEnglishLabel.hpp"
#include "Platform/Platform.hpp"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace kestrune {
namespace {

// The label colour of the appearance, at an opacity.
QColor dialogPrimary(double alpha) {
    QColor color = showsDarkAppearance() ? QColor(255, 255, 255) : QColor(0, 0, 0);
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The colours are picked when this is called, so a palette already set on a widget does not follow
// a later change of appearance by itself.
QPalette appearancePalette() {
    QPalette palette;
    const bool isDark = showsDarkAppearance();
    const QColor window = isDark ? QColor(40, 40, 40) : QColor(236, 236, 236);
    const QColor text = isDark ? QColor(240, 240, 240) : QColor(25, 25, 25);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Button, isDark ? QColor(90, 90, 90) : QColor(255, 255, 255));
    palette.setColor(QPalette::Base, isDark ? QColor(30, 30, 30) : QColor(255, 255, 255));
    return palette;
}

QLabel* centredLabel(const std::string& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    // Titles and messages can contain characters such as < or &; plain text keeps Qt from reading
    // them as markup.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A small arrow drawn between two keycaps.
class KeycapArrow : public QWidget {
public:
    explicit KeycapArrow(QWidget* parent) : QWidget(parent) { setFixedSize(12, 25); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 12-point symbol starts at 6.5 in a widget 25 high, leaving 6.5 below it, so it sits
        // on the middle line of the keycaps, whose minimum height is also 25.
        SymbolIcons::paint(painter, "arrow.right", QRectF(0, 6.5, 12, 12), dialogPrimary(0.5), true);
    }
};

}  // namespace

// --- Keycaps ---

ShortcutDialogKeycaps::ShortcutDialogKeycaps(const std::vector<std::string>& keys, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // This stretch and the matching one after the loop share the spare width, which keeps the row
    // centred.
    row->addStretch(1);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The arrow goes before each cap but the first, so three keys give cap, arrow, cap, arrow,
        // cap and a single key has no arrow.
        if (i > 0) row->addWidget(new KeycapArrow(this), 0, Qt::AlignVCenter);
        auto* cap = new RoundedBackground(dialogPrimary(0.07), 5, this);
        auto* capLayout = new QHBoxLayout(cap);
        capLayout->setContentsMargins(12, 0, 12, 0);
        auto* text = new QLabel(QString::fromStdString(compactShortcutTitle(keys[i])), cap);
        text->setFont(ViewFonts::system(13, QFont::Medium));
        text->setAlignment(Qt::AlignCenter);
        text->setTextFormat(Qt::PlainText);
        capLayout->addWidget(text);
        cap->setMinimumSize(56, 25);
        cap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(cap, 0, Qt::AlignVCenter);
        // The label belongs to its cap through Qt's parent ownership; caps_ only points to it so
        // that texts() can read it back.
        caps_.push_back(text);
    }
    row->addStretch(1);
}

std::vector<std::string> ShortcutDialogKeycaps::texts() const {
    std::vector<std::string> shown;
    for (const auto* cap : caps_) shown.push_back(cap->text().toStdString());
    return shown;
}

// --- Destructive button ---

ShortcutDestructiveButton::ShortcutDestructiveButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFont(ViewFonts::system(13));
    setMinimumHeight(22);
    setAttribute(Qt::WA_Hover);
    // Leaves 12 points on either side of the title: a title 60 wide gives a minimum width of 84.
    // It is needed because paintEvent draws the button without the style's own padding.
    const int width = fontMetrics().horizontalAdvance(title) + 24;
    setMinimumWidth(width);
}

double ShortcutDestructiveButton::tint() const {
    // Pressed is tested first, since the pointer is normally still over the button while it is
    // held down.
    if (isDown()) return 0.24;
    return hovering_ ? 0.16 : 0.1;
}

void ShortcutDestructiveButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill(255, 59, 48);
    fill.setAlphaF(static_cast<float>(tint()));
    QPainterPath shape;
    // The half-point inset keeps most of the focus outline, which is stroked along this same path,
    // within the widget's bounds.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, fill);
    if (hasFocus()) {
        painter.setPen(QPen(QColor(255, 59, 48, 160), 1.5));
        painter.drawPath(shape);
    }
    painter.setPen(QColor(255, 59, 48));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void ShortcutDestructiveButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    QPushButton::enterEvent(event);
    // The tint depends on hovering_, so the button has to be repainted when the flag changes.
    update();
}

void ShortcutDestructiveButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    QPushButton::leaveEvent(event);
    update();
}

// --- Content ---

ShortcutDialogContent::ShortcutDialogContent(ShortcutDialog dialog, std::function<void(const ShortcutDialog::Outcome&)> finish,
                                             QWidget* parent)
    : QWidget(parent), dialog_(std::move(dialog)), finish_(std::move(finish)), picking_(dialog_.picker) {
    // picking_ was initialised from dialog_, not from the parameter, which has been moved from by
    // then. This relies on dialog_ being declared before picking_ in the class.
    setPalette(appearancePalette());
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    title_ = centredLabel(dialog_.title, ViewFonts::headline(), dialogPrimary(0.9), this);
    column->addWidget(title_);

    for (const auto& keys : ShortcutEditRules::dialogRows(dialog_.keys, dialog_.existingKeys)) {
        auto* row = new ShortcutDialogKeycaps(keys, this);
        // The row is recognised by its contents, because dialogRows returns plain lists of keys
        // with no mark for the existing assignment.
        if (!dialog_.existingKeys.empty() && keys == dialog_.existingKeys) row->setAccessibleName("Existing remap");
        rows_.push_back(row);
        column->addWidget(row);
    }

    detail_ = centredLabel(dialog_.detail, ViewFonts::system(13), dialogPrimary(0.55), this);
    column->addWidget(detail_);

    if (dialog_.picker) {
        auto* picker = new QVBoxLayout();
        picker->setSpacing(6);
        auto* field = new RoundedBackground(dialogPrimary(0.07), 5, this);
        field->setFixedSize(120, 28);
        auto* fieldLayout = new QHBoxLayout(field);
        fieldLayout->setContentsMargins(0, 0, 0, 0);
        recorder_ = new ShortcutRecorder::RecorderButton(field);
        fieldLayout->addWidget(recorder_);
        picker->addWidget(field, 0, Qt::AlignHCenter);
        error_ = centredLabel("", ViewFonts::callout(), QColor(255, 59, 48), this);
        error_->hide();
        picker->addWidget(error_);
        column->addLayout(picker);
        // No buttons exist yet, so this call sets up the field and the error line but leaves the
        // confirming button and the height alone.
        updatePicker();
    }

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addStretch(1);
    // The list is stored once and each button is appended in the same order, so roles_[i]
    // describes buttons_[i].
    roles_ = dialog_.buttons();
    for (const auto& role : roles_) {
        QPushButton* button = role.destructive ? new ShortcutDestructiveButton(QString::fromStdString(role.label), this)
                                               : new QPushButton(QString::fromStdString(role.label), this);
        // Inside a QDialog a push button is auto-default unless told otherwise, and Return would
        // then press it.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
        QObject::connect(button, &QPushButton::clicked, this, [this, role = role.role] { press(role); });
        buttons->addWidget(button);
        buttons_.push_back(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Repeated now that the buttons exist: with no key picked yet, it disables the confirming
    // button. Without a picker it returns at once.
    updatePicker();

    setFixedWidth(kWidth);
    // The labels wrap, so the height depends on the width and is asked for at kWidth. When the
    // layout has no height for a width, the size hint is used.
    setFixedHeight(column->heightForWidth(kWidth) > 0 ? column->heightForWidth(kWidth) : column->sizeHint().height());
}

QPushButton* ShortcutDialogContent::button(ShortcutDialog::Button::Role role) const {
    for (std::size_t i = 0; i < roles_.size(); ++i) {
        if (roles_[i].role == role) return buttons_[i];
    }
    return nullptr;
}

void ShortcutDialogContent::updatePicker() {
    if (!recorder_) return;
    ShortcutRecorder recorder;
    // With no accepted key the title is empty, so a rejected key also clears the one shown before
    // it.
    recorder.title = picking_.picked() ? englishLabel(*picking_.picked()) : std::string();
    recorder.recordingTitle = "\u2328";
    recorder.compactKey = true;
    // Each recorded key is judged by offer() and then comes back through this method, so the whole
    // picker is refreshed from picking_ and holds no second copy of the state.
    recorder.onRecord = [this](const RecordedShortcut& key) {
        picking_.offer(key);
        updatePicker();
    };
    recorder_->update(recorder, ShortcutRecorderEnvironment{});
    if (error_) {
        error_->setText(QString::fromStdString(picking_.error().value_or("")));
        error_->setVisible(picking_.error().has_value());
    }
    if (auto* confirm = button(ShortcutDialog::Button::Role::confirm)) confirm->setEnabled(picking_.picked().has_value());
    // Showing or hiding the error line changes the height needed. While the constructor has not
    // added the buttons yet, the column is incomplete and measuring it is skipped.
    if (auto* column = layout(); column && !buttons_.empty()) {
        setFixedHeight(column->heightForWidth(kWidth) > 0 ? column->heightForWidth(kWidth) : column->sizeHint().height());
    }
}

void ShortcutDialogContent::press(ShortcutDialog::Button::Role role) {
    for (std::size_t i = 0; i < roles_.size(); ++i) {
        if (roles_[i].role != role) continue;
        // Escape and direct calls get here without a click, so the enabled state has to be
        // checked; a picker's confirming button does nothing until a key is accepted.
        if (!buttons_[i]->isEnabled()) return;
        answer(ShortcutDialog::answer(roles_[i], picking_.picked()));
        return;
    }
}

void ShortcutDialogContent::answer(const ShortcutDialog::Outcome& outcome) {
    // The first answer wins. The flag is set before finish_ runs, so a second press arriving while
    // finish_ is still at work is ignored as well.
    if (answered_) return;
    answered_ = true;
    if (finish_) finish_(outcome);
}

void ShortcutDialogContent::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can be shown more than once; recording is started on the first showing and not
    // again.
    if (!recorder_ || pickerStarted_) return;
    pickerStarted_ = true;
    // On the next turn: the window that hosts the content is on screen by then.
    QPointer<ShortcutRecorder::RecorderButton> recorder(recorder_);
    // The content may be destroyed or hidden before that turn comes, hence the guarded pointer and
    // the visibility test.
    Platform::current().mainLoop.async([recorder] {
        if (recorder && recorder->isVisible()) recorder->recordForItsQuestion();
    });
}

void ShortcutDialogContent::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        press(ShortcutDialog::Button::Role::cancel);
        event->accept();
        return;
    // Accepting the key stops it here; passed on, it would reach the hosting QDialog, which
    // handles Return itself.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // No button is bound to Return.
        event->accept();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

}  // namespace kestrune
