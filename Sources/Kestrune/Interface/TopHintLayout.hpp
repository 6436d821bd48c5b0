#pragma once

#include <functional>
#include <optional>
#include <vector>

namespace kestrune {

// A rectangle in screen coordinates with the origin at the bottom left, y growing upwards.
struct HintRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    bool contains(double px, double py) const { return px >= x && px < maxX() && py >= y && py < maxY(); }
    bool operator==(const HintRect&) const = default;
};

struct HintScreen {
    HintRect frame;
    HintRect visibleFrame;  // without menu bar and Dock
};

// Where the top hint goes: on the screen under the mouse (else the main screen), centred,
// 26 points below the top of the visible frame, as wide as the text allows.
struct TopHintLayout {
    struct Input {
        std::vector<HintScreen> screens;
        std::optional<HintScreen> mainScreen;
        double mouseX = 0;
        double mouseY = 0;
        // The text's width on one line.
        double oneLineWidth = 0;
        // The text's height when wrapped to a given width (at most 1000).
        std::function<double(double wrapWidth)> wrappedHeight;
    };
    struct Result {
        HintRect panel;
        HintRect label;  // inside the panel
    };
    static std::optional<Result> compute(const Input& input);
};

}  // namespace kestrune
