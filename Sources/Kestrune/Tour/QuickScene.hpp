#pragma once

#include "Kestrune/Tour/QuickInputBar.hpp"
#include "Kestrune/Tour/SamplePhoto.hpp"
#include "Kestrune/Tour/TintSlider.hpp"
#include "Kestrune/Tour/TourScene.hpp"

#include <optional>
#include <string>

class QPainter;

namespace kestrune {

// A quick edit: hold a key and move the mouse while the photo reacts. Four kinds: exposure
// (sideways), white balance (sideways for temperature, then up and down for tint), crop
// (straightening, up and down) and brush (its size, sideways). 9.6 s for white balance, 8.5 s
// for the others, looping.
struct QuickScene {
    enum class Kind { exposure, whiteBalance, crop, brush };

    Kind kind = Kind::exposure;
    std::optional<double> at;

    double duration() const { return kind == Kind::whiteBalance ? 9.6 : 8.5; }
    // The looping picture of this kind (a fixed moment when `at` is given), as the tour and the
    // quick-edit settings page show it.
    TourScene scene() const;

    // Rests at 0 until `start`, rises to 1, falls to -0.6 and rises back to 1.
    static double swing(double t, double start);
    // 1 until 1.4 s, falling to -0.4 at 3.0 s, rising to 0 at 4.5 s.
    static double level(double t);
    // An integer in decimal with one comma before the last three digits when it has four or more
    // characters (3666 → "3,666").
    static std::string thousands(long long value);

    struct Frame {
        SamplePhoto photo;
        QuickInputBar bar;
        CanvasPoint barCentre;
        // Exposure: the display's value ("+0.85 EV").
        std::string exposureValue;
        // White balance: the two sliders of the display, and the tint gesture.
        std::string tempLabel;
        double tempPosition = 0;
        std::string tintLabel;
        double tintPosition = 0;
        TintSlider tintSlider;
        double tintSliderOpacity = 0;
        // Crop: the frame's angle in degrees (clockwise on screen).
        double cropAngle = 0;
        // Brush: the diameters of the brush circle and its feather circle.
        double brushSize = 0;
        double featherSize = 0;
    };
    Frame frame(double t) const;
    void paint(QPainter& painter, double t) const;
};

}  // namespace kestrune
