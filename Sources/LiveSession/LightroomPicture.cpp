/*
 * Draws small landscapes with QPainter and recolours them through lookup tables. Neither function
 * keeps state: original depends on the number alone, and developed leaves its input as it was, so
 * new adjustments can start from the same undeveloped picture. Later shapes paint over earlier
 * ones, so the drawing order matters.
 */
#include "LiveSession/LightroomPicture.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrune::LightroomPicture {

QImage original(int number) {
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // A C++ remainder keeps the dividend's sign; the shift keeps the index in range: -1 gives (-1
    // + 3) % 3 = 2.
    const int variant = ((number % 3) + 3) % 3;
    QLinearGradient sky(0, 0, 0, kHeight * 0.6);
    const QColor skyTop[] = {QColor(70, 120, 190), QColor(200, 110, 80), QColor(40, 60, 110)};
    sky.setColorAt(0, skyTop[variant]);
    sky.setColorAt(1, QColor(225, 215, 190));
    painter.fillRect(picture.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 235, 170));
    painter.drawEllipse(QPointF(60 + 60 * variant, 40), 16, 16);
    for (int layer = 0; layer < 2; ++layer) {
        QPainterPath hills;
        hills.moveTo(0, kHeight);
        for (int x = 0; x <= kWidth; x += 8) {
            // The first ridge swings 18 pixels about y = 80, the second about y = 96; the number
            // only shifts the wave's phase.
            double y = kHeight * (0.5 + 0.1 * layer) - 18 * std::sin((x + 37.0 * number + 90 * layer) / (30.0 + 10 * layer));
            hills.lineTo(x, y);
        }
        hills.lineTo(kWidth, kHeight);
        hills.closeSubpath();
        painter.setBrush(layer == 0 ? QColor(70, 110, 80) : QColor(40, 80, 55));
        painter.drawPath(hills);
    }
    painter.setBrush(QColor(60, 100, 140, 200));
    painter.drawRect(QRectF(0, kHeight * 0.78, kWidth, kHeight * 0.22));
    return picture;
}

QImage developed(const QImage& picture, double exposure, double temperature, double tint) {
    // Per-channel gains: exposure scales all three, warmth trades blue for red, tint trades green
    // for red and blue.
    const double gain = std::pow(2.0, std::clamp(exposure, -5.0, 5.0));
    // 5500 is neutral; 8000 gives 0.5, so with no exposure or tint red is scaled by 1.175 and blue
    // by 0.825.
    const double warmth = std::clamp((temperature - 5500.0) / 5000.0, -1.0, 1.0);
    const double magenta = std::clamp(tint / 150.0, -1.0, 1.0);
    const double gains[3] = {gain * (1 + 0.35 * warmth + 0.15 * magenta), gain * (1 - 0.25 * magenta),
                             gain * (1 - 0.35 * warmth + 0.15 * magenta)};
    // The tables spare floating-point work per pixel. At exposure 1 and neutral white balance, 100
    // becomes 200, and 128 or more stops at 255.
    int lookup[3][256];
    for (int channel = 0; channel < 3; ++channel) {
        for (int value = 0; value < 256; ++value) {
            lookup[channel][value] = std::clamp(static_cast<int>(std::lround(value * gains[channel])), 0, 255);
        }
    }
    QImage result = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y) {
        // The conversion makes this cast to 32-bit pixels valid, and scanLine detaches shared
        // data, so picture stays unchanged.
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb pixel = line[x];
            line[x] = qRgb(lookup[0][qRed(pixel)], lookup[1][qGreen(pixel)], lookup[2][qBlue(pixel)]);
        }
    }
    return result;
}

}  // namespace kestrune::LightroomPicture
