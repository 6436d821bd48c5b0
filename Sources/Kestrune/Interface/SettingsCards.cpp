/*
 * Builds settings pages from a scrolling column, cards with a header and a content area, and rows
 * with texts at the left and controls at the right. A switch row passes a click to its setter and
 * then shows what its getter returns. A key row asks for its shortcut to be revealed through a
 * shared pending value and a notification. The cards, dividers and link buttons paint themselves,
 * with colours looked up at each paint.
 */
#include "Kestrune/Interface/SettingsCards.hpp"

#include "Kestrune/Interface/OverlayScrollBar.hpp"
#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Interface/TextTint.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Kestrune/Foundation/ShortcutReveal.hpp"
#include "Platform/Platform.hpp"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace kestrune {
namespace {

// Looked up afresh on each call, so a changed accent colour shows at the next paint. A fixed blue
// stands in while no Platform is installed.
QColor settingsAccent() {
    const Color colour = Platform::isInstalled() ? Platform::current().systemSettings.accentColor()
                                                 : Color{0.0, 0.478, 1.0, 1.0};
    return QColor::fromRgbF(static_cast<float>(colour.red), static_cast<float>(colour.green),
                            static_cast<float>(colour.blue), static_cast<float>(colour.alpha));
}

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

QLabel* wrappingLabel(const std::string& text, const QFont& font, QWidget* parent) {
    auto* view = new QLabel(QString::fromStdString(text), parent);
    view->setFont(font);
    view->setWordWrap(true);
    view->setTextInteractionFlags(Qt::NoTextInteraction);
    return view;
}

void secondaryStyle(QLabel* view) { TextTint::apply(view, 0.55); }

}  // namespace

SettingsCardIcon::SettingsCardIcon(std::string symbol, QColor tint, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), tint_(tint) {
    setFixedSize(24, 24);
    setAccessibleName(QString());
    // A click on the badge goes to the card beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsCardIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath badge;
    badge.addRoundedRect(QRectF(0, 0, 24, 24), 6, 6);
    // The platform's standard gradient of a colour: a little lighter at the top.
    QLinearGradient gradient(0, 0, 0, 24);
    // A factor of 115 raises the colour's HSV value by 15 percent: a value of 200 becomes 230 at
    // the top.
    gradient.setColorAt(0, tint_.lighter(115));
    gradient.setColorAt(1, tint_);
    painter.fillPath(badge, gradient);
    // The symbol is 12 wide in a badge of 24, which leaves 6 on each side.
    SymbolIcons::paint(painter, symbol_, QRectF(6, 6, 12, 12), Qt::white, true);
}

SettingsCard::SettingsCard(const std::string& symbol, QColor tint, const std::string& title,
                           const std::optional<std::string>& subtitle, QWidget* parent)
    : QFrame(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    header_ = new QHBoxLayout();
    header_->setContentsMargins(14, 12, 14, 10);
    header_->setSpacing(10);
    icon_ = new SettingsCardIcon(symbol, tint, this);
    header_->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(1);
    title_ = wrappingLabel(title, ViewFonts::headline(), this);
    titles->addWidget(title_);
    if (subtitle) {
        subtitle_ = wrappingLabel(*subtitle, ViewFonts::caption(), this);
        secondaryStyle(subtitle_);
        titles->addWidget(subtitle_);
    }
    // The titles take the room beside the icon and the accessory: they wrap only when it runs out.
    header_->addLayout(titles, 1);
    outer->addLayout(header_);

    auto* divider = new SettingsRowDivider(this);
    // Replaces the divider's default of 0.5. Its paintEvent multiplies this by 0.2, so the
    // header's line has an alpha of 0.12.
    divider->setProperty("opacity", 0.6);
    outer->addWidget(divider);

    // There is no margin above or below, because a SettingsRow brings its own 9 at top and bottom.
    content_ = new QVBoxLayout();
    content_->setContentsMargins(14, 0, 14, 0);
    content_->setSpacing(0);
    outer->addLayout(content_);
}

// Swaps the widget at the header's trailing edge; null just removes the old one. The card becomes
// the parent of the new widget, which must not be the one it already holds, since that one is
// about to be deleted.
void SettingsCard::setAccessory(QWidget* accessory) {
    if (accessory_) {
        header_->removeWidget(accessory_);
        // Deleted from the event loop rather than here, so that the old accessory may itself have
        // triggered the change.
        accessory_->deleteLater();
    }
    accessory_ = accessory;
    if (accessory) {
        accessory->setParent(this);
        header_->addWidget(accessory, 0, Qt::AlignVCenter);
    }
}

void SettingsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The pen is 0.7 wide and centred on the path, so an inset of half that, 0.35, keeps the whole
    // outline inside the widget.
    card.addRoundedRect(QRectF(rect()).adjusted(0.35, 0.35, -0.35, -0.35), 12, 12);
    painter.fillPath(card, palette().color(QPalette::Base));
    painter.strokePath(card, QPen(withAlpha(palette().color(QPalette::WindowText), 0.09), 0.7));
}

SettingsRow::SettingsRow(const std::string& title, const std::string& detail, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 9, 0, 9);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    title_ = wrappingLabel(title, ViewFonts::body(), this);
    detail_ = wrappingLabel(detail, ViewFonts::caption(), this);
    secondaryStyle(detail_);
    // A hidden label takes no room in the layout, so a row without a detail is only as high as its
    // title.
    detail_->setVisible(!detail.empty());
    texts->addWidget(title_);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
    trailing_ = new QHBoxLayout();
    trailing_->setSpacing(8);
    row->addLayout(trailing_);
}

void SettingsRow::setDetail(const std::string& detail) {
    detail_->setText(QString::fromStdString(detail));
    detail_->setVisible(!detail.empty());
}

SettingsSwitchRow::SettingsSwitchRow(const std::string& title, const std::optional<std::string>& detail,
                                     std::function<bool()> get, std::function<void(bool)> set, QWidget* parent)
    : SettingsRow(title, detail.value_or(""), parent), get_(std::move(get)), set_(std::move(set)) {
    toggle_ = new QCheckBox(this);
    toggle_->setAccessibleName(QString::fromStdString(title));
    toggle_->setFocusPolicy(Qt::StrongFocus);
    trailing()->addWidget(toggle_, 0, Qt::AlignVCenter);
    refresh();
    // clicked comes from the user's action and not from setChecked, so refresh cannot call the
    // setter.
    QObject::connect(toggle_, &QCheckBox::clicked, this, [this](bool checked) {
        if (set_) set_(checked);
        // Shows the stored value rather than the click: if the setter declines the change, the
        // switch goes back.
        refresh();
    });
}

void SettingsSwitchRow::refresh() {
    // Keeps listeners to the check box's other signals, such as toggled, from taking this update
    // for a change by the user.
    QSignalBlocker blocker(toggle_);
    // Without a getter the switch shows off.
    toggle_->setChecked(get_ && get_());
}

SettingsLinkButton::SettingsLinkButton(const std::string& title, std::optional<QColor> tint, QWidget* parent)
    : QPushButton(QString::fromStdString(title), parent), tint_(tint) {
    setFlat(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The override cursor belongs to the whole application, so a button destroyed while hovered has to
// take its own off.
SettingsLinkButton::~SettingsLinkButton() { setHovering(false); }

QColor SettingsLinkButton::restingColour() const { return tint_.value_or(settingsAccent()); }

// A title 80 wide in a font 16 high gives 95 by 22. The extra 1 in the width is slack beyond the
// two insets of 7 that paintEvent uses.
QSize SettingsLinkButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // Never shortened: the whole title on one line, inset 7 at the sides and 3 above and below.
    return QSize(metrics.horizontalAdvance(text()) + 14 + 1, metrics.height() + 6);
}

void SettingsLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool pressed = isDown();
    // Hovering or pressing shows the accent colour even on a button with its own tint.
    QColor colour = hovering_ || pressed ? settingsAccent() : restingColour();
    if (!isEnabled()) colour = withAlpha(colour, 0.4);
    painter.setOpacity(pressed ? 0.7 : 1.0);
    QFont face = font();
    // The underline follows the pointer alone, so a press from the keyboard dims the title without
    // underlining it.
    face.setUnderline(hovering_);
    painter.setFont(face);
    painter.setPen(colour);
    painter.drawText(rect().adjusted(7, 3, -7, -3), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        // Undoes the dimming of a press, so that the focus ring keeps its strength.
        painter.setOpacity(1.0);
        painter.setPen(QPen(withAlpha(settingsAccent(), 0.5), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

void SettingsLinkButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    setHovering(true);
}

void SettingsLinkButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    setHovering(false);
}

void SettingsLinkButton::hideEvent(QHideEvent* event) {
    QPushButton::hideEvent(event);
    // A button that goes away under the pointer gets no leave: give the cursor back now.
    setHovering(false);
}

void SettingsLinkButton::setHovering(bool hovering) {
    // Override cursors form a stack, so each push needs exactly one pop. A leave followed by a
    // hide reports false twice, and this check lets only the first one restore the cursor.
    if (hovering == hovering_) return;
    hovering_ = hovering;
    if (hovering) {
        QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
    update();
}

SettingsLinkRow::SettingsLinkRow(const std::string& title, std::function<void()> action, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 9);
    button_ = new SettingsLinkButton(title, std::nullopt, this);
    button_->setFont(ViewFonts::caption());
    row->addWidget(button_);
    row->addStretch(1);
    QObject::connect(button_, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

SettingsKeyRow::SettingsKeyRow(const std::string& title, const std::string& label, std::string modeID, QWidget* parent)
    : SettingsRow(title, "", parent), modeID_(std::move(modeID)) {
    keyCap_ = new QLabel(this);
    keyCap_->setFont(ViewFonts::system(13, QFont::Medium));
    keyCap_->setAlignment(Qt::AlignCenter);
    keyCap_->setMinimumWidth(44);
    keyCap_->setFixedHeight(26);
    keyCap_->setContentsMargins(10, 0, 10, 0);
    // Read once, at construction: the key cap's background keeps this colour if the palette
    // changes later. Its alpha of 18 out of 255 is about 7 percent.
    const QColor primary = palette().color(QPalette::WindowText);
    keyCap_->setStyleSheet(QString("QLabel { background: rgba(%1, %2, %3, 18); border-radius: 6px; }")
                               .arg(primary.red())
                               .arg(primary.green())
                               .arg(primary.blue()));
    setLabel(label);
    change_ = new SettingsLinkButton(kChangeTitle, std::nullopt, this);
    trailing()->setSpacing(10);
    trailing()->addWidget(keyCap_, 0, Qt::AlignVCenter);
    trailing()->addWidget(change_, 0, Qt::AlignVCenter);
    QObject::connect(change_, &QPushButton::clicked, this, [this] { requestReveal(modeID_); });
}

void SettingsKeyRow::setLabel(const std::string& label) {
    keyCap_->setText(QString::fromStdString(label));
    keyCap_->setAccessibleName(QString::fromStdString("Key: " + label));
}

void SettingsKeyRow::requestReveal(const std::string& modeID) {
    // Stored before the post, so that an observer called during it already finds the mode in
    // pending.
    ShortcutReveal::shared().pending = modeID;
    Notification notice{ShortcutReveal::shortcutRevealRequested, nullptr, {}};
    notice.userInfo[ShellNotifications::objectKey] = modeID;
    Platform::current().notifications.post(notice);
}

// Gives the page a scroll area and returns the column inside it, to which the caller adds its
// cards. The page must not have a layout yet; everything made here becomes its descendant and is
// deleted with it.
QVBoxLayout* settingsPageColumn(QWidget* page) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    // The body follows the viewport's width, so labels wrap to fit, as they must with horizontal
    // scrolling turned off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBar(new OverlayScrollBar(scroll));
    // Keeps the bar's width reserved, so that the cards do not change width when the content
    // outgrows the page. While everything fits, the bar draws no knob.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    return column;
}

SettingsRowDivider::SettingsRowDivider(QWidget* parent) : QFrame(parent) {
    setFixedHeight(1);
    // A dynamic property, so that a creator can set another value without a subclass. At 0.5 the
    // line's alpha is 0.1.
    setProperty("opacity", 0.5);
}

void SettingsRowDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The platform's separator colour, at the divider's own opacity.
    QColor line = withAlpha(palette().color(QPalette::WindowText), 0.2 * property("opacity").toDouble());
    painter.fillRect(rect(), line);
}

}  // namespace kestrune
