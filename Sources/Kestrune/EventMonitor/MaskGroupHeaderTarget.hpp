#pragma once

#include "Platform/Geometry.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// Text measurements for the "Masks" caption that Lightroom draws without exposing it.
struct MaskGroupHeaderTarget {
    static constexpr std::uintmax_t kMaximumFontFileSize = 16u * 1024u * 1024u;
    // Where Lightroom's caption font lies inside its application bundle.
    static constexpr const char* kCaptionFontPath =
        "Contents/Frameworks/dvaui.framework/Versions/A/Resources/otf/AdobeClean-Regular.otf";

    // The ink of `text` set as one line in the font file at 12 × scale points: in the line's own
    // coordinates (origin on the baseline, y upward). None for an empty text, a scale outside
    // [0.9, 1.6], a font file that is missing, not a regular file, larger than 16 MiB or not a
    // font, and for ink of 1 point or less either way. The last font loaded is kept.
    static std::optional<Rect> captionInkBounds(const std::string& text, double scale, const std::filesystem::path& fontURL);
    // The width of `text` in the system font at `pointSize`, raised to the next whole number.
    static double systemTextWidth(const std::string& text, double pointSize);
    // Forgets the kept font (tests).
    static void forgetCachedFont();
};

}  // namespace kestrune
