/*
 * Builds a sheet of two stacked pages, the form and the thank-you page, and keeps them in step
 * with a ReportProblemForm. Typing and clicks go to the form object; its `changed` callback runs
 * refresh(), which writes the form's state back into the widgets. Once the form has a report
 * number, refresh() turns to the thank-you page and no longer updates the first one. Both pages
 * must exist before the first refresh(), since it touches widgets of both. Attachment rows are
 * rebuilt only when the form's list differs from the copy last shown.
 */
#include "Kestrune/Support/ReportProblemView.hpp"

#include "Kestrune/Interface/OverlayScrollBar.hpp"
#include "Kestrune/Interface/SmallSpinner.hpp"
#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Interface/TextTint.hpp"
#include "Kestrune/Interface/ElidingLabel.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Support/ConnectionCheckSheet.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextCursor>

namespace kestrune {
namespace {

constexpr const char* kDiagnosticsCaption =
    "The diagnostics hold versions of Kestrune, Lightroom and macOS, the connection and update settings and a "
    "short journal of events, and no photos, screenshots or file names.";

const QColor kOrange(255, 149, 0);

QString toQString(const std::string& text) { return QString::fromStdString(text); }

// Reads the palette at each call, so a later refresh picks up a changed text colour; the opacity
// of 0.55 matches the captions.
QColor reportSecondary(const QWidget* widget) {
    QColor colour = widget->palette().color(QPalette::WindowText);
    colour.setAlphaF(0.55);
    return colour;
}

// Wraps by default; callers that need a single line turn wrapping off afterwards.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(ViewFonts::caption());
    label->setWordWrap(true);
    TextTint::apply(label, 0.55);
    return label;
}

// The pixmap carries no text, so the symbol's name serves as the label's accessible name.
QLabel* reportSymbol(const std::string& name, const QColor& colour, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setPixmap(SymbolIcons::pixmap(name, size, colour));
    label->setAccessibleName(toQString(name));
    return label;
}

// A multi-line field: its caption, and 4 below it an outlined editor of the given height.
QPlainTextEdit* reportField(const char* title, int height, QVBoxLayout* column, QWidget* parent) {
    auto* box = new QVBoxLayout;
    box->setSpacing(4);
    auto* label = new QLabel(title, parent);
    label->setFont(ViewFonts::callout());
    box->addWidget(label);
    auto* editor = new QPlainTextEdit(parent);
    editor->setFont(ViewFonts::body());
    editor->setFixedHeight(height);
    // Without this, Tab would insert a tab character and keyboard users could not leave the field
    // with it.
    editor->setTabChangesFocus(true);
    editor->setStyleSheet("QPlainTextEdit { border: 1px solid rgba(128, 128, 128, 64); border-radius: 6px; }");
    box->addWidget(editor);
    column->addLayout(box);
    return editor;
}

// Shows the model's text in the editor when the model cut it, keeping the cursor at the end.
void follow(QPlainTextEdit* editor, const std::string& text) {
    const QString wanted = toQString(text);
    // This runs after every keystroke, as typing changes the form and the form refreshes the view.
    // Returning on equal text keeps the cursor where the user put it; only a text that was cut is
    // written back. Pasting 1001 characters leaves 1000 in the form, so the editor is rewritten.
    if (editor->toPlainText() == wanted) return;
    // Setting the text would otherwise emit textChanged and send the same text through the form
    // and refresh() again.
    const QSignalBlocker quiet(editor);
    editor->setPlainText(wanted);
    editor->moveCursor(QTextCursor::End);
}

}  // namespace

ReportProblemView::ReportProblemView(QWidget* parent)
    : SupportSheet(parent, QSize(kWidth, kHeight), kTitle), form_(std::make_unique<ReportProblemForm>()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    auto* title = new QLabel(kTitle, this);
    title->setFont(ViewFonts::headline());
    column->addWidget(title);
    pages_ = new QStackedWidget(this);
    formPage_ = makeForm();
    thanks_ = makeThanks();
    pages_->addWidget(formPage_);
    pages_->addWidget(thanks_);
    column->addWidget(pages_, 1);
    // Set only after both pages are built, because refresh() uses their widgets without testing
    // for null.
    form_->changed = [this] { refresh(); };
    // Nothing has changed yet, so this first call gives the buttons, the status line and the
    // hidden parts their starting state.
    refresh();
}

ReportProblemView::~ReportProblemView() {
    *alive_ = false;
    // From here on, no change in the form can call refresh() on a view that is being destroyed.
    form_->changed = nullptr;
}

// The fields, attachments and status line lie in a scroll area, while the buttons stay below it
// and remain in sight however many rows are added. Signals are connected last, when the widgets
// they use exist.
QWidget* ReportProblemView::makeForm() {
    auto* page = new QWidget(this);
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(10);

    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBar(new OverlayScrollBar(scroll));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; setWidget() below hands it to the scroll area, which then owns it.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 2, 0);
    column->setSpacing(10);

    what_ = reportField("What happened?", 64, column, content);
    steps_ = reportField("What were you doing when it happened? (optional)", 44, column, content);
    reply_ = new QLineEdit(content);
    reply_->setPlaceholderText("Your email (optional, for a reply)");
    column->addWidget(reply_);
    column->addWidget(caption(kDiagnosticsCaption, content));

    // The attachments section.
    auto* attachments = new QVBoxLayout;
    attachments->setSpacing(6);
    auto* attachRow = new QHBoxLayout;
    attachRow->setSpacing(10);
    attach_ = new QPushButton("Attach File\u2026", content);
    attach_->setAutoDefault(false);
    attachRow->addWidget(attach_);
    attachRow->addWidget(caption("Optional. You choose every file; a picture can show your photos.", content), 1);
    attachments->addLayout(attachRow);
    // A widget of its own, so that its layout holds attachment rows and nothing else.
    // rebuildAttachments() empties that layout completely, and attachmentNames() and
    // removeButtons() take every item in it for a row.
    rows_ = new QWidget(content);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(6);
    attachments->addWidget(rows_);
    // Groups the symbol and the sentence so that refresh() can show or hide both at once.
    problem_ = new QWidget(content);
    auto* problemRow = new QHBoxLayout(problem_);
    problemRow->setContentsMargins(0, 0, 0, 0);
    problemRow->setSpacing(6);
    problemRow->addWidget(reportSymbol("exclamationmark.circle", kOrange, 12, problem_));
    problemText_ = caption(QString(), problem_);
    problemRow->addWidget(problemText_, 1);
    attachments->addWidget(problem_);
    column->addLayout(attachments);

    // The status line.
    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    statusSymbol_ = new QLabel(content);
    statusSymbol_->setFixedSize(12, 12);
    status->addWidget(statusSymbol_, 0, Qt::AlignTop);
    statusText_ = caption(QString(), content);
    status->addWidget(statusText_, 1);
    column->addLayout(status);
    column->addStretch(1);
    scroll->setWidget(content);
    pageColumn->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    check_ = new QPushButton("Check Connection", page);
    save_ = new QPushButton("Save to File\u2026", page);
    cancel_ = new QPushButton("Cancel", page);
    send_ = new QPushButton("Send Report", page);
    // Push buttons in a dialog are auto-default, so one with the focus would take over Return.
    // Turning that off leaves Return to Send Report.
    for (auto* button : {check_, save_, cancel_}) button->setAutoDefault(false);
    send_->setDefault(true);
    spinner_ = new SmallSpinner(page);
    buttons->addWidget(check_);
    buttons->addWidget(save_);
    buttons->addStretch(1);
    buttons->addWidget(spinner_);
    buttons->addWidget(cancel_);
    buttons->addWidget(send_);
    pageColumn->addLayout(buttons);

    // Every edit goes to the form, which may shorten it; refresh() then brings the shorter text
    // back through follow().
    connect(what_, &QPlainTextEdit::textChanged, this, [this] { form_->setWhat(what_->toPlainText().toStdString()); });
    connect(steps_, &QPlainTextEdit::textChanged, this, [this] { form_->setSteps(steps_->toPlainText().toStdString()); });
    connect(reply_, &QLineEdit::textChanged, this, [this](const QString& text) { form_->setReplyTo(text.toStdString()); });
    connect(attach_, &QPushButton::clicked, this, [this] { form_->chooseFiles(); });
    connect(check_, &QPushButton::clicked, this, [this] { openConnectionCheck(); });
    connect(save_, &QPushButton::clicked, this, [this] { form_->save(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(send_, &QPushButton::clicked, this, [this] { form_->send(); });
    return page;
}

// Built together with the form page but left without a number; refresh() fills it in when the
// report has been sent.
QWidget* ReportProblemView::makeThanks() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(reportSymbol("checkmark.circle.fill", QColor(52, 199, 89), 34, page), 0, Qt::AlignHCenter);
    auto* thanks = new QLabel("Thank you! Your report has been sent.", page);
    thanks->setFont(ViewFonts::headline());
    column->addWidget(thanks, 0, Qt::AlignHCenter);
    auto* numberTitle = caption("Report number", page);
    // caption() turns wrapping on; this short centred line is to stay on one line.
    numberTitle->setWordWrap(false);
    column->addWidget(numberTitle, 0, Qt::AlignHCenter);
    number_ = new QLabel(page);
    number_->setFont(ViewFonts::monospaced(ViewFonts::size(ViewFonts::caption())));
    // Lets the number be selected by hand as well as copied with the button.
    number_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(number_, 0, Qt::AlignHCenter);
    copyNumber_ = new QPushButton("Copy Number", page);
    copyNumber_->setAutoDefault(false);
    connect(copyNumber_, &QPushButton::clicked, this, [this] { form_->copyNumber(); });
    column->addWidget(copyNumber_, 0, Qt::AlignHCenter);
    replyNote_ = caption("If it needs an answer, you will get it by email.", page);
    replyNote_->setWordWrap(false);
    column->addWidget(replyNote_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    done_ = new QPushButton("Done", page);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(done_);
    column->addLayout(bottom);
    return page;
}

void ReportProblemView::refresh() {
    const auto& form = *form_;
    // Tested first, and it returns: after a successful send the form page is out of sight and its
    // widgets are left as they are.
    if (form.sentID()) {
        pages_->setCurrentWidget(thanks_);
        number_->setText(toQString(form.sentID()->string()));
        // An answer by email is promised only when an address was given; one of white space alone
        // counts as none.
        replyNote_->setVisible(!FeedbackDestination::trimmed(form.replyTo()).empty());
        // Return moves over to Done, as the former default button now lies on the hidden page.
        done_->setDefault(true);
        send_->setDefault(false);
        return;
    }
    // Must not write unconditionally, since this also runs while the user is typing in these
    // editors.
    follow(what_, form.what());
    follow(steps_, form.steps());
    send_->setEnabled(form.canSend());
    save_->setEnabled(form.canSave());
    attach_->setEnabled(form.canAttach());
    spinner_->setVisible(form.sending());
    const auto note = form.status();
    // Only the symbol takes the note's tint; the text beside it keeps the caption's colour.
    const QColor tint = note.tint == ReportProblemForm::Note::Tint::orange ? kOrange : reportSecondary(this);
    statusSymbol_->setPixmap(SymbolIcons::pixmap(note.symbol, 12, tint));
    statusSymbol_->setAccessibleName(toQString(note.symbol));
    statusText_->setText(toQString(note.text));
    problem_->setVisible(form.attachProblem().has_value());
    // The text is replaced only when there is a problem to show; otherwise its row is hidden.
    if (form.attachProblem()) problemText_->setText(toQString(ReportAttachmentPolicy::message(*form.attachProblem())));
    // Most refreshes come from typing, so comparing with the shown copy spares the rows from being
    // rebuilt at each keystroke.
    if (shownAttachments_ != form.attachments()) rebuildAttachments();
}

void ReportProblemView::rebuildAttachments() {
    // Stored first: the copy is what the rows below are made from and what the next refresh()
    // compares with.
    shownAttachments_ = form_->attachments();
    // A row may be going away from its own remove button's click: it is deleted later.
    while (auto* item = rowsLayout_->takeAt(0)) {
        if (auto* row = item->widget()) {
            // Deletion waits for the event loop, so the old row is hidden now to keep it from
            // showing beside the new ones.
            row->hide();
            row->deleteLater();
        }
        // takeAt() hands over the layout item, which does not own its widget; both have to be
        // released.
        delete item;
    }
    const QColor tint = reportSecondary(this);
    for (const auto& attachment : shownAttachments_) {
        auto* row = new QWidget(rows_);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        // Plain text gets the document symbol; any other type is shown as a picture.
        layout->addWidget(reportSymbol(attachment.mime == "text/plain" ? "doc.text" : "photo", tint, 14, row));
        // The whole name where the row holds it, else cut in its middle to the room it has.
        auto* name = new ElidingLabel(Qt::ElideMiddle, row);
        name->setFont(ViewFonts::callout());
        name->setFullText(attachment.name);
        name->setObjectName("attachmentName");
        // The label may display a shortened name, so the whole one is kept as a property for
        // attachmentNames() to read.
        name->setProperty("fullName", toQString(attachment.name));
        layout->addWidget(name);
        auto* size = caption(toQString(attachment.sizeText()), row);
        size->setWordWrap(false);
        layout->addWidget(size);
        layout->addStretch(1);
        auto* remove = new QPushButton(row);
        remove->setFlat(true);
        remove->setAutoDefault(false);
        remove->setIcon(QIcon(SymbolIcons::pixmap("xmark.circle.fill", 14, tint)));
        remove->setToolTip("Remove");
        remove->setAccessibleName("Remove");
        remove->setObjectName("removeAttachment");
        // The id is copied because `attachment` refers into `shownAttachments_`, which the click
        // itself causes to be replaced. An id also still names the right file after other rows
        // have gone, which a row index would not.
        connect(remove, &QPushButton::clicked, this, [this, id = attachment.id] { form_->removeAttachment(id); });
        layout->addWidget(remove);
        rowsLayout_->addWidget(row);
    }
}

// Reads the rows actually in the layout rather than the form's list. Rows waiting for deletion
// have already left the layout and are not counted.
std::vector<std::string> ReportProblemView::attachmentNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < rowsLayout_->count(); ++i) {
        if (auto* label = rowsLayout_->itemAt(i)->widget()->findChild<QLabel*>("attachmentName")) {
            names.push_back(label->property("fullName").toString().toStdString());
        }
    }
    return names;
}

// Finds the buttons by the object name given in rebuildAttachments(). Every row has a name and a
// button, so index i here and in attachmentNames() means the same row.
std::vector<QPushButton*> ReportProblemView::removeButtons() const {
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < rowsLayout_->count(); ++i) {
        if (auto* button = rowsLayout_->itemAt(i)->widget()->findChild<QPushButton*>("removeAttachment")) {
            buttons.push_back(button);
        }
    }
    return buttons;
}

void ReportProblemView::openConnectionCheck() {
    // A second click while the check is open does nothing, so there is one such sheet at a time.
    if (connectionSheet_) return;
    auto* sheet = new ConnectionCheckSheet(this);
    connectionSheet_ = sheet;
    // Being a child, the sheet can outlive this view's members, as Qt deletes children in the base
    // destructor. By then `alive_` is gone, the lock fails and the callback does not touch
    // `connectionSheet_`.
    std::weak_ptr<bool> alive = alive_;
    sheet->closed = [this, alive] {
        if (alive.lock()) connectionSheet_ = nullptr;
    };
    sheet->present();
}

}  // namespace kestrune
