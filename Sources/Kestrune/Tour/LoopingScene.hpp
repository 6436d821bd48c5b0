#pragma once

#include "Kestrune/Tour/LoopingSceneClock.hpp"
#include "Kestrune/Tour/TourScene.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/RunLoop.hpp"

#include <QWidget>

namespace kestrune {

// Runs a tour picture's story: the scene drawn at the clock's time and opacity, redrawn every
// 0.05 s by a run-loop timer while the story runs. The timer stops in the still forms (a fixed
// time, reduce motion, a finished story) and starts again when reduce motion is switched off.
class LoopingScene : public QWidget {
public:
    explicit LoopingScene(TourScene scene, QWidget* parent = nullptr);
    ~LoopingScene() override;

    // The frame the picture shows now.
    LoopingSceneClock::Frame currentFrame();
    bool isClockRunning() const { return timer_ && timer_->isValid(); }
    // How many times the clock has asked for a redraw.
    int ticks() const { return ticks_; }
    const TourScene& scene() const { return scene_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the scene at time t with `opacity`; the tour's frame draws around it.
    virtual void paintScene(QPainter& painter, double t, double opacity);

private:
    void follow();
    void tick();

    TourScene scene_;
    LoopingSceneClock clock_;
    TimerHandle timer_;
    ObserverHandle displayObserver_;
    int ticks_ = 0;
};

}  // namespace kestrune
