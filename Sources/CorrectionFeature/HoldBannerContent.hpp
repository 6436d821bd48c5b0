#pragma once

#include "Platform/Geometry.hpp"

#include <functional>
#include <optional>
#include <string>

namespace kestrune {

// The fonts of a banner: the system font with monospaced digits, 13 points, in medium (the
// default), bold and regular weight; the key cap's monospaced 9-point font.
enum class BannerFont { medium, bold, regular, keyCap };

// How texts measure in the banner's fonts. Injected, so that layouts are computed without a
// window system; `BannerMetrics::system()` measures with the application's fonts.
struct BannerMetrics {
    std::function<double(const std::string& text, BannerFont font)> width;
    std::function<double(BannerFont font)> ascent;      // a label's first baseline below its top
    std::function<double(BannerFont font)> capHeight;
    std::function<double(BannerFont font)> xHeight;
    std::function<double(BannerFont font)> descender;   // negative, below the baseline

    static BannerMetrics system();
};

// One text field of a banner, in the panel's coordinates (origin at the bottom left).
struct BannerLabel {
    std::string text;
    Rect frame;
    bool hidden = false;
    BannerFont font = BannerFont::medium;
    bool rightAligned = false;
    bool operator==(const BannerLabel&) const = default;
};

// One temperature or tint scale: a gradient bar with an optional marker.
struct BannerScale {
    enum class Kind { temperature, tint };
    Kind kind = Kind::temperature;
    Rect frame;
    bool hidden = true;
    std::optional<double> position;
    bool active = false;
    bool operator==(const BannerScale&) const = default;
};

// What a banner shows: its size, title, fields, key cap and scales. Views draw it as it is.
struct HoldBannerContent {
    Size size;
    std::string panelTitle;
    BannerLabel title, counter, temperatureCaption, tintCaption, tintCounter;
    BannerLabel escapeKey{"esc", Rect(), true, BannerFont::keyCap, false};
    BannerScale temperatureScale{BannerScale::Kind::temperature, Rect(), true, std::nullopt, false};
    BannerScale tintScale{BannerScale::Kind::tint, Rect(), true, std::nullopt, false};
    bool operator==(const HoldBannerContent&) const = default;
};

}  // namespace kestrune
