#pragma once

#include <optional>
#include <string>

namespace kestrune {

// The first-start tour's steps.
//
// Stand-in until the tour is built: it keeps whether Lightroom's Develop module was open when
// the tour was made (its first step is left out then). The picture and variant values and the
// link lookup are the tour's own.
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

    // The picture a link of the tour's texts jumps to ("exclusions-list", "exclusions-menu",
    // "auto-exposure"; exact, case-sensitive); none for any other id.
    static std::optional<Picture> picture(const std::string& linkID) {
        if (linkID == "exclusions-list") return Picture::exclusionsList;
        if (linkID == "exclusions-menu") return Picture::exclusionsMenu;
        if (linkID == "auto-exposure") return Picture::autoExposure;
        return std::nullopt;
    }

    explicit FirstStartTour(bool developOpen) : developOpen(developOpen) {}
    bool developOpen;
};

}  // namespace kestrune
