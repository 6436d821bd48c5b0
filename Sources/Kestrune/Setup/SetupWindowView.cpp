#include "Kestrune/Setup/SetupWindowView.hpp"

#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Platform/Platform.hpp"

#include <QBoxLayout>
#include <QLabel>

namespace kestrune {

SetupWindowView::SetupWindowView(FirstRunAutopilot& autopilot, QWidget* parent) : QWidget(parent), autopilot_(autopilot) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    title_ = new QLabel(this);
    title_->setFont(ViewFonts::title3());
    title_->setWordWrap(true);
    detail_ = new QLabel(this);
    detail_->setWordWrap(true);
    layout->addWidget(title_);
    layout->addWidget(detail_);
    layout->addStretch(1);
    changes_ = autopilot_.objectWillChange().subscribe([this] {
        Platform::current().mainLoop.async([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired()) refresh();
        });
    });
    refresh();
}

void SetupWindowView::refresh() {
    const FirstRunGuidance& guidance = autopilot_.guidance;
    title_->setText(QString::fromStdString(guidance.title));
    detail_->setText(QString::fromStdString(guidance.detail));
}

}  // namespace kestrune
