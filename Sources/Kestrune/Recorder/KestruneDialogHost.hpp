#pragma once

#include "CorrectionCore/PublishedValue.hpp"
#include "Kestrune/Recorder/ShortcutDialog.hpp"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace kestrune {

// Shows the bound dialog over a page while it is set: confirming closes it and runs its
// `confirm`, cancelling closes it without running anything.
//
// Stand-in until the application's dialog is built: a plain sheet with the title, the detail and
// the two buttons.
class KestruneDialogHost : public QWidget {
public:
    KestruneDialogHost(PublishedValue<std::optional<ShortcutDialog>>& binding, QWidget* parent = nullptr);

    void confirm();
    void cancel();
    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    // Shows or hides the sheet to match the binding.
    void follow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PublishedValue<std::optional<ShortcutDialog>>& binding_;
    ObserverHandle subscription_;
    QLabel* title_;
    QLabel* detail_;
    QPushButton* confirm_;
    QPushButton* cancel_;
};

}  // namespace kestrune
