/*
 * Lays out the reusable pieces of a settings page and hands out their inner layouts, so that pages
 * can add controls afterwards. Text labels come from one helper that sets font and wrapping, and a
 * second helper dims the less important ones. Rows that act keep the caller's functions and run
 * them on a click. The card also paints its own background and badge, at coordinates that have to
 * match its layout.
 */
#include "Kestrune/Settings/SettingsBuildingBlocks.hpp"

#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace kestrune {
namespace {

QLabel* label(const std::string& text, const QFont& font, QWidget* parent) {
    auto* view = new QLabel(QString::fromStdString(text), parent);
    view->setFont(font);
    view->setWordWrap(true);
    return view;
}

// Takes the text colour the label has at this moment and stores it at 60% opacity in the label's
// own palette, so a change of colour has to come before this call.
void secondary(QLabel* view) {
    QPalette colours = view->palette();
    QColor text = colours.color(QPalette::WindowText);
    text.setAlphaF(0.6);
    colours.setColor(QPalette::WindowText, text);
    view->setPalette(colours);
}

}  // namespace

SettingsCard::SettingsCard(const std::string& symbol, QColor tint, const std::string& title,
                           const std::optional<std::string>& subtitle, QWidget* parent)
    : QFrame(parent), symbol_(symbol), tint_(tint) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 14, 16, 14);
    outer->setSpacing(10);
    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    // Room for the badge, which paintEvent() draws from x = 16 to 38 and the layout knows nothing
    // of: the left margin of 16 plus 28 starts the titles at 44, 6 clear of it.
    header->addSpacing(28);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    title_ = label(title, ViewFonts::system(13, QFont::DemiBold), this);
    titles->addWidget(title_);
    if (subtitle) {
        auto* sub = label(*subtitle, ViewFonts::caption(), this);
        secondary(sub);
        titles->addWidget(sub);
    }
    header->addLayout(titles, 1);
    header->setAlignment(Qt::AlignTop);
    outer->addLayout(header);
    content_ = new QVBoxLayout();
    content_->setSpacing(8);
    outer->addLayout(content_);
    outer->addStretch(1);
}

void SettingsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // Half a unit in on each side, the outline of width 1 lies wholly inside the widget; on the
    // edge itself its outer half would be cut off.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(card, palette().color(QPalette::Base));
    painter.strokePath(card, QPen(QColor(0, 0, 0, 30), 1));
    QPainterPath badge;
    // 16 and 14 repeat the constructor's left and top margins, so they change together. The symbol
    // below is centred in the badge: 3 + 16 + 3 = 22.
    badge.addRoundedRect(QRectF(16, 14, 22, 22), 6, 6);
    painter.fillPath(badge, tint_);
    SymbolIcons::paint(painter, symbol_, QRectF(19, 17, 16, 16), Qt::white, true);
}

SettingsRow::SettingsRow(const std::string& title, const std::string& detail, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    title_ = label(title, ViewFonts::body(), this);
    detail_ = label(detail, ViewFonts::caption(), this);
    secondary(detail_);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
    trailing_ = new QHBoxLayout();
    trailing_->setSpacing(8);
    row->addLayout(trailing_);
}

SettingsSwitchRow::SettingsSwitchRow(const std::string& title, const std::optional<std::string>& detail,
                                     std::function<bool()> get, std::function<void(bool)> set, QWidget* parent)
    : SettingsRow(title, detail.value_or(""), parent), get_(std::move(get)), set_(std::move(set)) {
    // The base row makes a detail label in any case. Only a missing detail hides it; an empty text
    // does not.
    detailLabel()->setVisible(detail.has_value());
    toggle_ = new QCheckBox(this);
    toggle_->setAccessibleName(QString::fromStdString(title));
    trailing()->addWidget(toggle_, 0, Qt::AlignTop);
    refresh();
    // `clicked` is not emitted by setChecked(), so refresh() cannot set off another `set`. Reading
    // the value back shows what was really kept: if `set` turns down true, `get` still returns
    // false and the box is cleared again.
    QObject::connect(toggle_, &QCheckBox::clicked, this, [this](bool checked) {
        if (set_) set_(checked);
        refresh();
    });
}

void SettingsSwitchRow::refresh() {
    // Keeps the box's own signals quiet, so that showing a value is not taken for a change.
    // Without a `get` the switch shows off.
    QSignalBlocker blocker(toggle_);
    toggle_->setChecked(get_ && get_());
}

SettingsLinkRow::SettingsLinkRow(const std::string& title, std::function<void()> action, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    button_ = new QPushButton(QString::fromStdString(title), this);
    button_->setFlat(true);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setFont(ViewFonts::caption());
    button_->setStyleSheet("QPushButton { color: palette(highlight); border: none; text-align: left; padding: 0; }");
    row->addWidget(button_);
    row->addStretch(1);
    // The action moves into the connection and lives as long as it does.
    QObject::connect(button_, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

SettingsRowDivider::SettingsRowDivider(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Plain);
    setStyleSheet("color: rgba(0, 0, 0, 30);");
}

CompactSettingsSection::CompactSettingsSection(const std::string& title, QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(4);
    title_ = label(title, ViewFonts::subheadline(), this);
    outer->addWidget(title_);
    content_ = new QVBoxLayout();
    content_->setSpacing(4);
    // Applies to the content layout as a whole: it keeps its preferred width at the left and is
    // not stretched across the section.
    content_->setAlignment(Qt::AlignLeft);
    outer->addLayout(content_);
}

SettingsInfoRow::SettingsInfoRow(const std::string& title, const std::string& value, const std::string& explanation,
                                 QWidget* parent)
    : QWidget(parent) {
    setMinimumHeight(28);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    title_ = label(title, ViewFonts::body(), this);
    title_->setWordWrap(false);
    row->addWidget(title_);
    row->addSpacing(12);
    row->addStretch(1);
    // With an empty value no label is made and valueLabel() stays null, so callers have to check
    // it; the help button below follows the same rule.
    if (!value.empty()) {
        value_ = label(value, ViewFonts::body(), this);
        value_->setWordWrap(false);
        secondary(value_);
        row->addWidget(value_);
    }
    if (!explanation.empty()) {
        help_ = new QToolButton(this);
        help_->setText("?");
        help_->setToolTip(QString::fromStdString(explanation));
        row->addWidget(help_);
    }
}

}  // namespace kestrune
