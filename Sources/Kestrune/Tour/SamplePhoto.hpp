#pragma once

#include "Platform/Graphics.hpp"
#include "Kestrune/Tour/TourTime.hpp"

#include <array>

class QPainter;

namespace kestrune {

// A small drawn landscape (sky, sun, two hills) that reacts to exposure (`brightness`), white
// balance (`warmth`, `tint`) and straightening (`tilt`, degrees).
struct SamplePhoto {
    int kind = 0;
    double width = 272;
    double height = 108;
    double brightness = 0;
    double warmth = 0;
    double tint = 0;
    double tilt = 0;
    bool selected = false;

    // The sky's top and bottom colours, by kind modulo 3.
    std::array<Color, 2> sky() const;
    // A turned photo is enlarged so that its corners stay covered.
    double scale() const;
    // The overlay-blended tints: warm, cool and magenta opacities.
    struct Overlays {
        double warm = 0;
        double cool = 0;
        double magenta = 0;
        bool operator==(const Overlays&) const = default;
    };
    Overlays overlays() const;

    // Draws the photo into the rectangle of its size centred on `centre`.
    void paint(QPainter& painter, CanvasPoint centre) const;
};

}  // namespace kestrune
