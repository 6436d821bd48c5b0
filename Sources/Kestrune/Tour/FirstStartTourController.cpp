/*
 * Runs the first-start tour from a repeating timer and from the card's buttons. tick() creates a
 * tour once its conditions hold; Next, Back, links and direct selection change the card through
 * move(), and present() then shows the current card or hides it. The callbacks given to the
 * presenter lead back into these same methods. The optional tour is the shared state: empty means
 * that none is running, and finish() empties it and records the tour as done.
 */
#include "Kestrune/Tour/FirstStartTourController.hpp"

#include "Kestrune/Observation/FrontmostApplication.hpp"
#include "Kestrune/Observation/LightroomDevelopModule.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/Tour/PanelTourPresenter.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"

namespace kestrune {

FirstStartTourController::Environment FirstStartTourController::Environment::defaults() {
    Environment environment;
    environment.isDone = [] { return UserDefaults::standard().boolean(kDoneKey); };
    environment.setDone = [] { UserDefaults::standard().set(kDoneKey, PlistValue(true)); };
    environment.connectionReady = [] {
        return FirstRunAutopilot::shared().guidance->level == FirstRunGuidance::Level::ready;
    };
    environment.lightroomFrontmost = [] { return FrontmostApplication::shared().isLightroom(); };
    // Without a frame, tick() starts no tour and present() hides the card, so nothing appears
    // until this function is replaced.
    environment.widgetFrame = []() -> std::optional<Rect> { return std::nullopt; };
    environment.developOpen = [] {
        return LightroomDevelopModule::currentAvailability() == LightroomDevelopModule::Availability::develop;
    };
    return environment;
}

FirstStartTourController& FirstStartTourController::shared() {
    static SharedInstance<FirstStartTourController> instance;
    return instance.get([] { return std::make_shared<FirstStartTourController>(); });
}

FirstStartTourController::FirstStartTourController(std::shared_ptr<TourPresenting> presenter)
    : environment(Environment::defaults()),
      presenter_(presenter ? std::move(presenter) : std::make_shared<PanelTourPresenter>()) {
    // The weak pointer expires when alive_ is destroyed with the controller, so a presenter that
    // outlives it can still call the handler without reaching a dead object.
    std::weak_ptr<bool> alive = alive_;
    presenter_->linkHandler = [this, alive](FirstStartTour::Picture picture) {
        if (alive.expired() || !tour) return;
        auto found = tour->location(picture);
        if (!found) return;
        const auto [card, variant] = *found;
        // Only the card index is compared, so a link to another variant of the card on show does
        // nothing.
        if (card < 0 || card >= static_cast<int>(tour->cards.size()) || card == tour->index) return;
        move(card, variant);
    };
}

FirstStartTourController::~FirstStartTourController() {
    *alive_ = false;
    if (timer_) timer_->cancel();
}

void FirstStartTourController::start() {
    // A second call keeps the running timer.
    if (timer_) return;
    std::weak_ptr<bool> alive = alive_;
    timer_ = Platform::current().mainLoop.scheduleTimer(kTickInterval, true, RunLoopMode::defaultMode, [this, alive] {
        if (!alive.expired()) tick();
    });
}

void FirstStartTourController::tick() {
    const auto widget = environment.widgetFrame();
    if (!tour) {
        // All three are read every time.
        const bool done = environment.isDone();
        const bool ready = environment.connectionReady();
        const bool front = environment.lightroomFrontmost();
        // The done flag holds back only this automatic start; it is not asked again while a tour
        // exists, so one begun by restart() goes on.
        if (!widget || done || !ready || !front) return;
        tour = FirstStartTour(environment.developOpen());
    }
    present(widget);
}

void FirstStartTourController::restart() {
    tour = FirstStartTour(environment.developOpen());
    present(environment.widgetFrame());
}

void FirstStartTourController::present(std::optional<Rect> widget) {
    if (!tour) return;
    if (!(environment.lightroomFrontmost() && widget && environment.connectionReady())) {
        presenter_->hide();  // the tour stays; the next tick shows it again
        return;
    }
    // This is a copy, so the starting variant is set for this display without altering the tour's
    // card list.
    FirstStartTour::Step step = tour->cards[static_cast<std::size_t>(tour->index)];
    step.startVariant = tour->variantStart;
    std::weak_ptr<bool> alive = alive_;
    auto guarded = [this, alive](auto action) {
        return [this, alive, action] {
            if (!alive.expired()) (this->*action)();
        };
    };
    presenter_->show(
        step, tour->index, static_cast<int>(tour->cards.size()), widget, guarded(&FirstStartTourController::advance),
        [this, alive] {
            if (alive.expired() || !tour || tour->index <= 0) return;
            move(tour->index - 1, 0);
        },
        guarded(&FirstStartTourController::finish),
        [this, alive](int index) {
            if (alive.expired() || !tour) return;
            if (index < 0 || index >= static_cast<int>(tour->cards.size()) || index == tour->index) return;
            move(index, 0);
        });
}

// Callers must have checked that a tour exists and that index is in range. Both values are stored
// first because present() reads them.
void FirstStartTourController::move(int index, int variant) {
    tour->index = index;
    tour->variantStart = variant;
    present(environment.widgetFrame());
}

void FirstStartTourController::advance() {
    if (!tour) return;
    // With eight cards, Next on index 6 moves to 7; on index 7 the sum reaches the count and the
    // tour finishes.
    if (tour->index + 1 >= static_cast<int>(tour->cards.size())) {
        finish();
        return;
    }
    move(tour->index + 1, 0);
}

void FirstStartTourController::finish() {
    // The close button ends the tour even when none runs.
    tour.reset();
    // Without this record, a later tick would find no tour running and could start a new one.
    environment.setDone();
    presenter_->hide();
}

}  // namespace kestrune
