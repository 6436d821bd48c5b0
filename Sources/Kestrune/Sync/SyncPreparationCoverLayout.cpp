/*
 * Computes the cover's frames from the window's corner and size, with the two text measurements
 * supplied as functions.
 */
#include "Kestrune/Sync/SyncPreparationCoverLayout.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {

double SyncPreparationCoverLayout::cardWidth(double textWidth) {
    // The fraction is rounded up first so the label, 48 narrower than the card, still holds the
    // text: 300.2 gives 301 + 48 = 349.
    return std::max(std::ceil(textWidth) + 48, kMinimumCardWidth);
}

double SyncPreparationCoverLayout::buttonWidth(double fittedWidth) {
    return std::max(fittedWidth + 16, kMinimumButtonWidth);
}

SyncPreparationCoverLayout::Frames SyncPreparationCoverLayout::compute(Point origin, Size size,
                                                                       std::optional<double> firstScreenTop,
                                                                       const std::function<double()>& textWidth,
                                                                       const std::function<double()>& fittedButtonWidth) {
    const double W = size.width;
    const double H = size.height;
    const double top = firstScreenTop.value_or(0);
    const double cw = cardWidth(textWidth());
    const double bw = buttonWidth(fittedButtonWidth());
    Frames frames;
    // With a screen top of 900, a 1000 x 700 window at (100, 50) gets y = 900 - 50 - 700 = 150.
    frames.panel = Rect(origin.x, top - origin.y - H, W, H);
    frames.content = Rect(0, 0, W, H);
    frames.card = Rect((W - cw) / 2, (H - kCardHeight) / 2, cw, kCardHeight);
    frames.spinner = Rect((cw - 28) / 2, 91, 28, 28);
    frames.label = Rect(24, 59, cw - 48, 22);
    frames.button = Rect((cw - bw) / 2, 15, bw, 30);
    return frames;
}

}  // namespace kestrune
