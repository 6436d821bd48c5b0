#pragma once

#include "Kestrune/Tour/FirstStartTour.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/RunLoop.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace kestrune {

// Shows the tour's card: the presenter the controller drives.
class TourPresenting {
public:
    virtual ~TourPresenting() = default;
    // Shows or updates the card `step` at `index` of `count` beside the widget frame.
    virtual void show(const FirstStartTour::Step& step, int index, int count, std::optional<Rect> widget,
                      std::function<void()> onNext, std::function<void()> onBack, std::function<void()> onSkip,
                      std::function<void(int)> onSelect) = 0;
    virtual void hide() = 0;
    // Called when a link in the card's body is activated.
    std::function<void(FirstStartTour::Picture)> linkHandler;
};

// Decides when the first-start tour runs, which card it shows and what the card's buttons do. The
// tour starts by itself once, when setup is ready, Lightroom is in front and the widget is on
// screen; "Show tips" starts it again at any time. Cards never advance by themselves. Main thread.
class FirstStartTourController {
public:
    static constexpr double kTickInterval = 1.5;
    static constexpr const char* kDoneKey = "firstStartTourDone";

    // What the controller sees of the rest of the system.
    struct Environment {
        std::function<bool()> isDone;
        std::function<void()> setDone;
        std::function<bool()> connectionReady;
        std::function<bool()> lightroomFrontmost;
        // The widget panel's frame (bottom-left coordinates) while it is visible; the shell sets it.
        std::function<std::optional<Rect>()> widgetFrame;
        std::function<bool()> developOpen;

        static Environment defaults();
    };

    static FirstStartTourController& shared();
    // Without a presenter, the card goes into its own panel.
    explicit FirstStartTourController(std::shared_ptr<TourPresenting> presenter = nullptr);
    ~FirstStartTourController();

    Environment environment;
    std::optional<FirstStartTour> tour;

    // Starts the 1.5 s timer (default mode); the first check comes 1.5 s later.
    void start();
    void tick();
    // "Show tips": a new tour from its first card, whatever was done before.
    void restart();
    // The card's Next.
    void advance();

    bool isStarted() const { return timer_ != nullptr; }
    TourPresenting& presenter() { return *presenter_; }

private:
    void present(std::optional<Rect> widget);
    void finish();
    void move(int index, int variant);

    std::shared_ptr<TourPresenting> presenter_;
    TimerHandle timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
