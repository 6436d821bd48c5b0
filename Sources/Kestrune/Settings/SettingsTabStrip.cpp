/*
 * Draws a row of tab buttons and keeps it in step with a shared tabs model. The accessory
 * subscribes to the model's three published values, and a change to any of them hands the full
 * state to the strip's `present`. That call remakes the buttons only when the titles differ, then
 * sets the selection and badge on each one. A click travels the other way, from button to strip to
 * the model's `select`. A button never marks itself selected: its look changes only when the
 * model's new index comes back through `present`.
 */
#include "Kestrune/Settings/SettingsTabStrip.hpp"

#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Settings/SettingsTabsModel.hpp"

#include <QBoxLayout>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace kestrune {
namespace {

// Replaces the colour's alpha instead of multiplying it. The colour is taken by value, so the
// caller's copy stays as it was.
QColor faded(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

}  // namespace

SettingsTabButton::SettingsTabButton(const std::string& title, QWidget* parent) : QAbstractButton(parent) {
    setText(QString::fromStdString(title));
    setAccessibleName(text());
    setFont(ViewFonts::system(12, QFont::Medium));
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// An unchanged value returns early, so `present` can call this for each button on each update
// without causing a repaint.
void SettingsTabButton::setSelectedTab(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    setAccessibleDescription(selected ? "selected" : "");
    update();
}

void SettingsTabButton::setBadge(bool badge) {
    if (badge == badge_) return;
    badge_ = badge;
    update();
}

QSize SettingsTabButton::sizeHint() const {
    // The text advance plus 12 on each side and 1 spare: a title 50 wide gives a button 75 by 22.
    // `paintEvent` insets the text by the same 12, so the two numbers must change together.
    const QFontMetrics metrics(font());
    // Held at its ideal size: a title is never compressed or cut.
    return QSize(metrics.horizontalAdvance(text()) + 24 + 1, 22);
}

// Measured from the right edge: in a button 75 wide the dot starts at x = 64, which leaves 4 free
// beside it.
QRect SettingsTabButton::badgeRect() const { return QRect(width() - 4 - 7, 3, 7, 7); }

// Paints from back to front: fill, title, badge, focus ring. The selected fill wins over the hover
// fill, so a selected tab looks the same with or without the pointer over it.
void SettingsTabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 7, 7);
    if (selected_) {
        painter.fillPath(shape, QColor(0, 122, 255));
    } else if (hovering_ || isDown()) {
        painter.fillPath(shape, faded(primary, 0.07));
    }
    // Full strength under the pointer, 0.6 otherwise. A button held down with the pointer outside
    // keeps the faint fill but has dimmed text.
    QColor text = selected_ ? QColor(Qt::white) : hovering_ ? primary : faded(primary, 0.6);
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter, this->text());
    if (badge_) {
        painter.setBrush(QColor(255, 149, 0));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(badgeRect());
    }
    if (showsFocusRing()) {
        // The badge leaves an orange brush set; without this reset the ring of a badged tab would
        // be filled with it.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(faded(QColor(0, 122, 255), 0.6), 2));
        // The pen is 2 wide and centred on its path, so an inset of 1 keeps the whole stroke
        // inside the button.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
}

void SettingsTabButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovering_ = true;
    update();
}

void SettingsTabButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    update();
}

void SettingsTabButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // Worked out afresh each time focus arrives, so focus that returns with the window clears an
    // earlier true.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
}

void SettingsTabButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    keyboardFocus_ = false;
    update();
}

SettingsTabStrip::SettingsTabStrip(QWidget* parent) : QWidget(parent) {
    setAccessibleName("Settings sections");
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(2, 2, 2, 2);
    row_->setSpacing(2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Brings the strip to the given state and can be called repeatedly. Tabs are known by position, so
// equal titles do no harm. A `selected` outside the range leaves no tab selected, and badge
// indexes without a button are ignored.
void SettingsTabStrip::present(const std::vector<std::string>& titles, const std::set<int>& badged, int selected,
                            std::function<void(int)> select) {
    select_ = std::move(select);
    if (titles != titles_) {
        for (auto* button : buttons_) {
            row_->removeWidget(button);
            delete button;
        }
        buttons_.clear();
        titles_ = titles;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            auto* button = new SettingsTabButton(titles[i], this);
            const int index = static_cast<int>(i);
            // Captures the position and reads `select_` at the click, so buttons kept from an
            // earlier call use the newest callback.
            connect(button, &QAbstractButton::clicked, this, [this, index] {
                if (select_) select_(index);
            });
            row_->addWidget(button);
            // Made while the strip may already be on screen: shown with it.
            button->show();
            buttons_.push_back(button);
        }
        // The strip has a fixed size policy, so it is resized to fit the new set of buttons.
        adjustSize();
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setSelectedTab(static_cast<int>(i) == selected);
        buttons_[i]->setBadge(badged.count(static_cast<int>(i)) > 0);
    }
    // With no titles the strip hides, so that its empty background is not painted.
    QWidget::setVisible(!buttons_.empty());
}

void SettingsTabStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(background, faded(palette().color(QPalette::WindowText), 0.05));
}

SettingsTabsAccessory::SettingsTabsAccessory(SettingsTabsModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    // Made before the subscriptions below, because `refresh` dereferences it whenever a value
    // arrives.
    strip_ = new SettingsTabStrip(this);
    row->addWidget(strip_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // Each published value arrives after it was stored; the strip reads all three.
    subscriptions_.push_back(model_.titles.subscribe([this](const auto&) { refresh(); }));
    subscriptions_.push_back(model_.badged.subscribe([this](const auto&) { refresh(); }));
    subscriptions_.push_back(model_.selected.subscribe([this](const auto&) { refresh(); }));
}

void SettingsTabsAccessory::refresh() {
    strip_->present(model_.titles.get(), model_.badged.get(), model_.selected.get(), [this](int index) {
        // Whatever the model holds at the moment of the click.
        if (model_.select) model_.select(index);
    });
}

}  // namespace kestrune
