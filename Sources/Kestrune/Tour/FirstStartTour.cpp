/*
 * Holds the tour's texts in one table and works out which cards a tour has, where a picture sits
 * among them and where a card goes on screen. steps() keeps the single table for the whole
 * program, and the constructor copies from it the rows that one tour needs. A link is followed in
 * two stages: picture() turns its id into a picture, and location() finds that picture's card and
 * variant in the tour at hand. TourPlacement is separate arithmetic without state.
 */
#include "Kestrune/Tour/FirstStartTour.hpp"

#include <algorithm>

namespace kestrune {

namespace {

using Picture = FirstStartTour::Picture;
using Step = FirstStartTour::Step;
using Variant = FirstStartTour::Variant;

Variant single(std::string body, Picture picture) { return Variant{std::nullopt, std::nullopt, std::move(body), picture}; }
// Variant is filled by position, so the braces must follow the struct's field order (label,
// symbol, body, picture) and not the order of these parameters.
Variant named(std::string label, std::string symbol, Picture picture, std::string body) {
    return Variant{std::move(label), std::move(symbol), std::move(body), picture};
}

// Row order is card order. The Develop step must stay first, because developStep() and the
// constructor find it by position. Each picture belongs to one variant here, which lets location()
// stop at its first match. Braces in a body hold inline tokens: {mouse-left} stands alone, while
// {go-exclusions-menu:...} carries a link id and its words.
std::vector<Step> table() {
    return {
        Step{"Kestrune works in Develop",
             {single("Open the Develop module in the module bar at the top of Lightroom. In other modules the widget "
                     "is dimmed and does nothing.",
                     Picture::develop)},
             std::nullopt, 0},
        Step{"Change a setting in Lightroom",
             {named("Counter", "number.square", Picture::edit,
                    "Edit the photo as usual. The widget counts every setting you change on it."),
              named("Exclusions", "nosign", Picture::exclusionsList,
                    "Crop, transform and removal stay with each photo by default. Choose {go-exclusions-menu:Edit "
                    "Exclusions\u2026} in the widget menu to change what can be copied.")},
             std::nullopt, 0},
        Step{"Copy to other photos",
             {named("Last edits", "slider.horizontal.3", Picture::copyChanged,
                    "Select the other photos and click {mouse-left} the widget: only the settings you changed here are "
                    "copied. Use {go-exclusions-menu:Edit Exclusions\u2026} in the widget menu to choose which edits "
                    "can be copied."),
              named("All edits", "square.grid.2x2.fill", Picture::copyAll,
                    "Hold \u2325 and click {mouse-left} the widget: every setting of this photo is copied, not only "
                    "the ones you changed. Your {go-exclusions-list:exclusions} still apply."),
              named("One edit", "scope", Picture::copyOne,
                    "Hold \u21E7 and click {mouse-left} a slider's name in Lightroom to copy just that setting to the "
                    "other selected photos.")},
             std::nullopt, 0},
        Step{"Move it where you like",
             {single("Drag {mouse-left} the widget by the three lines on its left.", Picture::drag)}, std::nullopt, 0},
        Step{"Right-click for the menu",
             {named("Exclusions", "nosign", Picture::exclusionsMenu,
                    "Right-click {mouse-right} the widget and choose Edit Exclusions. A checked setting can be copied. "
                    "Save your selection to apply it."),
              named("Auto exposure", "wand.and.stars", Picture::autoExposure,
                    "Select the photos, open More in the widget menu and choose Auto exposure. Kestrune sets the "
                    "exposure of each photo and leaves every other setting alone. One Undo in Lightroom takes it all "
                    "back.")},
             std::nullopt, 0},
        Step{"Edit many photos at once",
             {single("Hold \u2303 and drag {mouse-left} a slider: every selected photo changes by the same amount from "
                     "its own value. They do not become identical. A value stops at its limit.",
                     Picture::control)},
             std::nullopt, 0},
        Step{"Quick Edit",
             {named("Exposure", "sun.max.fill", Picture::quickExposure,
                    "Hold your key and move the mouse {mouse} left or right: the photo, or the selected mask, gets "
                    "brighter or darker."),
              named("White balance", "thermometer.medium", Picture::quickWhiteBalance,
                    "Hold your key and move the mouse {mouse} sideways for the temperature, up or down for the tint: "
                    "the white balance gets warmer, cooler or greener."),
              named("Straighten", "level", Picture::quickCrop,
                    "Hold your key and move the mouse {mouse} up or down to straighten the horizon. Click while "
                    "holding to drag the crop frame; release the key to apply."),
              named("Brush size", "paintbrush.pointed.fill", Picture::quickBrush,
                    "Over a mask brush, hold your key and move the mouse {mouse} to change the brush size.")},
             std::string("Choose the keys in Settings, Quick Edit."), 0},
        Step{"Set your own keys",
             {single("Open Settings from the menu bar icon, Shortcuts tab: click a field and press the keys you want. "
                     "Quick Edit keys have their own tab.",
                     Picture::keyEditor)},
             std::nullopt, 0},
        Step{"The Kestrune icon",
             {single("The icon in the menu bar opens Settings, shows or hides the widget, checks for updates and "
                     "starts these tips again (Show tips). It turns orange when Kestrune needs you.",
                     Picture::menuBar)},
             std::nullopt, 0},
    };
}

}  // namespace

// The table is built on the first call and kept until the program ends, so references into it,
// such as the one from developStep(), stay valid.
const std::vector<Step>& FirstStartTour::steps() {
    static const std::vector<Step> all = table();
    return all;
}

const Step& FirstStartTour::developStep() { return steps().front(); }

// With Develop already open the first row is skipped, which leaves eight of the nine cards and
// moves each later card's index down by one. The rows are copied, so changing a tour's cards does
// not touch the shared table.
FirstStartTour::FirstStartTour(bool developOpen) {
    const auto& all = steps();
    cards.assign(developOpen ? all.begin() + 1 : all.begin(), all.end());
}

// Searches this tour's cards and not the full table, so the answer depends on how the tour was
// made: exclusionsMenu is {4, 0} in a full tour and {3, 0} when the Develop step was left out. In
// that shorter tour Picture::develop gives nullopt.
std::optional<std::pair<int, int>> FirstStartTour::location(Picture picture) const {
    for (std::size_t card = 0; card < cards.size(); ++card) {
        const auto& variants = cards[card].variants;
        for (std::size_t variant = 0; variant < variants.size(); ++variant) {
            if (variants[variant].picture == picture) return std::pair{static_cast<int>(card), static_cast<int>(variant)};
        }
    }
    return std::nullopt;
}

// The ids are compared without the "go-" that precedes them in the texts.
std::optional<FirstStartTour::Picture> FirstStartTour::picture(const std::string& linkID) {
    if (linkID == "exclusions-list") return Picture::exclusionsList;
    if (linkID == "exclusions-menu") return Picture::exclusionsMenu;
    if (linkID == "auto-exposure") return Picture::autoExposure;
    return std::nullopt;
}

// Tries the left of the widget, then the right, then below, and finally pulls the card into the
// screen. With a card 300 wide, a gap of 10 and a screen starting at 0, a widget at minX 400 gives
// x = 90; at minX 200 the result would be -110, so the right side is tried.
Rect TourPlacement::frame(Size card, const Rect& widget, const Rect& screen, double gap) {
    constexpr double margin = 12;
    const double w = card.width;
    const double h = card.height;
    double y = widget.midY() - h / 2;
    double x = 0;
    if (widget.minX() - gap - w >= screen.minX() + margin) {
        x = widget.minX() - gap - w;
    } else if (widget.maxX() + gap + w <= screen.maxX() - margin) {
        x = widget.maxX() + gap;
    } else {
        x = widget.midX() - w / 2;
        // Y grows upwards, so subtracting from minY puts the card under the widget.
        y = widget.minY() - gap - h;
    }
    // The upper limits are applied last and win when the card is larger than the screen less its
    // margins: the right and top edges keep their 12, and the card runs over on the left and at
    // the bottom.
    x = std::max(x, screen.minX() + margin);
    x = std::min(x, screen.maxX() - w - margin);
    y = std::max(y, screen.minY() + margin);
    y = std::min(y, screen.maxY() - h - margin);
    return Rect(x, y, w, h);
}

}  // namespace kestrune
