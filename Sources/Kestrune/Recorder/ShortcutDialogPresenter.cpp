/*
 * Shows a question either as a sheet that returns at once or as a modal panel that blocks until it
 * is answered. Both host the same content widget and turn a rejection of the dialog into a press
 * of its cancelling button, so the finish callback hears of it like any other answer. For a sheet,
 * that callback removes the sheet and then runs the consequence or presents the next question. For
 * a panel, it stores the outcome and stops the modal loop, and runModal then cleans up before it
 * runs an action.
 */
#include "Kestrune/Recorder/ShortcutDialogPresenter.hpp"

#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "Kestrune/Interface/PanelWindow.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SessionScreen.hpp"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <memory>

namespace kestrune {
namespace {

// Relies on the content having fixed its own size in its constructor. With a sheet's margins of 1
// at the left, right and foot, content 390 wide gives a dialog 392 wide and one point taller than
// the content.
void hostContent(QDialog& dialog, ShortcutDialogContent* content, QMargins around = {}) {
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(around);
    layout->addWidget(content);
    dialog.setFixedSize(content->size().grownBy(around));
}

}  // namespace

ShortcutDialogSheet::ShortcutDialogSheet(ShortcutDialog dialog, std::function<void(const ShortcutDialog::Outcome&)> finish,
                                         QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr, Qt::Sheet | Qt::FramelessWindowHint),
      content_(new ShortcutDialogContent(std::move(dialog), std::move(finish), this)) {
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    // Part of its window: no entry of its own in a task bar.
    PanelWindow::keepOutOfTaskbar(*this);
    hostContent(*this, content_, QMargins(kEdge, 0, kEdge, kEdge));
}

void ShortcutDialogSheet::paintEvent(QPaintEvent*) {
    // The edge of a sheet in its appearance: darker than a light question, lighter than a dark one.
    const bool dark = content_->palette().color(QPalette::Window).lightness() < 128;
    QPainter painter(this);
    painter.fillRect(rect(), dark ? QColor(110, 110, 110) : QColor(168, 168, 168));
}

void ShortcutDialogSheet::place() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    const QRect frame = parent->frameGeometry();
    const QRect inner = parent->geometry();
    // Centred on the outer frame but placed at the top of the inner area, just below the title
    // bar. With a frame at x 100 and 800 wide, a sheet of 392 goes to 100 + 408 / 2 = 304.
    move(frame.x() + (frame.width() - width()) / 2, inner.y());
}

// The base class is not called, so the sheet does not close by itself; the finish callback takes
// it down.
void ShortcutDialogSheet::reject() { content_->press(ShortcutDialog::Button::Role::cancel); }

ShortcutDialogPanel::ShortcutDialogPanel(ShortcutDialog dialog, std::function<void(const ShortcutDialog::Outcome&)> finish)
    // A titled window, framed as an alert is, with no button of the window manager: only the
    // question's own buttons answer it.
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      content_(new ShortcutDialogContent(std::move(dialog), std::move(finish), this)) {
    // A window of its own: a task bar names it by its question, not by the program.
    setWindowTitle(content_->titleLabel()->text());
    hostContent(*this, content_);
}

// Covers a panel destroyed while still up, whose entry would otherwise remain in the window
// server's list.
ShortcutDialogPanel::~ShortcutDialogPanel() { orderOut(); }

void ShortcutDialogPanel::showCentred() {
    // Centred on the session's screen, where its windows are centred (the X display may be larger).
    if (const auto middle = SessionScreen::centredOnMainScreen(size())) {
        move(*middle);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    show();
    raise();
    OwnWindow own;
    own.number = number_;
    own.frame = Rect(x(), y(), width(), height());
    own.level = kLevel;
    own.panel = true;
    own.title = windowTitle().toStdString();
    auto& server = Platform::current().windowServer;
    // Zero means not registered yet. Showing the panel again updates its existing entry and does
    // not add a second one.
    if (number_ == 0) {
        number_ = server.addOwnWindow(own);
    } else {
        server.updateOwnWindow(own);
    }
}

void ShortcutDialogPanel::orderOut() {
    hide();
    // The platform may already be gone when a panel is destroyed. Resetting the number afterwards
    // makes repeated calls harmless, and runModal's call is indeed followed by the destructor's.
    if (number_ != 0 && Platform::isInstalled()) Platform::current().windowServer.removeOwnWindow(number_);
    number_ = 0;
}

void ShortcutDialogPanel::reject() { content_->press(ShortcutDialog::Button::Role::cancel); }

void ShortcutDialogPresenter::present(const ShortcutDialog& dialog, QWidget* window) {
    if (!window) return;
    QPointer<QWidget> parent(window->window());
    // The callback must exist before the sheet it refers to. This shared slot is captured empty
    // and filled once the sheet has been constructed.
    auto sheet = std::make_shared<QPointer<ShortcutDialogSheet>>();
    auto finish = [dialog, parent, sheet](const ShortcutDialog::Outcome& outcome) {
        // The sheet is hidden before any action runs, so a follow-up question does not appear
        // beneath it. It is deleted later, not here, because this code runs inside a call from the
        // sheet's own content.
        if (!parent || !*sheet) return;
        (*sheet)->hide();
        (*sheet)->deleteLater();
        if (outcome.kind == ShortcutDialog::Outcome::Kind::alternative) {
            // The next question gets its own sheet and callback, so a chain of alternatives can go
            // on for as long as each record supplies another.
            if (dialog.alternative && dialog.alternative->next) present(dialog.alternative->next(), parent);
            return;
        }
        if (auto action = dialog.consequence(outcome)) action();
    };
    auto* shown = new ShortcutDialogSheet(dialog, finish, parent);
    *sheet = shown;
    shown->place();
    shown->show();
}

ShortcutDialog::Outcome ShortcutDialogPresenter::runModal(const ShortcutDialog& dialog) {
    auto& platform = Platform::current();
    ShortcutDialog copy = dialog;
    // Set on a copy, as the caller's record is const. It lets buttons() show a labelled confirming
    // button even when the record has no confirm action.
    copy.answeredByCaller = true;
    // Starts as a dismissal, which is what the caller gets if the modal loop ends without an
    // answer.
    auto outcome = std::make_shared<ShortcutDialog::Outcome>(ShortcutDialog::Outcome::dismiss());
    ShortcutDialogPanel panel(copy, [outcome, &platform](const ShortcutDialog::Outcome& answer) {
        *outcome = answer;
        platform.application.stopModal();
    });
    panel.showCentred();
    std::vector<ForegroundCursorHold::QuietedWindow> quieted;
    // Asked before activate(true) below, which is meant to change the result. The panel's number
    // passed here exists because showCentred() has already registered it.
    if (!platform.application.isActive()) {
        quieted = ForegroundCursorHold::quiet(platform.windowServer.ownWindows(), panel.windowNumber());
    }
    platform.application.activate(true);
    panel.activateWindow();
    try {
        platform.application.runModal(panel);
    } catch (...) {
        // A failure in the modal loop must not leave the panel up or the other windows quieted, so
        // both are undone before the exception goes on.
        panel.orderOut();
        ForegroundCursorHold::restore(quieted);
        throw;
    }
    panel.orderOut();
    ForegroundCursorHold::restore(quieted);
    // The panel is gone and the windows are restored before the action runs. A picked key is not
    // applied here: it is returned in the outcome for the caller to use, and a chosen alternative
    // is likewise just reported.
    if (outcome->kind == ShortcutDialog::Outcome::Kind::secondary || outcome->kind == ShortcutDialog::Outcome::Kind::confirm) {
        if (auto action = copy.consequence(*outcome)) action();
    }
    return *outcome;
}

}  // namespace kestrune
