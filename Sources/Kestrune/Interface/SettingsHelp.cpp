/*
 * Builds the small help parts of the settings views: a question-mark button, the popover it opens,
 * a read-only row that can carry such a button, and a compact titled group. The button keeps the
 * title and explanation and makes a new popover from them each time it opens one. The popover
 * deletes itself on closing, and its `destroyed` signal clears the button's pointer to it.
 */
#include "Kestrune/Interface/SettingsHelp.hpp"

#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Interface/TextTint.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace kestrune {
namespace {

// Word wrap makes a label's height depend on its width, which the popover relies on when it works
// out its own height.
QLabel* wrapping(const std::string& text, const QFont& font, QWidget* parent) {
    auto* view = new QLabel(QString::fromStdString(text), parent);
    view->setFont(font);
    view->setWordWrap(true);
    return view;
}

void helpSecondary(QLabel* view) { TextTint::apply(view, 0.55); }

}  // namespace

SettingsHelpPopover::SettingsHelpPopover(const std::string& title, const std::string& explanation, QWidget* parent)
    : QFrame(parent, Qt::Popup) {
    // Closing is enough to get rid of the popover; nobody has to delete it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);
    title_ = wrapping(title, ViewFonts::headline(), this);
    explanation_ = wrapping(explanation, ViewFonts::body(), this);
    stack->addWidget(title_);
    stack->addWidget(explanation_);
    // The width has to be fixed and both labels added before the height is asked for. The margins
    // leave the texts 260 - 2 * 12 = 236, less the frame.
    setFixedWidth(260);
    // Grows with the text instead of cutting it off: as tall as its texts need at the width they
    // have inside the margins and the frame.
    setFixedHeight(heightForWidth(260));
}

void SettingsHelpPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

SettingsHelpButton::SettingsHelpButton(std::string title, std::string explanation, QWidget* parent)
    : QToolButton(parent), title_(std::move(title)), explanation_(std::move(explanation)) {
    setFixedSize(22, 22);
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
    // Reads the member, since the parameter of the same meaning has already been moved from.
    const QString label = QString::fromStdString("Help: " + title_);
    setToolTip(label);
    setAccessibleName(label);
    connect(this, &QToolButton::clicked, this, [this] { toggle(); });
}

// A closed popover can live on until its deletion is carried out, so a pointer that is set does
// not yet mean an open popover.
bool SettingsHelpButton::isPresented() const { return popover_ != nullptr && popover_->isVisible(); }

SettingsHelpPopover* SettingsHelpButton::popover() const { return isPresented() ? popover_ : nullptr; }

void SettingsHelpButton::toggle() {
    if (isPresented()) {
        popover_->close();
        return;
    }
    auto* popover = new SettingsHelpPopover(title_, explanation_, this);
    popover_ = popover;
    // The popover goes away when the platform closes it (a click outside, Escape).
    connect(popover, &QObject::destroyed, this, [this, popover] {
        // A new popover may have been opened before the old one is destroyed; the comparison keeps
        // the old one's end from clearing the new pointer.
        if (popover_ == popover) popover_ = nullptr;
    });
    // Beside the button, its arrow on the trailing edge: the popover sits at the button's left.
    const QPoint anchor = mapToGlobal(QPoint(0, height() / 2));
    // The constructor fixed the size, so it can be used before showing. With the anchor at (500,
    // 300) and a height of 100 the popover goes to (236, 250).
    popover_->move(anchor.x() - popover_->width() - 4, anchor.y() - popover_->height() / 2);
    popover_->show();
}

void SettingsHelpButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = palette().color(QPalette::WindowText);
    colour.setAlphaF(0.55f);
    SymbolIcons::paint(painter, "questionmark.circle", QRectF(3, 3, 16, 16), colour, false);
    // The base class paints nothing here, so keyboard focus has to be drawn by hand.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

SettingsInfoRow::SettingsInfoRow(const std::string& title, const std::string& value, const std::string& explanation,
                                 QWidget* parent)
    : QWidget(parent) {
    setMinimumHeight(28);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    title_ = wrapping(title, ViewFonts::body(), this);
    row->addWidget(title_, 1);
    // Adds 4 to the layout's own spacing of 8, which gives the gap of 12.
    row->addSpacing(12 - 8);
    if (!value.empty()) {
        value_ = wrapping(value, ViewFonts::body(), this);
        value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        helpSecondary(value_);
        row->addWidget(value_);
    }
    if (!explanation.empty()) {
        help_ = new SettingsHelpButton(title, explanation, this);
        row->addWidget(help_, 0, Qt::AlignVCenter);
    }
}

CompactSettingsSection::CompactSettingsSection(const std::string& title, QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(4);
    title_ = wrapping(title, ViewFonts::subheadline(), this);
    outer->addWidget(title_);
    content_ = new QVBoxLayout();
    content_->setSpacing(4);
    content_->setAlignment(Qt::AlignLeft);
    outer->addLayout(content_);
}

}  // namespace kestrune
