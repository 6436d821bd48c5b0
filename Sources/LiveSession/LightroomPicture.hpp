#pragma once

#include <QImage>

namespace kestrune {

// The photos the simulated Lightroom window shows: a small landscape drawn once per photo (sky,
// sun, hills and water, varied by the photo's number), developed with the photo's exposure (EV,
// a factor of 2 per step), white balance (temperature in Kelvin against 5500 K warms or cools,
// tint shifts toward magenta or green).
namespace LightroomPicture {
inline constexpr int kWidth = 240;
inline constexpr int kHeight = 160;

// The undeveloped picture of photo `number` (0, 1, 2, …).
QImage original(int number);
// `picture` with the adjustments applied.
QImage developed(const QImage& picture, double exposure, double temperature, double tint);
}  // namespace LightroomPicture

}  // namespace kestrune
