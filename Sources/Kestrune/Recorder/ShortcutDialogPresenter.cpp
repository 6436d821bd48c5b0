#include "Kestrune/Recorder/ShortcutDialogPresenter.hpp"

#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "Kestrune/Interface/LocalEventBridge.hpp"
#include "Kestrune/Interface/PanelWindow.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SessionScreen.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <memory>

namespace kestrune {
namespace {

void hostContent(QDialog& dialog, ShortcutDialogContent* content, QMargins around = {}) {
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(around);
    layout->addWidget(content);
    dialog.setFixedSize(content->size().grownBy(around));
}

// The application's window the question is asked over: the active one, when it is a framed
// window of the application (not one of its panels or sheets, nor the window that stands for
// another application of the session).
QWidget* windowAskedOver(const QWidget& panel) {
    QWidget* active = QApplication::activeWindow();
    if (!active || active == &panel || !active->isVisible() || active->isMinimized()) return nullptr;
    const Qt::WindowType type = active->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) return nullptr;
    if (active->windowFlags().testFlag(Qt::FramelessWindowHint)) return nullptr;
    if (active->property(LocalEventBridge::kOtherApplicationProperty).toBool()) return nullptr;
    return active;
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
    move(frame.x() + (frame.width() - width()) / 2, inner.y());
}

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

ShortcutDialogPanel::~ShortcutDialogPanel() { orderOut(); }

void ShortcutDialogPanel::showCentred() {
    if (QWidget* over = windowAskedOver(*this)) {
        // Centred on that window, kept on the screen that shows its middle. The window manager's
        // frame is not known before the panel shows: it takes the one around that window.
        const QRect window = over->frameGeometry();
        QRect place(QPoint(0, 0), size() + (window.size() - over->size()));
        place.moveCenter(window.center());
        if (QScreen* screen = QGuiApplication::screenAt(window.center())) {
            const QRect area = screen->availableGeometry();
            place.moveLeft(std::clamp(place.left(), area.left(), std::max(area.left(), area.right() + 1 - place.width())));
            place.moveTop(std::clamp(place.top(), area.top(), std::max(area.top(), area.bottom() + 1 - place.height())));
        }
        move(place.topLeft());
    } else if (const auto middle = SessionScreen::centredOnMainScreen(size())) {
        // Over no window: in the middle of the session's screen, where its windows are centred.
        move(*middle);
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
    if (number_ == 0) {
        number_ = server.addOwnWindow(own);
    } else {
        server.updateOwnWindow(own);
    }
}

void ShortcutDialogPanel::orderOut() {
    hide();
    if (number_ != 0 && Platform::isInstalled()) Platform::current().windowServer.removeOwnWindow(number_);
    number_ = 0;
}

void ShortcutDialogPanel::reject() { content_->press(ShortcutDialog::Button::Role::cancel); }

void ShortcutDialogPresenter::present(const ShortcutDialog& dialog, QWidget* window) {
    if (!window) return;
    QPointer<QWidget> parent(window->window());
    auto sheet = std::make_shared<QPointer<ShortcutDialogSheet>>();
    auto finish = [dialog, parent, sheet](const ShortcutDialog::Outcome& outcome) {
        if (!parent || !*sheet) return;
        (*sheet)->hide();
        (*sheet)->deleteLater();
        if (outcome.kind == ShortcutDialog::Outcome::Kind::alternative) {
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
    copy.answeredByCaller = true;
    auto outcome = std::make_shared<ShortcutDialog::Outcome>(ShortcutDialog::Outcome::dismiss());
    ShortcutDialogPanel panel(copy, [outcome, &platform](const ShortcutDialog::Outcome& answer) {
        *outcome = answer;
        platform.application.stopModal();
    });
    panel.showCentred();
    std::vector<ForegroundCursorHold::QuietedWindow> quieted;
    if (!platform.application.isActive()) {
        quieted = ForegroundCursorHold::quiet(platform.windowServer.ownWindows(), panel.windowNumber());
    }
    platform.application.activate(true);
    panel.activateWindow();
    try {
        platform.application.runModal(panel);
    } catch (...) {
        panel.orderOut();
        ForegroundCursorHold::restore(quieted);
        throw;
    }
    panel.orderOut();
    ForegroundCursorHold::restore(quieted);
    if (outcome->kind == ShortcutDialog::Outcome::Kind::secondary || outcome->kind == ShortcutDialog::Outcome::Kind::confirm) {
        if (auto action = copy.consequence(*outcome)) action();
    }
    return *outcome;
}

}  // namespace kestrune
