#pragma once

#include "Platform/Geometry.hpp"

#include <string>
#include <vector>

namespace kestrune {

// A colour in the sRGB space, components 0 … 1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const Color&) const = default;

    // The system colours the application names.
    static Color systemOrange() { return {1.0, 0.584, 0.0, 1.0}; }
    static Color systemGreen() { return {0.204, 0.780, 0.349, 1.0}; }
    static Color systemRed() { return {1.0, 0.231, 0.188, 1.0}; }
    static Color white(double level, double alpha = 1.0) { return {level, level, level, alpha}; }
};

// A drawing made of one or more closed outlines, in points with the origin at the bottom left
// (y growing upwards), as the application's own glyphs are drawn.
struct VectorPath {
    enum class Verb { moveTo, lineTo, curveTo, close };
    struct Element {
        Verb verb = Verb::moveTo;
        Point to;
        Point control1;  // curves only
        Point control2;  // curves only
        bool operator==(const Element&) const = default;
    };
    std::vector<Element> elements;

    VectorPath& move(double x, double y) { return add({Verb::moveTo, {x, y}, {}, {}}); }
    VectorPath& line(double x, double y) { return add({Verb::lineTo, {x, y}, {}, {}}); }
    VectorPath& curve(double x, double y, double c1x, double c1y, double c2x, double c2y) {
        return add({Verb::curveTo, {x, y}, {c1x, c1y}, {c2x, c2y}});
    }
    VectorPath& close() { return add({Verb::close, {}, {}, {}}); }

    // The smallest rectangle holding every end and control point; empty for an empty path.
    Rect controlBounds() const;

private:
    VectorPath& add(Element element) {
        elements.push_back(element);
        return *this;
    }
};

// An image drawn on demand from a filled path: a template image takes its colour from where it
// is shown (the menu bar tints it for the light and the dark appearance).
struct VectorImage {
    Size size;
    VectorPath path;
    Color fill;
    bool isTemplate = false;
    std::string accessibilityDescription;
};

}  // namespace kestrune
