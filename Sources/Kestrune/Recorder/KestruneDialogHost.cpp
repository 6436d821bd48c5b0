#include "Kestrune/Recorder/KestruneDialogHost.hpp"

#include "Kestrune/Interface/ViewFonts.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace kestrune {

KestruneDialogHost::KestruneDialogHost(PublishedValue<std::optional<ShortcutDialog>>& binding, QWidget* parent)
    : QWidget(parent), binding_(binding) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    title_ = new QLabel(this);
    title_->setFont(ViewFonts::system(13, QFont::Bold));
    title_->setWordWrap(true);
    detail_ = new QLabel(this);
    detail_->setFont(ViewFonts::body());
    detail_->setWordWrap(true);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    cancel_ = new QPushButton(this);
    confirm_ = new QPushButton(this);
    confirm_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    layout->addWidget(title_);
    layout->addWidget(detail_);
    layout->addStretch(1);
    layout->addLayout(buttons);
    QObject::connect(confirm_, &QPushButton::clicked, this, [this] { confirm(); });
    QObject::connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    subscription_ = binding_.subscribe([this](const std::optional<ShortcutDialog>&) { follow(); });
}

void KestruneDialogHost::follow() {
    const auto& dialog = binding_.get();
    if (!dialog) {
        hide();
        return;
    }
    title_->setText(QString::fromStdString(dialog->title));
    detail_->setText(QString::fromStdString(dialog->detail));
    detail_->setVisible(!dialog->detail.empty());
    confirm_->setText(QString::fromStdString(dialog->confirmLabel));
    cancel_->setText(QString::fromStdString(dialog->cancelLabel));
    confirm_->setProperty("destructive", dialog->destructive);
    show();
    raise();
}

void KestruneDialogHost::confirm() {
    auto dialog = binding_.get();
    binding_ = std::nullopt;
    if (dialog && dialog->confirm) dialog->confirm();
}

void KestruneDialogHost::cancel() { binding_ = std::nullopt; }

void KestruneDialogHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(QColor(0, 0, 0, 60));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace kestrune
