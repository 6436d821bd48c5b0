#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrune {

// The Russian and German titles of the English titles of Lightroom's documented commands (and of
// the catalog's category names and the documentation's combined titles), read only from English to
// the other languages. One immutable table of 376 titles, built on first use and shared; lookups
// never copy it. Any thread.
struct AdobeKeyboardTranslations {
    // The Russian title first, the German second.
    using Translation = std::array<std::string, 2>;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using Entries = std::unordered_map<std::string, Translation, Hash, std::equal_to<>>;

    static constexpr std::size_t kCount = 376;

    // The whole table, keyed by the exact English title.
    static const Entries& entries();
    // The translations of an English title, compared exactly (case, spaces and punctuation
    // included); null when the title has no row.
    static const Translation* find(std::string_view englishTitle);
};

}  // namespace kestrune
