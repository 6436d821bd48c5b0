#pragma once

#include "Kestrune/Tour/MouseGraphic.hpp"
#include "Platform/Graphics.hpp"

#include <QImage>

#include <optional>
#include <string>
#include <vector>

class QTextDocument;

namespace kestrune {

// The rendered inline mouse glyphs of the tour texts: 12 × 18 points, rendered once per button at
// three pixels per point and kept for the life of the process. Main thread only.
struct TourInlineImages {
    static constexpr double kWidth = 12;
    static constexpr double kHeight = 18;
    static constexpr double kScale = 3;

    // The cache key: "mouse-" and the button's name.
    static std::string key(MouseGraphic::Button button);
    static QImage mouse(MouseGraphic::Button button);
    // How many glyphs have been rendered so far.
    static int renderings();
};

// A tour text with its tokens in braces: "{mouse}", "{mouse-left}" and "{mouse-right}" become
// inline mouse glyphs, "{go-<id>:<label>}" a link to another tour picture.
struct TourBodyText {
    static constexpr const char* kScheme = "kestrune-tour";
    static constexpr double kGlyphBaselineOffset = -3.5;

    struct Part {
        std::string text;                    // plain text (empty for a token)
        std::optional<std::string> picture;  // the token's name
        bool operator==(const Part&) const = default;
    };
    // The text split at its tokens: a token runs from the first "{" to the first "}" after it;
    // an unmatched "{" and what follows stay text.
    static std::vector<Part> parts(const std::string& text);

    // One run of the built text.
    struct Run {
        enum class Kind { text, link, glyph };
        Kind kind = Kind::text;
        std::string text;                // text and link label
        std::optional<std::string> url;  // a link's address; none when it is not a valid address
        Color colour;                    // a link's colour (the accent)
        bool underlined = false;
        MouseGraphic::Button button = MouseGraphic::Button::none;
        QImage image;                    // a glyph's picture
        double baselineOffset = 0;
    };
    struct Built {
        std::vector<Run> runs;
        // The text as a rich-text fragment: links as anchors, glyphs as images named by their key.
        std::string html() const;
        // Puts the text into `document`, with the glyphs as the document's image resources.
        void apply(QTextDocument& document) const;
    };
    static Built build(const std::string& text);
};

}  // namespace kestrune
