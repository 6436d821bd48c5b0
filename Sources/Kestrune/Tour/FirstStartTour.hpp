#pragma once

#include "Platform/Geometry.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {

// The first-start tour: its fixed table of tip cards, the tour of one run (the cards of this run,
// the current card, the variant to open first) and the lookups of the links in the card texts.
struct FirstStartTour {
    // The tour's pictures, one per variant of the tour's cards.
    enum class Picture {
        develop,
        edit,
        exclusionsList,
        exclusionsMenu,
        copyChanged,
        copyAll,
        copyOne,
        drag,
        control,
        quickExposure,
        quickWhiteBalance,
        quickCrop,
        quickBrush,
        autoExposure,
        keyEditor,
        menuBar,
    };

    // One way of showing a card: its segment in the variant picker (label and symbol, absent on
    // cards with one variant), its body text with inline tokens and its picture.
    struct Variant {
        std::optional<std::string> label;
        std::optional<std::string> symbol;
        std::string body;
        Picture picture = Picture::develop;
        bool operator==(const Variant&) const = default;
    };

    // One card.
    struct Step {
        std::string title;
        std::vector<Variant> variants;  // never empty; two or more offer a picker
        std::optional<std::string> note;
        int startVariant = 0;  // the variant shown first
        bool operator==(const Step&) const = default;
    };

    std::vector<Step> cards;  // the cards of this run
    int index = 0;            // the card shown, 0-based
    int variantStart = 0;     // the variant to open first on the current card

    bool operator==(const FirstStartTour&) const = default;

    // The tour of a new run: without the Develop card when Develop is already open.
    explicit FirstStartTour(bool developOpen);

    // All nine cards, in order.
    static const std::vector<Step>& steps();
    // The first card ("Kestrune works in Develop").
    static const Step& developStep();

    // The (card, variant) of the first occurrence of a picture among this run's cards.
    std::optional<std::pair<int, int>> location(Picture picture) const;

    // The picture a link of the tour's texts jumps to ("exclusions-list", "exclusions-menu",
    // "auto-exposure"; exact, case-sensitive); none for any other id.
    static std::optional<Picture> picture(const std::string& linkID);
};

// Places the tour card beside the widget (bottom-left screen coordinates).
struct TourPlacement {
    // Left of the widget when it fits, else right of it, else below it, centred; then kept 12
    // points inside the screen's visible frame (the right and top margins winning).
    static Rect frame(Size card, const Rect& widget, const Rect& screen, double gap);
};

}  // namespace kestrune
