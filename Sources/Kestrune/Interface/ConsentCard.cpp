#include "Kestrune/Interface/ConsentCard.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace kestrune {
namespace {

constexpr int kMargin = 28;

// A text of the card, its lines wrapped at the width of the card's column, the one width it is
// given: it answers each size question with its height at that width. A word-wrapped label lays
// its whole text out again for each hint it is asked for (its preferred shape, one line, a word a
// line), and those layouts made the consent window the costliest part of a first start.
class ColumnText final : public QLabel {
public:
    ColumnText(const QString& text, int width, QWidget* parent) : QLabel(text, parent), width_(width) {
        setWordWrap(true);
    }
    QSize sizeHint() const override { return {width_, heightForWidth(width_)}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    int heightForWidth(int width) const override {
        if (width != measured_.width || font() != measured_.font || text() != measured_.text) {
            measured_ = {width, font(), text(), QLabel::heightForWidth(width)};
        }
        return measured_.height;
    }

private:
    struct Measured {
        int width = -1;
        QFont font;
        QString text;
        int height = 0;
    };
    int width_;
    mutable Measured measured_;
};

QLabel* paragraph(const char* text, double scale, bool secondary, int width, QWidget* parent) {
    auto* label = new ColumnText(QString::fromUtf8(text), width, parent);
    label->setFont(ViewFonts::resized(label->font(), ViewFonts::size(ViewFonts::body()) * scale));
    if (secondary) label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

}  // namespace

ConsentCard::ConsentCard(const Texts& texts, std::function<void(bool)> decide, std::function<void()> details,
                         QWidget* parent)
    : QWidget(parent), decide_(std::move(decide)), detailsAction_(std::move(details)), width_(texts.width) {
    setFixedWidth(width_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(texts.spacing);
    const int column = width_ - 2 * kMargin;

    title_ = paragraph(texts.title, 1.55, false, column, this);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    title_->setFont(titleFont);
    layout->addWidget(title_);
    for (const auto& item : texts.paragraphs) {
        layout->addWidget(paragraph(item.text, item.secondary ? 0.92 : 1.0, item.secondary, column, this));
    }

    details_ = new QPushButton(QString::fromUtf8(texts.detailsButton), this);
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
    decline_ = new QPushButton(QString::fromUtf8(texts.declineButton), this);
    accept_ = new QPushButton(QString::fromUtf8(texts.acceptButton), this);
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

void ConsentCard::keyPressEvent(QKeyEvent* event) {
    // Escape reaching the card (focus inside it, no shortcut taken) declines.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        decline_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

int ConsentCard::fittingHeight() const {
    int height = layout()->totalHeightForWidth(width_);
    return height > 0 ? height : sizeHint().height();
}

}  // namespace kestrune
