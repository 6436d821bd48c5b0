/*
 * Assembles a complete card in its constructor: a header with badge, titles and optional
 * accessory, then the rows in the order given. Accessory and rows arrive as ready widgets; adding
 * them to the layout makes them children of the card, which deletes them with itself. The
 * accessors then hand out what was built or passed in.
 */
#include "Kestrune/Settings/SettingsCard.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace kestrune {
namespace {

// The symbol's place: a tinted round badge (the symbol set itself comes with the settings window).
QPixmap symbolBadge(const QColor& tint) {
    QPixmap pixmap(18, 18);
    // A new pixmap's pixels are undefined; clearing them keeps the corners around the circle
    // see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(tint);
    painter.setPen(Qt::NoPen);
    // One pixel stays free on each side (1 + 16 + 1 = 18), so the smoothed edge is not cut off.
    painter.drawEllipse(QRectF(1, 1, 16, 16));
    return pixmap;
}

}  // namespace

SettingsCard::SettingsCard(std::string symbol, QColor tint, std::string title, std::optional<std::string> subtitle,
                           QWidget* accessory, std::vector<QWidget*> rows, QWidget* parent)
    : QFrame(parent), symbol_(std::move(symbol)), tint_(tint), rows_(std::move(rows)) {
    setObjectName("SettingsCard");
    setFrameShape(QFrame::StyledPanel);
    setProperty("symbol", QString::fromStdString(symbol_));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    auto* badge = new QLabel(this);
    badge->setPixmap(symbolBadge(tint_));
    header->addWidget(badge, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    title_ = new QLabel(QString::fromStdString(title), this);
    QFont font = title_->font();
    font.setBold(true);
    title_->setFont(font);
    titles->addWidget(title_);
    if (subtitle) {
        subtitle_ = new QLabel(QString::fromStdString(*subtitle), this);
        subtitle_->setWordWrap(true);
        titles->addWidget(subtitle_);
    }
    header->addLayout(titles, 1);
    if (accessory) header->addWidget(accessory, 0, Qt::AlignTop);
    layout->addLayout(header);
    // `rows_` keeps plain pointers, so none may be null, and a row deleted early would leave a
    // dangling entry.
    for (QWidget* row : rows_) layout->addWidget(row);
}

}  // namespace kestrune
