#pragma once

#include "Kestrune/Tour/FirstStartTour.hpp"
#include "Kestrune/Tour/LoopingScene.hpp"
#include "Kestrune/Tour/TourScene.hpp"

namespace kestrune {

// The picture of a tour card: a 288 × 124-point rounded frame showing the scene of one picture,
// whose story starts at t = 0 when the picture is made.
class TourIllustration : public LoopingScene {
public:
    static constexpr double kCornerRadius = 14;

    explicit TourIllustration(FirstStartTour::Picture picture, QWidget* parent = nullptr);

    // The scene a picture shows, with its fixed arguments.
    static TourScene scene(FirstStartTour::Picture picture);
    using LoopingScene::scene;
    // Draws the frame and the scene at time t with `opacity` (the frame itself stays opaque).
    static void paintFrame(QPainter& painter, const TourScene& scene, double t, double opacity);

    FirstStartTour::Picture picture() const { return picture_; }

protected:
    void paintScene(QPainter& painter, double t, double opacity) override;

private:
    FirstStartTour::Picture picture_;
};

}  // namespace kestrune
