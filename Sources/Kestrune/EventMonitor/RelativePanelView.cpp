/*
 * Draws the relative panel and the parameter highlight with Qt. RelativePanelView::show() measures
 * a text in the panel's font, resizes the view and then shows either a wrapped label or the
 * three-part counter, while the paint handlers fill the rounded plates. Measuring and drawing
 * share one font, because the panel's size is taken from the measured width and height.
 */
#include "Kestrune/EventMonitor/RelativePanelView.hpp"

#include "Kestrune/Interface/ViewFonts.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestrune {
namespace {

QLabel* makeLabel(QWidget* parent, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setFont(RelativePanelFont::font());
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setStyleSheet("color: white; background: transparent;");
    return label;
}

// Equal text is skipped, so while a value runs only the labels that really change are set again.
void setIfChanged(QLabel* label, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (label->text() != value) label->setText(value);
}

}  // namespace

QFont RelativePanelFont::font() {
    QFont font = ViewFonts::system(13, QFont::Medium);
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    return font;
}

double RelativePanelFont::width(const std::string& text) {
    return QFontMetricsF(font()).horizontalAdvance(QString::fromStdString(text));
}

RelativeCounterView::RelativeCounterView(QWidget* parent) : QWidget(parent) {
    prefix_ = makeLabel(this, Qt::AlignLeft);
    integer_ = makeLabel(this, Qt::AlignRight);
    fraction_ = makeLabel(this, Qt::AlignLeft);
    // The digit width is rounded up so that whole columns fit. With w = 8 the labels start at 0,
    // 28 and 72, and the counter is 116 wide.
    const int w = static_cast<int>(std::ceil(QFontMetricsF(RelativePanelFont::font()).horizontalAdvance(QLatin1Char('0'))));
    prefix_->setGeometry(0, 0, 3 * w + 4, 21);
    integer_->setGeometry(3 * w + 4, 0, 5 * w + 4, 21);
    fraction_->setGeometry(8 * w + 8, 0, 5 * w + 4, 21);
    fixedWidth_ = 13 * w + 12;
}

void RelativeCounterView::update(const RelativeCounterParts& parts) {
    setIfChanged(prefix_, parts.prefix);
    setIfChanged(integer_, parts.integer);
    setIfChanged(fraction_, parts.fraction);
}

RelativePanelView::RelativePanelView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    label_ = makeLabel(this, Qt::AlignHCenter);
    label_->setWordWrap(true);
    counter_ = new RelativeCounterView(this);
    counter_->hide();
    resize(560, 42);
}

int RelativePanelView::show(const std::string& text, bool fixedRelativeWidth, int width) {
    setIfChanged(label_, text);
    const QFontMetricsF metrics(RelativePanelFont::font());
    // Measured at width − 40 although the label gets width − 32: the 8 points of slack keep the
    // label from wrapping into a line that was not measured.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width - 40, 1000), Qt::TextWordWrap, QString::fromStdString(text));
    // The 22 is the margin of 11 above and below. A text 40 high gives 62; one 16 high gives 38,
    // which is raised to 42.
    const int height = std::max(kMinimumHeight, static_cast<int>(std::ceil(std::min(bounds.height(), 1000.0))) + 22);
    resize(width, height);
    label_->setGeometry(16, 11, width - 32, height - 22);
    // A text that split() does not take apart stays in the label, even at the fixed width.
    auto parts = fixedRelativeWidth ? RelativeCounterParts::split(text) : std::nullopt;
    if (parts) {
        label_->hide();
        counter_->update(*parts);
        counter_->setGeometry((width - counter_->fixedWidth()) / 2, 11, counter_->fixedWidth(), 21);
        counter_->show();
    } else {
        counter_->hide();
        label_->show();
    }
    return height;
}

void RelativePanelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(plate, QColor(30, 30, 30, 220));
}

// Only a reference to the model is kept, so the model must outlive the widget.
ParameterHighlightWidget::ParameterHighlightWidget(const ParameterHighlightView& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ParameterHighlightWidget::setTime(double uptime) {
    // The alpha is worked out in paintEvent() from this time, so the highlight moves on only as
    // often as the caller sets it.
    time_ = uptime;
    update();
}

void ParameterHighlightWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), ParameterHighlightView::kCornerRadius, ParameterHighlightView::kCornerRadius);
    QColor white(255, 255, 255);
    white.setAlphaF(static_cast<float>(model_.backgroundAlpha(time_)));
    painter.fillPath(plate, white);
}

}  // namespace kestrune
