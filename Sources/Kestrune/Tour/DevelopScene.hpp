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

    // The module bar's frame on the canvas: its labels whole at their size, centred across.
    QRectF bar() const;

    void paint(QPainter& painter) const;
};

}  // namespace kestrune
