#pragma once

#include "Kestrune/Support/SendFeedbackForm.hpp"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace kestrune {

// The Send Feedback sheet (460 × 340): the kind segments, the message editor (cut to 2000
// characters as typed), the reply field, the status note, Cancel and Send; after a successful send
// the thank-you view with Done. Draws its form model and forwards the user's actions to it.
class SendFeedbackView final : public QDialog {
public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 340;

    explicit SendFeedbackView(QWidget* parent = nullptr);

    SendFeedbackForm& form() { return *form_; }
    // Shows the form's current state.
    void refresh();

    QPushButton* kindButton(FeedbackDestination::Kind kind) const;
    QPlainTextEdit* editor() const { return editor_; }
    QLineEdit* replyField() const { return reply_; }
    QLabel* noteSymbol() const { return noteSymbol_; }
    QLabel* noteText() const { return noteText_; }
    QProgressBar* progress() const { return progress_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* sendButton() const { return send_; }
    QLabel* thanksText() const { return thanks_; }
    QLabel* replyPromise() const { return promise_; }
    QPushButton* doneButton() const { return done_; }
    // Whether the thank-you view is the one shown.
    bool showsThanks() const;

private:
    void messageEdited();
    void sendNow();

    std::shared_ptr<SendFeedbackForm> form_;
    QButtonGroup* kinds_;
    QPlainTextEdit* editor_;
    QLineEdit* reply_;
    QLabel* noteSymbol_;
    QLabel* noteText_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QPushButton* send_;
    QStackedWidget* pages_;
    QWidget* formPage_;
    QWidget* thanksPage_;
    QLabel* thanks_;
    QLabel* promise_;
    QPushButton* done_;
};

}  // namespace kestrune
