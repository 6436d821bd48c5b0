#include "Kestrune/Updates/UpdateWindow.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SessionScreen.hpp"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace kestrune {

UpdateWindow::UpdateWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("KestruneUpdateWindow");
    setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 16);
    outer->setSpacing(10);
    title_ = new QLabel(this);
    title_->setFont(ViewFonts::system(ViewFonts::size(ViewFonts::body()) + 1, QFont::Bold));
    title_->setWordWrap(true);
    outer->addWidget(title_);
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    outer->addWidget(text_);
    progress_ = new QProgressBar(this);
    progress_->setTextVisible(false);
    outer->addWidget(progress_);
    buttonRow_ = new QHBoxLayout();
    buttonRow_->addStretch(1);
    outer->addLayout(buttonRow_);
}

void UpdateWindow::show(const UpdateWindowModel& model, std::function<void(UpdateChoice)> reply) {
    model_ = model;
    reply_ = std::move(reply);
    setWindowTitle(QString::fromStdString(model.windowTitle));
    title_->setText(QString::fromStdString(model.title));
    text_->setText(QString::fromStdString(model.text));
    text_->setVisible(!model.text.empty());
    progress_->setVisible(model.kind == UpdateWindowModel::Kind::progress);
    if (model.fraction < 0) {
        progress_->setRange(0, 0);
    } else {
        progress_->setRange(0, 1000);
        progress_->setValue(static_cast<int>(model.fraction * 1000));
    }
    for (auto* button : buttons_) delete button;
    buttons_.clear();
    for (const auto& entry : model.buttons) {
        auto* button = new QPushButton(QString::fromStdString(entry.title), this);
        button->setDefault(entry.isDefault);
        QObject::connect(button, &QPushButton::clicked, this, [this, choice = entry.choice, page = entry.opens] {
            if (!page.empty()) Platform::current().workspace.open(page);
            answer(choice);
        });
        buttonRow_->addWidget(button);
        // Shown now, so that the height below counts it: a button added to a window shows only on
        // the next turn of the event loop, and the answer's text was cut by its row's height.
        button->show();
        buttons_.push_back(button);
    }
    // The height its texts and buttons take at the window's width, every time: the window is
    // reused for each answer, also while it shows (a check's progress, then its answer), and a
    // size adjusted to its content kept the taller height of an earlier answer.
    const bool showing = isVisible();
    // Made before it first shows, so that the frame the window system puts around it is known
    // where the window system tells it in advance.
    create();
    const QSize decoration = frameGeometry().size() - size();
    layout()->invalidate();
    setFixedHeight(layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(kWidth) : layout()->totalSizeHint().height());
    place(showing, decoration);
    QWidget::show();
    raise();
}

void UpdateWindow::place(bool showing, QSize decoration) {
    const QSize frameSize = size() + decoration;
    if (!showing) {
        if (const auto centred = SessionScreen::centredOnMainScreen(frameSize)) move(*centred);
        return;
    }
    const auto area = SessionScreen::mainScreenVisibleArea();
    if (!area) return;
    const QRect frame(frameGeometry().topLeft(), frameSize);
    // Its top stays on the screen when it is taller than the screen's visible frame.
    const int x = std::max(area->left(), std::min(frame.left(), area->right() + 1 - frame.width()));
    const int y = std::max(area->top(), std::min(frame.top(), area->bottom() + 1 - frame.height()));
    if (QPoint(x, y) != frame.topLeft()) move(x, y);
}

QPushButton* UpdateWindow::button(const std::string& title) const {
    for (auto* button : buttons_) {
        if (button->text().toStdString() == title) return button;
    }
    return nullptr;
}

void UpdateWindow::answer(UpdateChoice choice) {
    auto reply = std::move(reply_);
    reply_ = nullptr;
    // Only the found-update window waits for an answer; the others simply close.
    hide();
    if (reply) reply(choice);
}

void UpdateWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    answer(UpdateChoice::dismiss);
}

UpdateWindowDriver::UpdateWindowDriver() = default;
UpdateWindowDriver::~UpdateWindowDriver() = default;

void UpdateWindowDriver::present(const UpdateWindowModel& model, std::function<void(UpdateChoice)> reply) {
    if (!window_) window_ = std::make_unique<UpdateWindow>();
    window_->show(model, std::move(reply));
}

void UpdateWindowDriver::showFoundUpdate(const UpdateFeedItem& item, const std::string& installedVersion,
                                         std::function<void(UpdateChoice)> reply) {
    present(UpdateWindowModel::found(item, installedVersion), std::move(reply));
}

void UpdateWindowDriver::showInformationalUpdate(const UpdateFeedItem& item, const std::string& installedVersion,
                                                 std::function<void(UpdateChoice)> reply) {
    present(UpdateWindowModel::informational(item, installedVersion), std::move(reply));
}

void UpdateWindowDriver::showProgress(const Progress& progress) { present(UpdateWindowModel::progress(progress), nullptr); }

void UpdateWindowDriver::showUpToDate(const std::string& installedVersion) {
    present(UpdateWindowModel::upToDate(installedVersion), nullptr);
}

void UpdateWindowDriver::showError(const std::string& message) { present(UpdateWindowModel::error(message), nullptr); }

void UpdateWindowDriver::dismiss() {
    if (window_) window_->hide();
}

void UpdateWindowDriver::bringToFront() {
    if (window_ && window_->isVisible()) {
        window_->raise();
        window_->activateWindow();
    }
}

}  // namespace kestrune
