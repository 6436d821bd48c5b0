/*
 * Plays one scene as a widget, reading the time afresh at each paint, so a late or missed tick
 * skips frames but does not slow the story. The constructor, the display options notification and
 * the tick that finds nothing left to play all go through follow(), the single place where the
 * timer starts and stops. A redraw then takes the clock's frame in paintEvent and passes it to
 * paintScene, which subclasses may override.
 */
#include "Kestrune/Tour/LoopingScene.hpp"

#include "Kestrune/Tour/TourDrawing.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Uptime.hpp"

#include <QPainter>

namespace kestrune {
namespace {

bool reduceMotion() { return Platform::current().systemSettings.reduceMotion(); }

}  // namespace

LoopingScene::LoopingScene(TourScene scene, QWidget* parent)
    : QWidget(parent), scene_(std::move(scene)), clock_(scene_.duration, scene_.loops, scene_.at, uptime()) {
    setFixedSize(static_cast<int>(TourScene::kWidth), static_cast<int>(TourScene::kHeight));
    setAttribute(Qt::WA_TranslucentBackground);
    displayObserver_ = Platform::current().workspaceNotifications.addObserver(
        kAccessibilityDisplayOptionsDidChange, nullptr, DeliveryQueue::main, [this](const Notification&) { follow(); });
    follow();
}

LoopingScene::~LoopingScene() {
    // The timer and the observer both call back into this object, so both are ended before its
    // members go.
    if (timer_) timer_->cancel();
    if (displayObserver_) Platform::current().workspaceNotifications.removeObserver(displayObserver_);
}

LoopingSceneClock::Frame LoopingScene::currentFrame() { return clock_.frame(uptime(), reduceMotion()); }

void LoopingScene::follow() {
    const bool needed = clock_.needsClock(reduceMotion());
    // Testing the timer's state first lets follow() run any number of times without stacking a
    // second timer.
    if (needed && !isClockRunning()) {
        timer_ = Platform::current().mainLoop.scheduleTimer(LoopingSceneClock::kInterval, true, RunLoopMode::common,
                                                            [this] { tick(); });
    } else if (!needed && timer_) {
        timer_->cancel();
        timer_.reset();
    }
    update();
}

void LoopingScene::tick() {
    ++ticks_;
    // A story that reached its end, or reduce motion switched on, leaves the clock.
    currentFrame();
    // The frame call above is made for its side effect: it marks a story that does not loop as
    // finished, which this test then sees.
    if (!clock_.needsClock(reduceMotion())) {
        follow();
        return;
    }
    update();
}

void LoopingScene::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const LoopingSceneClock::Frame frame = currentFrame();
    paintScene(painter, frame.t, frame.opacity);
}

void LoopingScene::paintScene(QPainter& painter, double t, double opacity) {
    if (!scene_.paint || opacity <= 0) return;
    TourDrawing::Layer layer(painter, opacity);
    scene_.paint(painter, t);
}

}  // namespace kestrune
