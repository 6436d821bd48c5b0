/*
 * Wraps single Accessibility attribute reads so that callers get a typed value or nothing, without
 * handling error codes. Each read follows the same path: a null element is refused before it is
 * dereferenced, the attribute is copied, and a failed copy ends the read before the value's kind
 * is looked at. Nothing is cached, so two calls may see different states of the same element.
 */
#include "Kestrune/Widget/NativeSyncElement.hpp"

#include "Platform/Unicode.hpp"

#include <variant>

namespace kestrune {

// Keeps an unreadable attribute apart from an empty one; text() merges the two, so use this one
// where the difference matters.
std::optional<std::string> NativeSyncElement::string(const AXElementRef& element, const char* attribute) {
    if (!element) return std::nullopt;
    AXRead read = copyAttribute(*element, attribute);
    if (!read.ok() || !read.value.string()) return std::nullopt;
    return Unicode::withThreeDots(*read.value.string());
}

std::string NativeSyncElement::text(const AXElementRef& element, const char* attribute) {
    return string(element, attribute).value_or(std::string());
}

std::vector<AXElementRef> NativeSyncElement::children(const AXElementRef& element) {
    if (!element) return {};
    AXRead read = copyAttribute(*element, AXAttribute::children);
    if (!read.ok() || !read.value.elements()) return {};
    std::vector<AXElementRef> children;
    for (const auto& child : *read.value.elements()) {
        // Null entries are left out, so callers may dereference what they get.
        if (child) children.push_back(child);
    }
    return children;
}

AXElementRef NativeSyncElement::element(const AXElementRef& element, const char* attribute) {
    if (!element) return nullptr;
    AXRead read = copyAttribute(*element, attribute);
    if (!read.ok() || !read.value.isElement()) return nullptr;
    return read.value.element();
}

std::optional<std::int64_t> NativeSyncElement::integer(const AXElementRef& element, const char* attribute) {
    if (!element) return std::nullopt;
    AXRead read = copyAttribute(*element, attribute);
    if (!read.ok()) return std::nullopt;
    // The stored kind is examined directly, integer first: a stored true gives 1, while text or
    // any other kind gives none rather than a conversion.
    if (const auto* value = std::get_if<std::int64_t>(&read.value.storage())) return *value;
    if (const auto* value = std::get_if<bool>(&read.value.storage())) return *value ? 1 : 0;
    return std::nullopt;
}

std::optional<bool> NativeSyncElement::boolean(const AXElementRef& element, const char* attribute) {
    if (!element) return std::nullopt;
    AXRead read = copyAttribute(*element, attribute);
    if (!read.ok()) return std::nullopt;
    return read.value.boolean();
}

std::optional<Point> NativeSyncElement::point(const AXElementRef& element, const char* attribute) {
    if (!element) return std::nullopt;
    AXRead read = copyAttribute(*element, attribute);
    if (!read.ok()) return std::nullopt;
    return read.value.point();
}

std::optional<Size> NativeSyncElement::size(const AXElementRef& element, const char* attribute) {
    if (!element) return std::nullopt;
    AXRead read = copyAttribute(*element, attribute);
    if (!read.ok()) return std::nullopt;
    return read.value.size();
}

// Position and size are two separate reads, and both must succeed. A zero or negative size is
// passed on unchanged, so callers that need a real area must test for it.
std::optional<Rect> NativeSyncElement::frame(const AXElementRef& element) {
    auto origin = point(element, AXAttribute::position);
    if (!origin) return std::nullopt;
    auto extent = size(element, AXAttribute::size);
    if (!extent) return std::nullopt;
    return Rect(*origin, *extent);
}

bool NativeSyncElement::press(const AXElementRef& element) {
    // True means that the action call reported success, which says nothing about what the pressed
    // control did afterwards.
    return element && element->performAction(AXAction::press) == kAXErrorSuccess;
}

std::optional<int> NativeSyncElement::pid(const AXElementRef& element) {
    int value = 0;
    // The process id comes back through the reference argument and is used only after the call
    // reports success, so the initial 0 is never returned for a failed read.
    if (!element || element->pid(value) != kAXErrorSuccess) return std::nullopt;
    return value;
}

}  // namespace kestrune
