#pragma once

#include "Kestrune/Analytics/ConsentFlow.hpp"
#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Platform/NotificationCenter.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace kestrune {

class ConsentCard;

// The consent window's content: the card of the current step (the analytics card, or the
// error-report card centred across), top-aligned in a fixed 620-point-wide frame of one height, and
// over the top trailing corner the step's position ("1 / 2") while a flow of two steps asks.
class ConsentFlowView : public QWidget {
public:
    static constexpr int kWidth = 620;

    struct Actions {
        std::function<void(bool)> analytics;
        std::function<void(bool)> errorReports;
        std::function<void()> analyticsDetails;
        std::function<void()> errorReportsDetails;
    };

    ConsentFlowView(std::shared_ptr<ConsentFlowModel> model, int height, Actions actions, QWidget* parent = nullptr);

    // The card shown now (none once the flow is finished).
    ConsentCard* card() const { return card_; }
    QLabel* captionLabel() const { return caption_; }

private:
    void refresh();

    std::shared_ptr<ConsentFlowModel> model_;
    Actions actions_;
    std::optional<ConsentFlow::Step> shown_;
    QPointer<ConsentCard> card_;
    QLabel* caption_ = nullptr;
    NextTurnRefresh refresher_{[this] { refresh(); }};
    ObserverHandle subscription_;
};

}  // namespace kestrune
