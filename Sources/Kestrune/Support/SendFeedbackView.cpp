/*
 * Builds the dialog once, as two stacked pages, and from then on redraws it from the form model. A
 * click on a kind or an edit is written to the form first, then refresh() reads the form back into
 * the widgets; only the message text goes back to the editor through messageEdited() instead. A
 * send refreshes twice: at once for the in-flight state, and again from the callback when the
 * outcome arrives. After a success refresh() turns to the thank-you page.
 */
#include "Kestrune/Support/SendFeedbackView.hpp"

#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Interface/TextTint.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextCursor>
#include <QVBoxLayout>

namespace kestrune {
namespace {

constexpr int kInset = 18;
constexpr int kSpacing = 12;

QColor noteColor(SendFeedbackForm::Note::Tint tint, const QWidget* widget) {
    if (tint == SendFeedbackForm::Note::Tint::orange) return QColor(255, 149, 0);
    // The secondary tint is the widget's own text colour at 55 % opacity, so it suits a light or a
    // dark palette. It is worked out at each refresh, so a palette change reaches the symbol with
    // the next one.
    QColor text = widget->palette().color(QPalette::WindowText);
    text.setAlphaF(0.55);
    return text;
}

}  // namespace

SendFeedbackView::SendFeedbackView(QWidget* parent) : QDialog(parent), form_(SendFeedbackForm::make()) {
    setWindowTitle(SendFeedbackForm::kTitle);
    setWindowModality(Qt::WindowModal);
    setFixedSize(kWidth, kHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(kSpacing);
    auto* title = new QLabel(SendFeedbackForm::kTitle, this);
    title->setFont(ViewFonts::headline());
    column->addWidget(title);

    pages_ = new QStackedWidget(this);
    column->addWidget(pages_, 1);

    // The form.
    formPage_ = new QWidget(pages_);
    auto* form = new QVBoxLayout(formPage_);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(kSpacing);

    auto* segments = new QHBoxLayout();
    segments->setSpacing(0);
    kinds_ = new QButtonGroup(formPage_);
    kinds_->setExclusive(true);
    // A segment's button id is its index in allCases; the click handler, kindButton() and
    // refresh() all turn ids back into kinds that way, so the ids must follow that order.
    for (std::size_t index = 0; index < FeedbackDestination::allCases.size(); ++index) {
        const auto kind = FeedbackDestination::allCases[index];
        auto* segment = new QPushButton(QString::fromUtf8(FeedbackDestination::toString(kind).data()), formPage_);
        segment->setCheckable(true);
        // Push buttons in a QDialog are auto-default unless told otherwise: a focused segment
        // would take the Return key over from Send.
        segment->setAutoDefault(false);
        segment->setFocusPolicy(Qt::TabFocus);
        kinds_->addButton(segment, static_cast<int>(index));
        segments->addWidget(segment, 1);
    }
    // idClicked answers clicks, not setChecked(), so refresh() can set the segments without coming
    // back here.
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) {
        form_->kind = FeedbackDestination::allCases[static_cast<std::size_t>(id)];
        refresh();
    });
    form->addLayout(segments);

    editor_ = new QPlainTextEdit(formPage_);
    editor_->setFont(ViewFonts::body());
    editor_->setFixedHeight(110);
    // Tab leaves the editor for the next control instead of typing a tab character into the
    // message.
    editor_->setTabChangesFocus(true);
    editor_->setStyleSheet(
        "QPlainTextEdit { border: 1px solid rgba(128, 128, 128, 64); border-radius: 6px; background: transparent; }");
    // textChanged also fires for text set by code, which is why messageEdited() blocks the
    // editor's signals while it writes.
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] { messageEdited(); });
    form->addWidget(editor_);

    reply_ = new QLineEdit(formPage_);
    reply_->setPlaceholderText(SendFeedbackForm::kReplyPlaceholder);
    // textEdited, unlike textChanged, stays silent on setText(), so the write in refresh() does
    // not loop back.
    connect(reply_, &QLineEdit::textEdited, this, [this](const QString& text) {
        form_->replyTo = text.toStdString();
        refresh();
    });
    form->addWidget(reply_);

    auto* note = new QHBoxLayout();
    note->setSpacing(6);
    noteSymbol_ = new QLabel(formPage_);
    noteSymbol_->setFixedSize(14, 14);
    noteSymbol_->setAlignment(Qt::AlignTop);
    noteText_ = new QLabel(formPage_);
    noteText_->setFont(ViewFonts::caption());
    noteText_->setWordWrap(true);
    TextTint::apply(noteText_, 0.55);
    note->addWidget(noteSymbol_, 0, Qt::AlignTop);
    note->addWidget(noteText_, 1);
    form->addLayout(note);
    form->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    progress_ = new QProgressBar(formPage_);
    // An empty range makes the bar a busy indicator, as a send has no measurable progress.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(16, 16);
    buttons->addWidget(progress_);
    cancel_ = new QPushButton("Cancel", formPage_);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    send_ = new QPushButton("Send", formPage_);
    send_->setDefault(true);
    connect(send_, &QPushButton::clicked, this, [this] { sendNow(); });
    buttons->addWidget(send_);
    form->addLayout(buttons);
    pages_->addWidget(formPage_);

    // The thank-you view.
    thanksPage_ = new QWidget(pages_);
    auto* thanks = new QVBoxLayout(thanksPage_);
    thanks->setContentsMargins(0, 0, 0, 0);
    thanks->setSpacing(8);
    thanks->addStretch(1);
    auto* check = new QLabel(thanksPage_);
    check->setPixmap(SymbolIcons::pixmap("checkmark.circle.fill", 34, QColor(52, 199, 89)));
    check->setAlignment(Qt::AlignCenter);
    thanks->addWidget(check);
    thanks_ = new QLabel(SendFeedbackForm::kThanks, thanksPage_);
    thanks_->setFont(ViewFonts::headline());
    thanks_->setAlignment(Qt::AlignCenter);
    thanks->addWidget(thanks_);
    promise_ = new QLabel(SendFeedbackForm::kReplyPromise, thanksPage_);
    promise_->setFont(ViewFonts::caption());
    promise_->setAlignment(Qt::AlignCenter);
    TextTint::apply(promise_, 0.55);
    thanks->addWidget(promise_);
    thanks->addStretch(1);
    auto* doneRow = new QHBoxLayout();
    doneRow->addStretch(1);
    done_ = new QPushButton("Done", thanksPage_);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    doneRow->addWidget(done_);
    thanks->addLayout(doneRow);
    pages_->addWidget(thanksPage_);

    // Must come last: refresh() touches widgets of both pages. It also checks the segment of the
    // form's initial kind and sets whether the bar shows and Send is enabled.
    refresh();
}

// Finds the button through the kind's index in allCases; null for a kind that is not listed there.
QPushButton* SendFeedbackView::kindButton(FeedbackDestination::Kind kind) const {
    for (std::size_t index = 0; index < FeedbackDestination::allCases.size(); ++index) {
        if (FeedbackDestination::allCases[index] == kind) {
            return static_cast<QPushButton*>(kinds_->button(static_cast<int>(index)));
        }
    }
    return nullptr;
}

bool SendFeedbackView::showsThanks() const { return pages_->currentWidget() == thanksPage_; }

// Hands the whole text to the form at each change. Pasting 2100 characters makes setMessage() keep
// the first 2000 and answer true, and the editor is then rewritten. Without the blocker that
// rewrite would enter this method again. setPlainText() also drops the undo history and puts the
// cursor at the start, hence the move to the end.
void SendFeedbackView::messageEdited() {
    if (form_->setMessage(editor_->toPlainText().toStdString())) {
        // The editor keeps what the form kept, the cursor at its end.
        const QSignalBlocker quiet(editor_);
        editor_->setPlainText(QString::fromStdString(form_->message()));
        editor_->moveCursor(QTextCursor::End);
    }
    refresh();
}

void SendFeedbackView::sendNow() {
    if (!form_->canSend()) return;
    // The callback holds a bare `this`. send() does not run it once the form is gone, and the view
    // owns the form, so no one else may keep the form alive longer than the view.
    form_->send([this] { refresh(); });
    refresh();
}

void SendFeedbackView::refresh() {
    const bool thanks = form_->showsThanks();
    pages_->setCurrentWidget(thanks ? thanksPage_ : formPage_);
    if (thanks) {
        promise_->setVisible(form_->promisesReply());
        done_->setDefault(true);
        done_->setFocus();
        // The form page is hidden from here on, so its widgets are left as they were.
        return;
    }
    for (std::size_t index = 0; index < FeedbackDestination::allCases.size(); ++index) {
        // An exclusive group ignores unchecking its checked button; the old segment goes off when
        // the loop checks the new one.
        kinds_->button(static_cast<int>(index))->setChecked(FeedbackDestination::allCases[index] == form_->kind);
    }
    // setText() moves the cursor to the end, so it runs only when the form's address differs.
    // After the user's own edit both are equal and the cursor stays put.
    if (reply_->text().toStdString() != form_->replyTo) reply_->setText(QString::fromStdString(form_->replyTo));
    const auto note = form_->status();
    noteText_->setText(QString::fromStdString(note.text));
    noteSymbol_->setPixmap(SymbolIcons::pixmap(note.symbol, 14, noteColor(note.tint, this)));
    // A pixmap does not carry its symbol's name; the property lets it be read back from the label.
    noteSymbol_->setProperty("symbol", QString::fromStdString(note.symbol));
    progress_->setVisible(form_->sending());
    send_->setEnabled(form_->canSend());
}

}  // namespace kestrune
