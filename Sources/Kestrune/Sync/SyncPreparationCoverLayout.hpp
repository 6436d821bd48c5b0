#pragma once

#include "Platform/Geometry.hpp"

#include <functional>
#include <optional>

namespace kestrune {

// The geometry of the sync preparation cover. Frames are (x, y, width, height) in points with
// the origin at the bottom left of the parent, as the platform's windows count them; `flipped`
// turns one into top-left coordinates within its parent.
struct SyncPreparationCoverLayout {
    static constexpr double kCardHeight = 140;
    static constexpr double kMinimumCardWidth = 330;
    static constexpr double kMinimumButtonWidth = 90;
    static constexpr const char* kText = "Preparing synchronization…";
    static constexpr const char* kButtonTitle = "Cancel";

    struct Frames {
        Rect panel;    // in screen coordinates, bottom-left origin
        Rect content;  // the panel's content view
        Rect card;     // in the content view
        Rect spinner;  // in the card
        Rect label;    // in the card
        Rect button;   // in the card
    };

    // The card is as wide as the text (of `textWidth` points) plus 48, and at least 330.
    static double cardWidth(double textWidth);
    // The button is as wide as its fitted width plus 16, and at least 90.
    static double buttonWidth(double fittedWidth);

    // The cover over a window whose top-left corner is `origin` (Accessibility's top-left
    // coordinates) and whose size is `size`. `firstScreenTop` is the top of the first screen
    // (its frame's maximum y), none when there is no screen.
    static Frames compute(Point origin, Size size, std::optional<double> firstScreenTop,
                          const std::function<double()>& textWidth, const std::function<double()>& fittedButtonWidth);

    static Rect flipped(const Rect& frame, double parentHeight) {
        return Rect(frame.origin.x, parentHeight - frame.origin.y - frame.size.height, frame.size.width,
                    frame.size.height);
    }
};

}  // namespace kestrune
