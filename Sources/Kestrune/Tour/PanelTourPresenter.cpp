/*
 * Keeps one floating card on screen for the whole tour. The first show() builds the model, card
 * and panel; later calls update the same model, so the card changes in place until hide() discards
 * all three. Every show() also records the widget's position and runs place(), which chooses
 * between a spot beside the widget and the one the user dragged the card to. The panel's move
 * handler tells the two apart by comparing each move with the last frame given.
 */
#include "Kestrune/Tour/PanelTourPresenter.hpp"

#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/Interface/QuietHostingView.hpp"
#include "Platform/Platform.hpp"

#include <QLayout>

#include <cmath>

namespace kestrune {

namespace {

// A function-local counter, shared by measure(), which raises it, and measurements(), which
// reports it.
int& measured() {
    static int count = 0;
    return count;
}

// Builds a throwaway card for every variant of every step, with callbacks that do nothing, and
// keeps the tallest. No height is passed to these cards, so the size hint reflects their content.
double measure() {
    ++measured();
    const auto& steps = FirstStartTour::steps();
    double tallest = 0;
    for (const auto& step : steps) {
        for (std::size_t variant = 0; variant < step.variants.size(); ++variant) {
            auto model = std::make_shared<TourCardModel>(step, 1, static_cast<int>(steps.size()), [] {}, [] {}, [] {},
                                                         [](int) {});
            TourCardView view(model, std::nullopt, static_cast<int>(variant));
            // Nothing here is shown, so the layout is activated by hand before its size hint is
            // read.
            view.layout()->activate();
            tallest = std::max(tallest, std::ceil(static_cast<double>(view.sizeHint().height())));
        }
    }
    return tallest > 200 ? tallest + 12 : 400;
}

}  // namespace

PanelTourPresenter::PanelTourPresenter() = default;

PanelTourPresenter::~PanelTourPresenter() {
    *alive_ = false;
    if (panel_) {
        // The handler captures this presenter, so it is removed before the panel is deleted.
        panel_->panel()->setMoveHandler(nullptr);
        delete panel_.data();
    }
}

// The first call pays for building all the cards; later calls return the stored value, so every
// panel has the same height.
double PanelTourPresenter::cardHeight() {
    static const double height = measure();
    return height;
}

int PanelTourPresenter::measurements() { return measured(); }

// Replaces an empty callback with one that does nothing, so the model holds a callable function.
std::function<void()> PanelTourPresenter::forwarding(std::function<void()> action) const {
    return action ? std::move(action) : std::function<void()>([] {});
}

void PanelTourPresenter::show(const FirstStartTour::Step& step, int index, int count, std::optional<Rect> widget,
                              std::function<void()> onNext, std::function<void()> onBack, std::function<void()> onSkip,
                              std::function<void(int)> onSelect) {
    lastWidget_ = widget;
    std::weak_ptr<bool> alive = alive_;
    // The weak pointer expires with the presenter, so a card that outlives it does not reach a
    // dead object. The handler is looked up at the click, so one set after show() still counts.
    auto link = [this, alive](FirstStartTour::Picture picture) {
        if (!alive.expired() && linkHandler) linkHandler(picture);
    };
    if (model_ && panel_) {
        model_->next = forwarding(std::move(onNext));
        model_->back = forwarding(std::move(onBack));
        model_->skip = forwarding(std::move(onSkip));
        model_->select = onSelect ? std::move(onSelect) : [](int) {};
        model_->link = link;
        // A tour of another length (a new "Show tips" tour) shows its own count.
        model_->count = count;
        // Showing the same step again, as when only the widget moved, refreshes the callbacks but
        // does not set the step anew. The direction is worked out before the old index is
        // overwritten: going from 2 to 1 gives false.
        if (!(model_->step.get() == step)) {
            model_->forward = index >= model_->index.get();
            model_->step = step;
            model_->index = index;
        }
    } else {
        const double height = cardHeight();
        model_ = std::make_shared<TourCardModel>(step, index, count, forwarding(std::move(onNext)),
                                                 forwarding(std::move(onBack)), forwarding(std::move(onSkip)),
                                                 std::move(onSelect));
        model_->link = link;
        card_ = new TourCardView(model_, static_cast<int>(height), 0);
        PanelSettings settings;
        settings.title = "Kestrune Tips";
        settings.level = kLevel;
        settings.collectionBehavior = CollectionBehavior::canJoinAllSpaces | CollectionBehavior::fullScreenAuxiliary;
        settings.floating = true;
        settings.hidesOnDeactivate = false;
        settings.becomesKeyOnlyIfNeeded = true;
        settings.releasedWhenClosed = false;
        settings.opaque = false;
        settings.hasShadow = true;
        settings.movableByWindowBackground = true;
        panel_ = new FloatingPanel(Rect(0, 0, kWidth, height), settings);
        panel_->setContent(new QuietHostingView(card_));
        auto* panel = panel_.data();
        panel->panel()->setMoveHandler([this, alive, panel] {
            // A panel that has been hidden or replaced can no longer change the remembered origin.
            if (alive.expired() || panel_ != panel || !givenFrame_) return;
            const Point origin = panel->panel()->frame().origin;
            // Our own moves match the frame we gave; anything else is the user dragging the card.
            if (std::abs(origin.x - givenFrame_->origin.x) > 0.5 || std::abs(origin.y - givenFrame_->origin.y) > 0.5) {
                userOrigin_ = origin;
            }
        });
    }
    // Placed before it is ordered in, so a new card fades in at its final position.
    place();
    if (!panel_->panel()->isVisible()) {
        ++fadeIns_;
        if (fade_) fade_->stop();
        fade_ = panel_->orderFrontFadingIn(kFadeIn);
    } else {
        panel_->panel()->orderFrontRegardless();
    }
}

void PanelTourPresenter::place() {
    if (!panel_) return;
    auto& windowServer = Platform::current().windowServer;
    std::optional<ScreenInfo> screen;
    if (lastWidget_) {
        // The first screen that the widget touches wins, even if more of it lies on another. With
        // no widget or no match the main screen is used, and with no screen at all the card stays
        // where it is.
        for (const auto& candidate : windowServer.screens()) {
            if (!candidate.frame.intersection(*lastWidget_).isEmpty()) {
                screen = candidate;
                break;
            }
        }
    }
    if (!screen) screen = windowServer.mainScreen();
    if (!screen) return;
    const double height = cardHeight();
    auto& panel = *panel_->panel();
    const Rect visible = screen->visibleFrame;
    Rect target;
    if (!userOrigin_) {
        const Rect current = panel.frame();
        // The distance is measured from the widget position used for the last placement, not from
        // the previous call, so slow drift adds up: two moves of 10 points make 20 and the card
        // follows. Each axis is tested separately, and a move of exactly 16 already counts.
        if (panel.isVisible() && placedFor_ && lastWidget_ &&
            std::abs(placedFor_->midX() - lastWidget_->midX()) < kHysteresis &&
            std::abs(placedFor_->midY() - lastWidget_->midY()) < kHysteresis && current.width() == kWidth &&
            current.height() == height) {
            return;  // small moves of the widget leave the card where it is
        }
        target = TourPlacement::frame(Size{kWidth, height}, lastWidget_.value_or(Rect()), visible, kGap);
        placedFor_ = lastWidget_;
    } else {
        // Keeps the whole card on the visible area: with x from 0 to 1440, an origin of 1300
        // becomes 1120. On an area narrower than the card the right edge wins. The dragged origin
        // itself is not changed, so a larger area later brings it back.
        const double x = std::min(std::max(userOrigin_->x, visible.minX()), visible.maxX() - kWidth);
        const double y = std::min(std::max(userOrigin_->y, visible.minY()), visible.maxY() - height);
        target = Rect(x, y, kWidth, height);
    }
    // Recorded before the panel moves, so that the move handler does not take arrival at the
    // target for a drag.
    givenFrame_ = target;
    if (panel.frame() == target) return;
    panel.setContentSize(target.size);
    panel.setFrameOrigin(target.origin);
}

void PanelTourPresenter::hide() {
    if (fade_) fade_->stop();
    if (panel_) {
        auto* panel = panel_.data();
        panel->panel()->setMoveHandler(nullptr);
        panel->panel()->orderOut();
        // The card may be hiding itself from one of its own buttons: the window goes on the next turn.
        panel->deleteLater();
    }
    // Cleared at once although the window lives until the deferred deletion, so a show() before
    // then builds a new panel. The dragged origin is kept, while the placement is forgotten so
    // that the next card is placed afresh.
    panel_ = nullptr;
    card_ = nullptr;
    model_.reset();
    placedFor_.reset();
}

}  // namespace kestrune
