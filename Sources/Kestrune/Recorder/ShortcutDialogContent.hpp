#pragma once

#include "Kestrune/Recorder/ShortcutDialog.hpp"
#include "Kestrune/Recorder/ShortcutRecorder.hpp"

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;

namespace kestrune {

// One row of keycaps, an arrow between each two.
class ShortcutDialogKeycaps : public QWidget {
public:
    explicit ShortcutDialogKeycaps(const std::vector<std::string>& keys, QWidget* parent = nullptr);
    // The keycaps' texts as drawn (compact forms).
    std::vector<std::string> texts() const;

private:
    std::vector<QLabel*> caps_;
};

// The confirming button of a destructive question: red text on a red tint of 0.1 at rest, 0.16
// under the pointer and 0.24 while pressed.
class ShortcutDestructiveButton : public QPushButton {
public:
    explicit ShortcutDestructiveButton(const QString& title, QWidget* parent = nullptr);
    // The tint's opacity for the present state.
    double tint() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovering_ = false;
};

// What every presenter shows of a question: exactly 390 points wide, the title, the keycap rows,
// the detail, the key picker with its error line, and the buttons, which call `finish` with their
// answer. Escape answers `dismiss`; no button takes Return; Tab reaches every button.
class ShortcutDialogContent : public QWidget {
public:
    static constexpr int kWidth = 390;

    ShortcutDialogContent(ShortcutDialog dialog, std::function<void(const ShortcutDialog::Outcome&)> finish,
                          QWidget* parent = nullptr);

    const ShortcutDialog& dialog() const { return dialog_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    const std::vector<ShortcutDialogKeycaps*>& keycapRows() const { return rows_; }
    // The button of a role, or null.
    QPushButton* button(ShortcutDialog::Button::Role role) const;
    const std::vector<QPushButton*>& buttons() const { return buttons_; }
    ShortcutRecorder::RecorderButton* pickerRecorder() const { return recorder_; }
    QLabel* pickerError() const { return error_; }
    const ShortcutDialogPicking& picking() const { return picking_; }

    // Answers as pressing the button would; nothing when it is disabled.
    void press(ShortcutDialog::Button::Role role);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A question with a key picker asks the user to press a key: its field records from the
    // first showing on, without a click, and Escape pressed meanwhile answers the question.
    void showEvent(QShowEvent* event) override;

private:
    void updatePicker();
    void answer(const ShortcutDialog::Outcome& outcome);

    ShortcutDialog dialog_;
    std::function<void(const ShortcutDialog::Outcome&)> finish_;
    ShortcutDialogPicking picking_;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    std::vector<ShortcutDialogKeycaps*> rows_;
    ShortcutRecorder::RecorderButton* recorder_ = nullptr;
    QLabel* error_ = nullptr;
    std::vector<ShortcutDialog::Button> roles_;
    std::vector<QPushButton*> buttons_;
    bool answered_ = false;
    bool pickerStarted_ = false;
};

}  // namespace kestrune
