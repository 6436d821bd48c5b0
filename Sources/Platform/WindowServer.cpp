/*
 * Converts between a bounds dictionary and a rectangle, and gives readers an empty list in place
 * of a missing one.
 */
#include "Platform/WindowServer.hpp"

namespace kestrune {

std::optional<Rect> rectFromWindowBounds(const PlistValue& bounds) {
    const auto* dictionary = bounds.dictionaryValue();
    if (!dictionary) return std::nullopt;
    auto number = [&](const char* key) -> std::optional<double> {
        auto found = dictionary->find(key);
        if (found == dictionary->end()) return std::nullopt;
        return found->second.numberValue();
    };
    auto x = number("X"), y = number("Y"), width = number("Width"), height = number("Height");
    // One absent or non-numeric entry refuses the whole rectangle, so no side is ever filled in
    // with a default.
    if (!x || !y || !width || !height) return std::nullopt;
    return Rect(*x, *y, *width, *height);
}

const PlistValue::Array& windowEntries(const WindowList& list) {
    // Static, so that the reference returned for a null list stays valid after the call.
    static const PlistValue::Array none;
    return list ? *list : none;
}

PlistValue windowBoundsDictionary(const Rect& rect) {
    return PlistValue(PlistValue::Dictionary{{"X", rect.origin.x},
                                             {"Y", rect.origin.y},
                                             {"Width", rect.size.width},
                                             {"Height", rect.size.height}});
}

}  // namespace kestrune
