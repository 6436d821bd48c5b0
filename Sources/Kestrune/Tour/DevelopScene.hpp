#pragma once

#include <QRectF>

#include <string>
#include <vector>

class QPainter;

namespace kestrune {

// A still picture: Lightroom's module bar with "Develop" highlighted, and below it the dimmed,
// locked widget of other modules, an arrow and the live widget.
struct DevelopScene {
    std::vector<std::string> modules;

    struct Label {
        std::string name;
        bool highlighted = false;
        bool operator==(const Label&) const = default;
    };
    // Every entry named exactly "Develop" is highlighted.
    std::vector<Label> labels() const;

    // The module bar on the canvas. Its labels are never cut, so a bar wider than the canvas leaves
    // (with fonts wider than the system's) is drawn smaller as a whole, keeping kMargin clear at
    // each side; `scale` is 1 when it fits as it is.
    static constexpr double kMargin = 8;
    struct Bar {
        QRectF frame;  // where it lies on the canvas, after scaling
        double scale = 1;
    };
    Bar bar() const;

    void paint(QPainter& painter) const;
};

}  // namespace kestrune
