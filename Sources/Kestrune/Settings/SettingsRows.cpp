/*
 * Builds a switch row, a link row and a divider, each complete after its constructor. The switch
 * row passes a click to `set` and then reads `get` again, so the stored value and not the click
 * decides what is shown. The link row merely runs its action, and the divider has no behaviour.
 */
#include "Kestrune/Settings/SettingsRows.hpp"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune {

SettingsSwitchRow::SettingsSwitchRow(std::string title, std::optional<std::string> detail, std::function<bool()> get,
                                     std::function<void(bool)> set, QWidget* parent)
    : QWidget(parent), get_(std::move(get)), set_(std::move(set)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    title_ = new QLabel(QString::fromStdString(title), this);
    texts->addWidget(title_);
    if (detail) {
        detail_ = new QLabel(QString::fromStdString(*detail), this);
        detail_->setWordWrap(true);
        QFont font = detail_->font();
        // Scaled from the label's own font: 13 points become 11.05.
        font.setPointSizeF(font.pointSizeF() * 0.85);
        detail_->setFont(font);
        // A palette role and not a fixed colour, so the text follows a later change of palette.
        detail_->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(detail_);
    }
    layout->addLayout(texts, 1);
    toggle_ = new QCheckBox(this);
    toggle_->setAccessibleName(QString::fromStdString(title));
    layout->addWidget(toggle_, 0, Qt::AlignTop);
    refresh();
    // setChecked() does not emit `clicked`, so the refresh() at the end cannot start a loop.
    QObject::connect(toggle_, &QCheckBox::clicked, this, [this](bool checked) {
        if (set_) set_(checked);
        refresh();
    });
}

void SettingsSwitchRow::refresh() {
    QSignalBlocker blocker(toggle_);
    // A missing `get` counts as off.
    toggle_->setChecked(get_ && get_());
}

SettingsLinkRow::SettingsLinkRow(std::string title, std::function<void()> action, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    button_ = new QPushButton(QString::fromStdString(title), this);
    button_->setFlat(true);
    button_->setCursor(Qt::PointingHandCursor);
    QFont font = button_->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    button_->setFont(font);
    button_->setStyleSheet("QPushButton { color: palette(highlight); border: none; text-align: left; padding: 0; }");
    layout->addWidget(button_);
    layout->addStretch(1);
    // The connection owns the action from here on; with an empty one a press does nothing.
    QObject::connect(button_, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

SettingsRowDivider::SettingsRowDivider(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Plain);
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.5);
    // The widget takes ownership of the effect and holds one at a time, so setting another would
    // delete this one.
    setGraphicsEffect(effect);
}

}  // namespace kestrune
