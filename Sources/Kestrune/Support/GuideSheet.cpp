/*
 * Shows the user guide in a scrolling label above a row with the licenses and Close buttons. The
 * text is fetched once, in the constructor, so a later change of language does not reach an open
 * sheet.
 */
#include "Kestrune/Support/GuideSheet.hpp"

#include "Kestrune/Interface/OverlayScrollBar.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Foundation/KestruneLocalization.hpp"
#include "Kestrune/Support/AboutPage.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace kestrune {

GuideSheet::GuideSheet(QWidget* parent) : SupportSheet(parent, QSize(kWidth, kHeight), kTitle) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* scroll = new QScrollArea(this);
    scroll->setVerticalScrollBar(new OverlayScrollBar(scroll));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The label follows the viewport's width, which lets word wrap work; with the horizontal bar
    // off, wider lines could not be reached.
    scroll->setWidgetResizable(true);
    const auto guide = AboutPage::guideText(AboutPage::resourceFolder(), KestruneLocalization::shared().language.get());
    text_ = new QLabel(QString::fromStdString(guide));
    // Plain text keeps QLabel from guessing the format and rendering markup-like passages as rich
    // text.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setContentsMargins(12, 12, 12, 12);
    text_->setFont(ViewFonts::body());
    // The scroll area takes ownership of the label, which was made without a parent.
    scroll->setWidget(text_);
    column->addWidget(scroll, 1);

    auto* row = new QHBoxLayout;
    licenses_ = new QPushButton("Third-Party Licenses\u2026", this);
    licenses_->setAutoDefault(false);
    connect(licenses_, &QPushButton::clicked, this, [] { AboutPage::openThirdPartyLicenses(); });
    row->addWidget(licenses_);
    row->addStretch(1);
    close_ = new QPushButton("Close", this);
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close_);
    column->addLayout(row);
}

}  // namespace kestrune
