#include "Kestrune/Analytics/ConsentFlowView.hpp"

#include "Kestrune/Analytics/AnalyticsConsentView.hpp"
#include "Kestrune/Telemetry/TelemetryConsentView.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"

#include <QLabel>

namespace kestrune {

ConsentFlowView::ConsentFlowView(std::shared_ptr<ConsentFlowModel> model, int height, Actions actions, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), actions_(std::move(actions)) {
    setFixedSize(kWidth, height);
    caption_ = new QLabel(this);
    caption_->setFont(ViewFonts::system(11));
    caption_->setForegroundRole(QPalette::PlaceholderText);
    refresh();
    // The model announces a change before it stores it: the card follows on the next turn.
    subscription_ = model_->objectWillChange().subscribe([this] { refresher_.schedule(); });
}

void ConsentFlowView::refresh() {
    const ConsentFlow& flow = model_->flow.get();
    const auto step = flow.current();
    if (step != shown_) {
        shown_ = step;
        // The old card may be the sender of the answer being handled: it goes once that is done.
        if (card_) {
            card_->hide();
            card_->setEnabled(false);
            card_->deleteLater();
        }
        card_ = nullptr;
        if (step == ConsentFlow::Step::analytics) {
            card_ = new AnalyticsConsentView(actions_.analytics, actions_.analyticsDetails, this);
        } else if (step == ConsentFlow::Step::errorReports) {
            card_ = new TelemetryConsentView(actions_.errorReports, actions_.errorReportsDetails, this);
        }
        if (card_) {
            card_->move((kWidth - card_->width()) / 2, 0);
            card_->show();
            caption_->raise();
        }
    }
    const std::string caption = flow.caption();
    caption_->setText(QString::fromStdString(caption));
    caption_->setVisible(!caption.empty());
    caption_->adjustSize();
    caption_->move(kWidth - 14 - caption_->width(), 10);
}

}  // namespace kestrune
