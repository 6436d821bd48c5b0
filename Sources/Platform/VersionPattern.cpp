/*
 * Checks a text in a single left-to-right scan over one shared index, without a regular
 * expression.
 */
#include "Platform/VersionPattern.hpp"

#include <cstddef>

namespace kestrune {

bool matchesVersionPattern(std::string_view text) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    auto digits = [&](std::size_t least, std::size_t most) {
        std::size_t start = i;
        while (i < text.size() && isDigit(text[i]) && i - start < most) ++i;
        // Failing when another digit follows makes "1234.5" fail at its first group instead of
        // splitting it.
        return i - start >= least && (i == text.size() || !isDigit(text[i]));
    };
    if (!digits(1, 3)) return false;
    int groups = 0;
    while (i < text.size()) {
        if (text[i] != '.' || ++groups > 3) return false;
        ++i;
        if (!digits(1, 4)) return false;
    }
    return groups >= 1;
}

}  // namespace kestrune
