/*
 * Converts a vector path to a painter path and fills it into a transparent bitmap, keeping the
 * path in points and leaving the scaling to the painter.
 */
#include "Kestrune/Interface/VectorImageRenderer.hpp"

#include <QPainter>

#include <cmath>

namespace kestrune {

QPainterPath VectorImageRenderer::painterPath(const VectorPath& path, double height) {
    QPainterPath out;
    // The source counts y upwards, so a point at y 5 in an image 20 high lands at 15.
    auto at = [height](Point p) { return QPointF(p.x, height - p.y); };
    for (const auto& element : path.elements) {
        switch (element.verb) {
        case VectorPath::Verb::moveTo: out.moveTo(at(element.to)); break;
        case VectorPath::Verb::lineTo: out.lineTo(at(element.to)); break;
        case VectorPath::Verb::curveTo: out.cubicTo(at(element.control1), at(element.control2), at(element.to)); break;
        case VectorPath::Verb::close: out.closeSubpath(); break;
        }
    }
    return out;
}

QImage VectorImageRenderer::render(const VectorImage& image, double scale, std::optional<QColor> colour) {
    // Rounding up keeps a partial last pixel: 15.5 points at scale 1.5 make 23.25, so 24 pixels.
    // The minimum of 1 keeps an empty image from giving a null QImage, which cannot be painted on.
    int width = std::max(1, static_cast<int>(std::ceil(image.size.width * scale)));
    int height = std::max(1, static_cast<int>(std::ceil(image.size.height * scale)));
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    QColor fill = QColor::fromRgbF(image.fill.red, image.fill.green, image.fill.blue, image.fill.alpha);
    if (image.isTemplate && colour) fill = *colour;
    painter.fillPath(painterPath(image.path, image.size.height), fill);
    return out;
}

}  // namespace kestrune
