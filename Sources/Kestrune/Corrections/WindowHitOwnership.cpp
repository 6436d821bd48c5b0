/*
 * Finds the accessibility element under a screen point and returns it only when it belongs to the
 * given process; a failed hit test, an empty result or an unreadable owner gives null.
 */
#include "Kestrune/Corrections/WindowHitOwnership.hpp"

#include "CorrectionFeature/SafeAXHitTest.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {

AXElementRef WindowHitOwnership::element(Point point, std::int32_t pid) {
    AXElementRef systemWide = Platform::current().accessibilityElements.createSystemWide();
    AXElementRef found;
    if (SafeAXHitTest::copyElement(systemWide, static_cast<float>(point.x), static_cast<float>(point.y), found) !=
            kAXErrorSuccess ||
        !found) {
        return nullptr;
    }
    int owner = 0;
    if (found->pid(owner) != kAXErrorSuccess || owner != pid) return nullptr;
    return found;
}

}  // namespace kestrune
