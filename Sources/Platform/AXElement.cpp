/*
 * Reads a stored attribute value back as one particular kind. Each reader tests the variant for
 * its own alternative and answers none, or a null handle, for others, so callers can probe without
 * knowing the kind. Only number() converts: true gives 1.0 and the integer 3 gives 3.0.
 */
#include "Platform/AXElement.hpp"

namespace kestrune {

std::optional<double> AXValue::number() const {
    if (auto flag = std::get_if<bool>(&storage_)) return *flag ? 1.0 : 0.0;
    if (auto integer = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*integer);
    if (auto real = std::get_if<double>(&storage_)) return *real;
    return std::nullopt;
}

std::optional<bool> AXValue::boolean() const {
    if (auto flag = std::get_if<bool>(&storage_)) return *flag;
    return std::nullopt;
}

// Null means either that another kind is stored or that the stored handle is itself null.
AXElementRef AXValue::element() const {
    if (auto element = std::get_if<AXElementRef>(&storage_)) return *element;
    return nullptr;
}

std::optional<Point> AXValue::point() const {
    if (auto point = std::get_if<Point>(&storage_)) return *point;
    return std::nullopt;
}

std::optional<Size> AXValue::size() const {
    if (auto size = std::get_if<Size>(&storage_)) return *size;
    return std::nullopt;
}

std::optional<Rect> AXValue::rect() const {
    if (auto rect = std::get_if<Rect>(&storage_)) return *rect;
    return std::nullopt;
}

}  // namespace kestrune
