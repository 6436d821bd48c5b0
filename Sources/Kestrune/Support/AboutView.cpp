#include "Kestrune/Support/AboutView.hpp"

#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Settings/SettingsPointerOutline.hpp"

#include <QBoxLayout>
#include <QLabel>

namespace kestrune {

AboutView::AboutView(const ConnectionSnapshot& connection, bool accessibility, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    auto* title = new QLabel("About", this);
    title->setFont(ViewFonts::title3());
    column->addWidget(title);
    banner_ = new QLabel(this);
    banner_->setWordWrap(true);
    banner_->setContentsMargins(12, 10, 12, 10);
    banner_->setStyleSheet("QLabel { background: rgba(255, 149, 0, 40); border-radius: 8px; }");
    column->addWidget(banner_);
    new SettingsPointerOutline(banner_, SettingsDestination::Target::connectionBanner);
    column->addStretch(1);
    update(connection, accessibility);
}

void AboutView::update(const ConnectionSnapshot& connection, bool) {
    const auto issue = connection.issue();
    const bool problem = issue != ConnectionSnapshot::Issue::lightroomClosed && issue != ConnectionSnapshot::Issue::ready;
    const auto text = description(issue);
    banner_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    banner_->setVisible(problem);
}

}  // namespace kestrune
