#pragma once

#include "Kestrune/Support/ReportProblemForm.hpp"
#include "Kestrune/Support/SupportSheet.hpp"

#include <QPointer>

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace kestrune {

// The Report a Problem sheet (580 by 440) over a new, empty form: "What happened?", what the
// user was doing, a reply address, the attachments and the status line above Check Connection,
// Save to File…, Cancel and Send Report; once sent, the thank-you view with the report number.
class ReportProblemView final : public SupportSheet {
public:
    static constexpr const char* kTitle = "Report a Problem";
    static constexpr int kWidth = 580;
    static constexpr int kHeight = 440;

    explicit ReportProblemView(QWidget* parent);
    ~ReportProblemView() override;

    ReportProblemForm& form() { return *form_; }
    QPlainTextEdit* whatEditor() const { return what_; }
    QPlainTextEdit* stepsEditor() const { return steps_; }
    QLineEdit* replyField() const { return reply_; }
    QPushButton* attachButton() const { return attach_; }
    QPushButton* checkButton() const { return check_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* sendButton() const { return send_; }
    QWidget* spinner() const { return spinner_; }
    QLabel* statusText() const { return statusText_; }
    QLabel* statusSymbol() const { return statusSymbol_; }
    // The attachment rows' names, in order, and each row's remove button.
    std::vector<std::string> attachmentNames() const;
    std::vector<QPushButton*> removeButtons() const;
    QLabel* attachProblemText() const { return problemText_; }
    // The thank-you view and its parts (shown once the report is sent).
    QWidget* thanks() const { return thanks_; }
    QWidget* formPage() const { return formPage_; }
    QLabel* reportNumber() const { return number_; }
    QLabel* replyNote() const { return replyNote_; }
    QPushButton* copyNumberButton() const { return copyNumber_; }
    QPushButton* doneButton() const { return done_; }
    SupportSheet* connectionSheet() const { return connectionSheet_; }

private:
    QWidget* makeForm();
    QWidget* makeThanks();
    void refresh();
    void rebuildAttachments();
    void openConnectionCheck();

    std::unique_ptr<ReportProblemForm> form_;
    QStackedWidget* pages_ = nullptr;
    QWidget* formPage_ = nullptr;
    QPlainTextEdit* what_ = nullptr;
    QPlainTextEdit* steps_ = nullptr;
    QLineEdit* reply_ = nullptr;
    QPushButton* attach_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QWidget* problem_ = nullptr;
    QLabel* problemText_ = nullptr;
    QLabel* statusSymbol_ = nullptr;
    QLabel* statusText_ = nullptr;
    QPushButton* check_ = nullptr;
    QPushButton* save_ = nullptr;
    QWidget* spinner_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* send_ = nullptr;
    QWidget* thanks_ = nullptr;
    QLabel* number_ = nullptr;
    QLabel* replyNote_ = nullptr;
    QPushButton* copyNumber_ = nullptr;
    QPushButton* done_ = nullptr;
    QPointer<SupportSheet> connectionSheet_;
    std::vector<ReportAttachment> shownAttachments_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
