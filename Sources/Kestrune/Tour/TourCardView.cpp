/*
 * Shows one tour step at a time as a card. TourCardView owns the lasting parts, namely dots, close
 * button and footer, and reads the step, index and count from the shared model; a change in the
 * model schedules refresh(), which updates those parts and swaps in a new TourCardContent when the
 * index differs. The content holds title, picture and body texts, and switches variants on its
 * own. Clicks travel the other way: buttons, dots and links call the model's callbacks, and the
 * card itself does not change the step.
 */
#include "Kestrune/Tour/TourCardView.hpp"

#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Setup/SetupDrawing.hpp"
#include "Kestrune/Tour/TourBodyText.hpp"
#include "Kestrune/Tour/TourIllustration.hpp"
#include "Kestrune/Tour/TourVariantPicker.hpp"
#include "Platform/Platform.hpp"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextBrowser>
#include <QTextDocument>

#include <cmath>

namespace kestrune {

namespace {

QColor cardPrimary(double alpha) { return SetupDrawing::withAlpha(QColor(0, 0, 0), alpha); }

// One progress dot: a 7-point circle in a 14 × 22 hit area.
class TourDot : public QAbstractButton {
public:
    TourDot(bool current, QWidget* parent) : QAbstractButton(parent), current_(current) {
        setFixedSize(14, 22);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The current dot grows to 9.1 points, still inside the 14-point width, so the row keeps
        // its spacing. Whether a dot is current is fixed when it is made, which is why
        // rebuildDots() replaces the dots.
        const double diameter = current_ ? 7 * 1.3 : 7;
        painter.setPen(Qt::NoPen);
        painter.setBrush(current_ ? SetupDrawing::accent() : cardPrimary(0.2));
        painter.drawEllipse(QRectF(width() / 2.0 - diameter / 2, height() / 2.0 - diameter / 2, diameter, diameter));
    }

private:
    bool current_;
};

}  // namespace

// An empty select is replaced by a function that does nothing. The other callbacks may stay empty,
// and the card tests them before each call. The link callback is not among the arguments and has
// to be set afterwards.
TourCardModel::TourCardModel(FirstStartTour::Step step, int index, int count, std::function<void()> next,
                             std::function<void()> back, std::function<void()> skip, std::function<void(int)> select)
    : step(*this, std::move(step)),
      index(*this, index),
      count(*this, count),
      next(std::move(next)),
      back(std::move(back)),
      skip(std::move(skip)),
      select(select ? std::move(select) : [](int) {}) {}

TourCloseButton::TourCloseButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(22, 22);
    setToolTip("Close tips");
    setAccessibleName("Close tips");
}

void TourCloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(cardPrimary(circleOpacity()));
    painter.drawEllipse(QRectF(rect()));
    const QColor cross = hovering_ ? cardPrimary(0.85) : cardPrimary(0.5);
    // The box of 9.5 points starting at 6.25 is centred on 11, the middle of the 22-point button.
    SymbolIcons::paint(painter, "xmark", QRectF(6.25, 6.25, 9.5, 9.5), cross, true);
}

void TourCloseButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    // Hovering changes nothing but what paintEvent() reads, so a repaint has to be asked for; the
    // same holds on leaving.
    update();
    QAbstractButton::enterEvent(event);
}

void TourCloseButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

TourButton::TourButton(const QString& title, bool prominent, QWidget* parent)
    : QAbstractButton(parent), prominent_(prominent) {
    setText(title);
    setFont(ViewFonts::system(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
}

double TourButton::scale() const {
    // Pressing wins over hovering, so a button shrinks when clicked even though the pointer is
    // over it.
    if (isDown()) return 0.95;
    return hovering_ ? 1.03 : 1.0;
}

QSize TourButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // Leaves 14 points on either side of the title and 6 above and below; paintEvent() draws the
    // capsule at exactly this size.
    return QSize(metrics.horizontalAdvance(text()) + 28, metrics.height() + 12);
}

void TourButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize natural = sizeHint();
    // The capsule keeps its natural size when the layout gives the button more room, so a short
    // title is not stretched across the 84-point minimum of the forward button.
    QRectF capsule(0, (height() - natural.height()) / 2.0, natural.width(), natural.height());
    if (prominent_) capsule.moveRight(width());  // trailing-aligned in its slot
    const double s = scale();
    // Moving the centre to the origin and back makes the capsule grow and shrink around its own
    // middle instead of drifting from the corner.
    painter.translate(capsule.center());
    painter.scale(s, s);
    painter.translate(-capsule.center());
    const QColor accent = SetupDrawing::accent();
    const double fill = prominent_ ? (hovering_ ? 0.92 : 1.0) : (hovering_ ? 0.2 : 0.1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SetupDrawing::withAlpha(accent, fill));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setPen(prominent_ ? QColor(Qt::white) : accent);
    painter.setFont(font());
    painter.drawText(capsule, Qt::AlignCenter, text());
}

void TourButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TourButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

TourCardContent::TourCardContent(FirstStartTour::Step step, int selection,
                                 std::function<void(FirstStartTour::Picture)> link, QWidget* parent)
    : QWidget(parent), step_(std::move(step)), selection_(selection), link_(std::move(link)) {
    setFixedWidth(kWidth);
    // A selection out of range falls back to the first variant. The step needs at least one,
    // because showPicture() indexes the list with this value.
    if (selection_ < 0 || selection_ >= static_cast<int>(step_.variants.size())) selection_ = 0;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    title_ = new QLabel(QString::fromStdString(step_.title), this);
    QFont titleFont = ViewFonts::system(20, QFont::Bold);
    title_->setFont(titleFont);
    title_->setWordWrap(true);
    column->addWidget(title_);

    if (step_.variants.size() >= 2) {
        picker_ = new TourVariantPicker(step_.variants, selection_, this);
        picker_->onSelect = [this](int variant) { select(variant); };
        column->addWidget(picker_);
    }

    pictureHolder_ = new QWidget(this);
    auto* pictureLayout = new QHBoxLayout(pictureHolder_);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(pictureHolder_);
    // Shown here for the first time; the select() at the end finds the selection unchanged and so
    // does not build the picture again.
    showPicture();

    // Every body laid out in the same place; only the selected one is visible.
    auto* bodies = new QWidget(this);
    // All bodies share one cell, which takes the height of the tallest, so switching variants does
    // not change the height of the card.
    auto* grid = new QGridLayout(bodies);
    grid->setContentsMargins(0, 0, 0, 0);
    for (const auto& variant : step_.variants) {
        auto* body = new QTextBrowser(bodies);
        body->setFrameShape(QFrame::NoFrame);
        // Keeps the browser from following a link itself; anchorClicked is still sent and is
        // handled below.
        body->setOpenLinks(false);
        body->setOpenExternalLinks(false);
        body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        body->setStyleSheet("background: transparent; color: rgba(0, 0, 0, 0.6);");
        body->setFont(ViewFonts::callout());
        body->document()->setDocumentMargin(0);
        TourBodyText::build(variant.body).apply(*body->document());
        // The height depends on how the text wraps, so the width is set before the document is
        // measured. Rounding up keeps the last line whole, since scrolling is not offered.
        body->document()->setTextWidth(kWidth);
        body->setFixedSize(kWidth, static_cast<int>(std::ceil(body->document()->size().height())));
        auto* opacity = new QGraphicsOpacityEffect(body);
        // The body takes ownership of the effect. select() casts it back to this type without a
        // check, so no other effect may be set on a body.
        body->setGraphicsEffect(opacity);
        QObject::connect(body, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
            // The card's own handler decides; nothing is ever opened from here.
            if (auto* view = dynamic_cast<TourCardView*>(parentWidget())) view->openLink(url.toString().toStdString());
        });
        grid->addWidget(body, 0, 0, Qt::AlignTop | Qt::AlignLeft);
        bodies_.push_back(body);
    }
    column->addWidget(bodies);

    if (step_.note) {
        note_ = new QLabel(QString::fromStdString(*step_.note), this);
        note_->setFont(ViewFonts::caption());
        note_->setStyleSheet("color: rgba(0, 0, 0, 0.35);");
        note_->setWordWrap(true);
        column->addWidget(note_);
    }
    // Applies the starting state to the bodies, which until now are all visible and all take
    // clicks.
    select(selection_);
}

void TourCardContent::dropLeaving() {
    if (!leaving_) return;
    leaving_->hide();
    // Deletion waits for the event loop, so the picture is hidden first and is gone from view at
    // once.
    leaving_->deleteLater();
    leaving_ = nullptr;
}

void TourCardContent::showPicture() {
    // A cross-fade still running ends here: its old picture goes at once, its new one is the one
    // that now leaves.
    if (crossFade_) crossFade_->stop();
    // An animation stopped before its end does not send finished, so the cleanup connected to that
    // signal would not run and has to be done here.
    dropLeaving();
    TourIllustration* previous = illustration_;
    illustration_ = new TourIllustration(step_.variants[static_cast<std::size_t>(selection_)].picture, pictureHolder_);
    pictureHolder_->layout()->addWidget(illustration_);
    // The first picture has nothing to replace and appears without a fade.
    if (!previous) return;

    // The old picture leaves the layout but keeps its place, above the new one, while the one
    // fades out and the other in.
    pictureHolder_->layout()->removeWidget(previous);
    previous->raise();
    leaving_ = previous;
    auto* incoming = new QGraphicsOpacityEffect(illustration_);
    incoming->setOpacity(0);
    illustration_->setGraphicsEffect(incoming);
    auto* outgoing = new QGraphicsOpacityEffect(previous);
    outgoing->setOpacity(1);
    // Setting an effect deletes the one before it, which matters when this picture was itself
    // still fading in.
    previous->setGraphicsEffect(outgoing);

    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    // The usual ease-in-out curve: slow at both ends, through one half at half time.
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    crossFade_ = new QVariantAnimation(this);
    crossFade_->setDuration(static_cast<int>(kCrossFade * 1000));
    crossFade_->setEasingCurve(easeInOut);
    crossFade_->setStartValue(0.0);
    crossFade_->setEndValue(1.0);
    // Guarded pointers, because an effect can be deleted by a replacement or along with its
    // picture while the animation still refers to it.
    QPointer<QGraphicsOpacityEffect> in(incoming), out(outgoing);
    connect(crossFade_, &QVariantAnimation::valueChanged, this, [in, out](const QVariant& value) {
        if (in) in->setOpacity(value.toDouble());
        if (out) out->setOpacity(1 - value.toDouble());
    });
    QPointer<TourIllustration> shown(illustration_);
    connect(crossFade_, &QVariantAnimation::finished, this, [this, shown] {
        // Once fully shown the picture drops its effect and is painted directly again, without the
        // detour through an offscreen image.
        if (shown) shown->setGraphicsEffect(nullptr);
        dropLeaving();
    });
    // The animation deletes itself when it ends and also when the next switch stops it, so it must
    // not be deleted elsewhere.
    crossFade_->start(QAbstractAnimation::DeleteWhenStopped);
}

void TourCardContent::select(int variant) {
    if (variant < 0 || variant >= static_cast<int>(step_.variants.size())) return;
    // Compared before the selection is overwritten; choosing the shown variant again refreshes
    // picker and bodies but starts no cross-fade.
    const bool changed = variant != selection_;
    selection_ = variant;
    if (picker_) picker_->setSelection(variant);
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        const bool shown = static_cast<int>(i) == variant;
        static_cast<QGraphicsOpacityEffect*>(bodies_[i]->graphicsEffect())->setOpacity(shown ? 1.0 : 0.0);
        // The bodies lie on top of each other, so a hidden one would otherwise catch clicks meant
        // for a link in the visible one.
        bodies_[i]->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    }
    if (changed) showPicture();
}

QString TourCardView::ofText(int position, int count) { return QString("%1 of %2").arg(position).arg(count); }

TourCardView::TourCardView(std::shared_ptr<TourCardModel> model, std::optional<int> height, int selection,
                           QWidget* parent)
    : QWidget(parent), keep_(std::move(model)), model_(*keep_), height_(height), selection_(selection) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(kWidth);
    if (height_) setFixedHeight(*height_);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(14, 14, 14, 14);
    column_->setSpacing(12);

    auto* header = new QHBoxLayout;
    dotsRow_ = new QWidget(this);
    auto* dots = new QHBoxLayout(dotsRow_);
    dots->setContentsMargins(0, 0, 0, 0);
    dots->setSpacing(0);
    header->addWidget(dotsRow_);
    header->addStretch(1);
    close_ = new TourCloseButton(this);
    QObject::connect(close_, &QAbstractButton::clicked, this, [this] {
        auto action = model_.skip;  // the presenter may replace it while it runs
        if (action) action();
    });
    header->addWidget(close_);
    column_->addLayout(header);

    // Content goes at index 1; the footer follows (with a flexible space before it under a fixed height).
    if (height_) column_->addStretch(1);
    auto* footer = new QHBoxLayout;
    backSlot_ = new QWidget(this);
    // The slot has a fixed size, so hiding the Back button on the first card leaves its space in
    // place and the progress text does not jump sideways.
    backSlot_->setFixedSize(kBackSlot, 28);
    auto* slot = new QHBoxLayout(backSlot_);
    slot->setContentsMargins(0, 0, 0, 0);
    back_ = new TourButton("Back", false, backSlot_);
    slot->addWidget(back_, 0, Qt::AlignLeft);
    slot->addStretch(1);
    QObject::connect(back_, &QAbstractButton::clicked, this, [this] {
        auto action = model_.back;  // the presenter may replace it while it runs
        if (action) action();
    });
    footer->addWidget(backSlot_);
    footer->addStretch(1);
    progress_ = new QLabel(this);
    progress_->setFont(ViewFonts::caption());
    progress_->setStyleSheet("color: rgba(0, 0, 0, 0.5);");
    footer->addWidget(progress_);
    footer->addStretch(1);
    forward_ = new TourButton("Next", true, this);
    forward_->setMinimumWidth(84);
    QObject::connect(forward_, &QAbstractButton::clicked, this, [this] {
        auto action = model_.next;  // the presenter may replace it while it runs
        if (action) action();
    });
    footer->addWidget(forward_);
    column_->addLayout(footer);

    // A change is handed to the refresher instead of being drawn inside the notification. The
    // direct call below fills the card before the constructor returns.
    changes_ = model_.objectWillChange().subscribe([this] { refresher_.schedule(); });
    refresh();
}

TourCardView::~TourCardView() = default;

void TourCardView::rebuildDots() {
    for (auto* dot : dots_) {
        dot->hide();
        // A dot may be replaced as a result of its own click, so it is deleted later and not while
        // its signal is still running.
        dot->deleteLater();
    }
    dots_.clear();
    const int count = model_.count;
    const int index = model_.index;
    for (int i = 0; i < count; ++i) {
        auto* dot = new TourDot(i == index, dotsRow_);
        dot->setToolTip(ofText(i + 1, count));
        // The position is captured by value, so each dot keeps its own number after the loop has
        // moved on.
        QObject::connect(dot, &QAbstractButton::clicked, this, [this, i] {
            auto select = model_.select;
            if (select) select(i);
        });
        dotsRow_->layout()->addWidget(dot);
        dot->show();
        dots_.push_back(dot);
    }
}

void TourCardView::refresh() {
    const int index = model_.index;
    const int count = model_.count;
    rebuildDots();
    // A new card replaces the content; the same card keeps it (and its variant).
    if (!content_ || index != shownIndex_) {
        const auto& step = model_.step.get();
        // The selection given to the card counts for the first content only, while shownIndex_ is
        // still negative, and only if it is not 0. Later cards open at the variant their step
        // names.
        const int start = shownIndex_ < 0 && selection_ != 0 ? selection_ : step.startVariant;
        auto* next = new TourCardContent(step, start, [this](FirstStartTour::Picture picture) {
            if (model_.link) model_.link(picture);
        });
        // The link handler of the bodies looks for a TourCardView as the content's parent, so the
        // content is attached directly to the card.
        next->setParent(this);
        if (content_) {
            // The layout hands back the old content's item, which is ours to delete.
            delete column_->replaceWidget(content_, next);
            content_->hide();
            content_->deleteLater();
        } else {
            // Index 1 is right below the header, ahead of the stretch and the footer that the
            // constructor has already added.
            column_->insertWidget(1, next);
        }
        content_ = next;
        content_->show();
        shownIndex_ = index;
    }
    back_->setVisible(index >= 1);
    // The index counts from 0 and the text from 1: index 2 of 5 cards reads "3 of 5", and index 4
    // is the last and turns the button into "Let's go".
    progress_->setText(ofText(index + 1, count));
    forward_->setText(index + 1 == count ? "Let's go" : "Next");
    // The two titles differ in width, so the layout is told to ask for the size again.
    forward_->updateGeometry();
    update();
}

// Returns whether the address names a known tour picture, even if no link callback is set to
// receive it. Another scheme, an empty host or an unknown name gives false and calls nothing.
bool TourCardView::openLink(const std::string& address) {
    // Read as written: a parsed address would fold the host's letter case.
    const std::string prefix = std::string(TourBodyText::kScheme) + "://";
    if (address.rfind(prefix, 0) != 0) return false;
    const std::string rest = address.substr(prefix.size());
    const std::string host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty()) return false;
    auto picture = FirstStartTour::picture(host);
    if (!picture) return false;
    auto link = model_.link;
    if (link) link(*picture);
    return true;
}

void TourCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a point so that the 1-point border lies fully inside the widget. Outside the
    // rounded corners nothing is painted, and the translucent background set in the constructor
    // lets them show through.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The card's material blurs what lies behind it, so no text behind the card ever shows
    // through sharply. A window here is given no picture of what lies behind it to blur (not by
    // the X window system, not offscreen): the card is filled with the material's colour, opaque.
    painter.setPen(QPen(cardPrimary(0.12), 1));
    painter.setBrush(QColor(248, 248, 250));
    painter.drawRoundedRect(card, 14, 14);
}

}  // namespace kestrune
