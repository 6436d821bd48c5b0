#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestrune {

// Tidies the English titles of Lightroom's documented commands for the shortcut editor: the macOS
// word where Lightroom wrote for Windows and macOS alike, lower case after a leading verb and
// slash, the article before a tool's name, single spaces, and a trailing module remark moved out
// into a short label. Pure functions; any thread.
struct ShortcutTitleStyle {
    struct Parts {
        std::string mainTitle;                   // the display title without its module remark
        std::optional<std::string> moduleLabel;  // the remark's label, none without a remark
        bool operator==(const Parts&) const = default;
    };

    // Trailing module remark to its label; module names joined by " · ".
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> moduleNotes = {{
        {"(from any module)", "Any module"},
        {"(Library and Develop module only)", "Library \u00B7 Develop"},
        {"(in Library module)", "Library"},
        {"(in Library, Slideshow, Print, and Web modules)", "Library \u00B7 Slideshow \u00B7 Print \u00B7 Web"},
        {"(also works in the Library module when a photo is selected)", "Develop \u00B7 Library"},
    }};

    static std::string display(std::string_view title);
    static Parts split(std::string_view title);
};

}  // namespace kestrune
