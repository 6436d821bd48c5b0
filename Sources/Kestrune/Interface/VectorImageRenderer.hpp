#pragma once

#include "Platform/Graphics.hpp"

#include <QColor>
#include <QImage>
#include <QPainterPath>

#include <optional>

namespace kestrune {

// Draws the application's vector images with the window system.
struct VectorImageRenderer {
    // The path in the window system's coordinates (y down) for an image of height `height`.
    static QPainterPath painterPath(const VectorPath& path, double height);
    // The image at `scale` pixels per point. A template image is drawn in `colour` (its own fill
    // when none is given); other images in their fill.
    static QImage render(const VectorImage& image, double scale, std::optional<QColor> colour = std::nullopt);
};

}  // namespace kestrune
