#include "Kestrune/Telemetry/TelemetryConsentView.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace kestrune {
namespace {

QLabel* paragraph(const char* text, double scale, bool secondary, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    if (secondary) label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

}  // namespace

TelemetryConsentView::TelemetryConsentView(std::function<void(bool)> decide, std::function<void()> details,
                                           QWidget* parent)
    : QWidget(parent), decide_(std::move(decide)), detailsAction_(std::move(details)) {
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(16);

    title_ = paragraph(kTitle, 1.55, false, this);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    title_->setFont(titleFont);
    layout->addWidget(title_);
    layout->addWidget(paragraph(kExplanation, 1.0, false, this));
    layout->addWidget(paragraph(kContents, 0.92, true, this));
    layout->addWidget(paragraph(kSettingsHint, 0.92, true, this));

    details_ = new QPushButton(QString::fromUtf8(kDetailsButton), this);
    auto* detailsRow = new QHBoxLayout();
    detailsRow->addWidget(details_);
    detailsRow->addStretch(1);
    layout->addLayout(detailsRow);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    layout->addWidget(divider);

    auto* answers = new QHBoxLayout();
    answers->setSpacing(12);
    decline_ = new QPushButton(QString::fromUtf8(kDeclineButton), this);
    accept_ = new QPushButton(QString::fromUtf8(kAcceptButton), this);
    for (QPushButton* button : {decline_, accept_}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(32);
        button->setAutoDefault(false);
        answers->addWidget(button, 1);
    }
    layout->addLayout(answers);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, decline_, &QPushButton::click);
    QObject::connect(decline_, &QPushButton::clicked, this, [this] {
        if (decide_) decide_(false);
    });
    QObject::connect(accept_, &QPushButton::clicked, this, [this] {
        if (decide_) decide_(true);
    });
    QObject::connect(details_, &QPushButton::clicked, this, [this] {
        if (detailsAction_) detailsAction_();
    });
    // As tall as its texts need at its width, and no taller.
    setFixedHeight(fittingHeight());
}

void TelemetryConsentView::keyPressEvent(QKeyEvent* event) {
    // Escape reaching the view (focus inside it, no window shortcut taken) answers "Don’t send".
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        decline_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

int TelemetryConsentView::fittingHeight() const {
    int height = layout()->totalHeightForWidth(kWidth);
    return height > 0 ? height : sizeHint().height();
}

}  // namespace kestrune
