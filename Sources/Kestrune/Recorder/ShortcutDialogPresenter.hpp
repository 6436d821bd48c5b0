#pragma once

#include "Kestrune/Recorder/ShortcutDialog.hpp"
#include "Kestrune/Recorder/ShortcutDialogContent.hpp"
#include "Platform/ApplicationHost.hpp"

#include <QDialog>

#include <functional>

namespace kestrune {

// A question shown as a sheet of a window: a frameless window-modal dialog at the top centre of
// its parent window, edged down its sides and along its foot so that it stands out from the page
// it covers (its top lies against the window's title bar). Escape or a rejection answers `dismiss`.
class ShortcutDialogSheet : public QDialog {
public:
    // The edge's width around the question's content.
    static constexpr int kEdge = 1;

    ShortcutDialogSheet(ShortcutDialog dialog, std::function<void(const ShortcutDialog::Outcome&)> finish, QWidget* parent);
    ShortcutDialogContent* content() const { return content_; }
    // Places the sheet at the top centre of its parent's window.
    void place();

    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShortcutDialogContent* content_;
};

// A question in a modal panel of its own (level 8), as `runModal` shows it: a titled window that
// the window system frames, with no close, minimise or zoom button.
class ShortcutDialogPanel : public QDialog, public ModalWindow {
public:
    static constexpr int kLevel = 8;

    ShortcutDialogPanel(ShortcutDialog dialog, std::function<void(const ShortcutDialog::Outcome&)> finish);
    ~ShortcutDialogPanel() override;
    ShortcutDialogContent* content() const { return content_; }
    // The panel's number among the application's own windows while it is up, else 0.
    int windowNumber() const { return number_; }
    // Shows the panel centred on the session's main screen.
    void showCentred();
    void orderOut();

    void reject() override;

private:
    ShortcutDialogContent* content_;
    int number_ = 0;
};

// Presents a ShortcutDialog as a sheet of a window, or in a modal panel that returns the answer.
struct ShortcutDialogPresenter {
    // Shows the question as a sheet of `window` and returns at once; the record's own actions carry
    // the answer out after the sheet has ended. An answer that arrives after the window or the sheet
    // is gone is ignored; an alternative presents the next record as a new sheet of the same window.
    static void present(const ShortcutDialog& dialog, QWidget* window);
    // Shows the question in a modal panel and returns the answer; `confirm` and the secondary action
    // have run by then. The caller answers yes-or-no questions itself (`answeredByCaller`). While
    // the application is not active its ordinary windows are quieted for the time of the question.
    static ShortcutDialog::Outcome runModal(const ShortcutDialog& dialog);
};

}  // namespace kestrune
