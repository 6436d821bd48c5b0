/*
 * Draws the photo in two stages so that animation stays cheap. landscape() paints sky, sun and
 * hills once for a given look and keeps the image in a cache shared by all photos; paint() then
 * works on its own copy, adding brightness first and colour tints second, and draws it under a
 * rounded clip with a border. The cache is a plain static without a lock, so painting belongs on
 * one thread.
 */
#include "Kestrune/Tour/SamplePhoto.hpp"

#include "Kestrune/Tour/TourDrawing.hpp"

#include <QImage>
#include <QLinearGradient>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace kestrune {

std::array<Color, 2> SamplePhoto::sky() const {
    // The remainder of a negative number is negative in C++, so 3 is added before the second
    // modulo: kind -1 gives -1, then 2, and uses the third sky.
    switch (((kind % 3) + 3) % 3) {
        case 1: return {Color{0.95, 0.62, 0.4, 1}, Color{0.98, 0.85, 0.6, 1}};
        case 2: return {Color{0.3, 0.4, 0.62, 1}, Color{0.62, 0.7, 0.85, 1}};
        default: return {Color{0.42, 0.66, 0.9, 1}, Color{0.85, 0.9, 0.95, 1}};
    }
}

// The enlargement is one fixed step, not worked out from the angle. At 272 by 108 points it covers
// the corners up to about 8 degrees, where cos + 272/108 * sin is 1.34; larger tilts or longer
// shapes need more.
double SamplePhoto::scale() const { return std::abs(tilt) < 0.01 ? 1.0 : 1.35; }

SamplePhoto::Overlays SamplePhoto::overlays() const {
    // Warm and cool come from the two signs of one value, so at most one of them is above 0: a
    // warmth of -0.7 gives cool 0.245 and warm 0. A negative tint has no effect.
    return {0.35 * std::max(warmth, 0.0), 0.35 * std::max(-warmth, 0.0), 0.35 * std::max(tint, 0.0)};
}

namespace {

// The landscape of a photo before brightness and tints, at `pixels` per point: drawn once per
// kind, size, tilt and pixel density and kept (a handful of sizes is ever drawn).
QImage landscape(const SamplePhoto& photo, double pixels) {
    using namespace TourDrawing;
    // Everything that changes the drawing below has to be part of the key, or a wrong image is
    // reused. Brightness and tints are left out because paint() applies them afterwards.
    struct Key {
        int sky;
        double width, height, tilt, pixels;
        bool operator<(const Key& other) const {
            return std::tie(sky, width, height, tilt, pixels) <
                   std::tie(other.sky, other.width, other.height, other.tilt, other.pixels);
        }
    };
    static std::map<Key, QImage> cache;
    const Key key{((photo.kind % 3) + 3) % 3, photo.width, photo.height, photo.tilt, pixels};
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    // A steadily changing tilt or scale would add an image for each value, so the whole cache is
    // dropped once it holds more than 64. Images already handed out stay valid, since QImage
    // shares its data by reference count.
    if (cache.size() > 64) cache.clear();

    const double w = photo.width;
    const double h = photo.height;
    // Rounded up so that a fractional size loses no edge: 272 points at 1.3 pixels are 353.6 and
    // become 354.
    QImage layer(static_cast<int>(std::ceil(w * pixels)), static_cast<int>(std::ceil(h * pixels)),
                 QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(pixels, pixels);
    // Turning and enlarging happen about the middle of the photo: the last translate brings the
    // centre to the origin and this one puts it back. The drawing below can therefore use plain
    // points from 0 to w and h.
    p.translate(w / 2, h / 2);
    p.rotate(photo.tilt);
    p.scale(photo.scale(), photo.scale());
    p.translate(-w / 2, -h / 2);
    const auto colours = photo.sky();
    QLinearGradient gradient(0, 0, 0, h);
    gradient.setColorAt(0, toQColor(colours[0]));
    gradient.setColorAt(1, toQColor(colours[1]));
    p.fillRect(QRectF(0, 0, w, h), gradient);
    QPainterPath sun;
    // Both diameters are taken from the height, so the sun stays round whatever the width.
    sun.addEllipse(QRectF(0.62 * w, 0.16 * h, 0.26 * h, 0.26 * h));
    fill(p, sun, white(0.85));
    QPainterPath far;
    far.moveTo(0, 0.72 * h);
    far.quadTo(0.25 * w, 0.4 * h, 0.6 * w, 0.62 * h);
    far.quadTo(0.85 * w, 0.5 * h, w, 0.7 * h);
    far.lineTo(w, h);
    far.lineTo(0, h);
    far.closeSubpath();
    fill(p, far, rgb(0.32, 0.5, 0.36));
    // Drawn after the far hill so that it covers its foot.
    QPainterPath near;
    near.moveTo(0, 0.88 * h);
    near.quadTo(0.5 * w, 0.66 * h, w, 0.82 * h);
    near.lineTo(w, h);
    near.lineTo(0, h);
    near.closeSubpath();
    fill(p, near, rgb(0.2, 0.36, 0.26));
    p.end();
    cache[key] = layer;
    return layer;
}

}  // namespace

void SamplePhoto::paint(QPainter& painter, CanvasPoint centre) const {
    using namespace TourDrawing;
    if (width <= 0 || height <= 0) return;
    const QTransform& device = painter.deviceTransform();
    // The length of the transformed x axis is the number of device pixels per point, also when the
    // painter is rotated; it is kept at 1 or more so that a reduced view is not drawn from a
    // coarser image.
    const double pixels = std::max(1.0, std::hypot(device.m11(), device.m12()));
    // A separate QImage value: painting on it detaches it from the cached one, which keeps the
    // untinted landscape for the next call.
    QImage layer = landscape(*this, pixels);
    const Overlays o = overlays();
    if (brightness != 0 || o.warm > 0 || o.cool > 0 || o.magenta > 0) {
        // Brightness and the overlay blends act on the photo alone, on its own layer. Brightness
        // adds to every component; a negative amount darkens by the same share (the toolkit has
        // no subtracting blend).
        QPainter p(&layer);
        const QRectF all(0, 0, layer.width(), layer.height());
        if (brightness > 0) {
            p.setCompositionMode(QPainter::CompositionMode_Plus);
            p.fillRect(all, white(std::min(brightness, 1.0)));
        } else if (brightness < 0) {
            p.setCompositionMode(QPainter::CompositionMode_Multiply);
            // Brightness -0.096 multiplies each component by 0.904; at -1 and below the factor
            // stops at 0, which is black.
            p.fillRect(all, grey(std::max(0.0, 1 + brightness)));
        }
        p.setCompositionMode(QPainter::CompositionMode_Overlay);
        if (o.warm > 0) p.fillRect(all, rgb(1.0, 0.55, 0.1, o.warm));
        if (o.cool > 0) p.fillRect(all, rgb(0.2, 0.5, 1.0, o.cool));
        if (o.magenta > 0) p.fillRect(all, rgb(0.85, 0.3, 0.8, o.magenta));
    }
    // Set after the fills, which measure the layer in pixels. From here on the image counts in
    // points, and the clip trims the fraction added by rounding up.
    layer.setDevicePixelRatio(pixels);
    const QRectF frame = centredRect({centre.x, centre.y}, width, height);
    const QPainterPath clip = rounded(frame, 5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.drawImage(frame.topLeft(), layer);
    painter.restore();
    // The border is stroked without the photo's clip, which would cut off the outer half of the
    // line.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected) {
        stroke(painter, clip, accent(), 2.5);
    } else {
        stroke(painter, clip, primary(0.2), 1);
    }
    painter.restore();
}

}  // namespace kestrune
