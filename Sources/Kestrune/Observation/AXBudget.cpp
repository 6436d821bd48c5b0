/*
 * Checks the deadline anew before each attribute read, so the frame, which takes two reads, can
 * fail between them and then gives no rectangle.
 */
#include "Kestrune/Observation/AXBudget.hpp"

#include "Platform/Platform.hpp"

namespace kestrune {

bool AXBudget::expired() const { return deadline_ <= Platform::current().clock.uptime(); }

AXRead AXBudget::attribute(const AXElementRef& element, const char* attribute) const {
    AXRead read;
    if (!element || expired()) {
        read.error = kAXErrorCannotComplete;
        return read;
    }
    // Bounds a read sent just before the deadline, which may still end after it.
    element->setMessagingTimeout(timeout_);
    read.error = element->copyAttributeValue(attribute, read.value);
    return read;
}

std::optional<Rect> AXBudget::frame(const AXElementRef& element) const {
    auto position = attribute(element, AXAttribute::position);
    if (!position.ok() || !position.value.point()) return std::nullopt;
    auto size = attribute(element, AXAttribute::size);
    if (!size.ok() || !size.value.size()) return std::nullopt;
    Size extent = *size.value.size();
    // Written as a negation so that a NaN width or height is refused too.
    if (!(extent.width > 0 && extent.height > 0)) return std::nullopt;
    return Rect(*position.value.point(), extent);
}

}  // namespace kestrune
