/*
 * Guards Accessibility hit tests by first checking which window lies at the point. copyElement
 * reads a fresh window list, lets hasWindow decide whether an own window is in front, and asks the
 * element if none is. isOverOwnWindow gives the same verdict for a process the caller names, while
 * topmostOwner has its own rules for layers and owners. Both walks stop at the first deciding
 * entry, so the list must run from front to back.
 */
#include "CorrectionFeature/SafeAXHitTest.hpp"

#include "Platform/NumberRange.hpp"
#include "Platform/Platform.hpp"
#include "Platform/WindowServer.hpp"

#include <cmath>
#include <unistd.h>

namespace kestrune {
namespace {

const PlistValue* field(const PlistValue::Dictionary& entry, const char* key) {
    auto found = entry.find(key);
    return found == entry.end() ? nullptr : &found->second;
}

std::optional<double> number(const PlistValue::Dictionary& entry, const char* key) {
    const PlistValue* value = field(entry, key);
    return value ? value->numberValue() : std::nullopt;
}

// A number that is a whole value within 32 bits (as a process or window identifier is).
std::optional<std::int64_t> wholeNumber(const PlistValue::Dictionary& entry, const char* key, bool thirtyTwoBits) {
    auto value = number(entry, key);
    if (!value) return std::nullopt;
    if (thirtyTwoBits) {
        auto narrow = exactInteger<std::int32_t>(*value);
        return narrow ? std::optional<std::int64_t>(*narrow) : std::nullopt;
    }
    return exactInteger<std::int64_t>(*value);
}

std::optional<Rect> bounds(const PlistValue::Dictionary& entry) {
    const PlistValue* value = field(entry, WindowListKey::bounds);
    return value ? rectFromWindowBounds(*value) : std::nullopt;
}

}  // namespace

AXError SafeAXHitTest::copyElement(const AXElementRef& element, float x, float y, AXElementRef& found) {
    if (!element) return kAXErrorIllegalArgument;
    // Only the main thread looks through the click-through panels; elsewhere every own window
    // counts.
    const WindowNumbers passThrough =
        Platform::current().mainLoop.isMainThread() ? passThroughWindows() : WindowNumbers{};
    const WindowList windows = Platform::current().windowServer.onScreenWindowList();
    Point point{static_cast<double>(x), static_cast<double>(y)};
    // This must come before the element is asked: the refusal exists to keep the request from
    // reaching an own window.
    if (hasWindow(static_cast<std::int32_t>(::getpid()), point, windowEntries(windows), passThrough)) {
        return kAXErrorCannotComplete;
    }
    AXElementRef hit;
    AXError error = element->copyElementAtPosition(x, y, hit);
    if (error == kAXErrorSuccess) found = hit;
    return error;
}

SafeAXHitTest::WindowNumbers SafeAXHitTest::passThroughWindows() {
    WindowNumbers numbers;
    for (int number : Platform::current().windowServer.passThroughWindowNumbers()) {
        if (number > 0) numbers.insert(number);
    }
    return numbers;
}

// Entries without a dictionary, without readable bounds or away from the point are passed over.
// With an own panel at layer 25 listed before another application's window at layer 0 the answer
// is true; with the two swapped, the other window decides first and the answer is false.
bool SafeAXHitTest::hasWindow(std::int32_t pid, Point point, const PlistValue::Array& windows,
                              const WindowNumbers& passThrough) {
    for (const auto& value : windows) {
        const auto* entry = value.dictionaryValue();
        if (!entry) continue;
        auto rect = bounds(*entry);
        if (!rect || !rect->contains(point)) continue;
        auto owner = wholeNumber(*entry, WindowListKey::ownerPID, true);
        if (owner && *owner == pid) {
            auto windowNumber = wholeNumber(*entry, WindowListKey::number, false);
            // An own window whose number cannot be read still counts as covering the point.
            if (windowNumber && passThrough.count(*windowNumber)) continue;
            return true;
        }
        auto layer = number(*entry, WindowListKey::layer);
        // A missing layer is treated as layer 0, so such a window can still decide.
        if (layer && *layer != 0) continue;
        auto alpha = number(*entry, WindowListKey::alpha);
        // A missing alpha counts as visible; at alpha 0 the walk goes on to the window behind.
        if (!alpha || *alpha > 0) return false;
    }
    return false;
}

bool SafeAXHitTest::isOverOwnWindow(Point point, std::int32_t pid, const WindowNumbers& passThrough) {
    const WindowList windows = Platform::current().windowServer.onScreenWindowList();
    return hasWindow(pid, point, windowEntries(windows), passThrough);
}

std::optional<std::int32_t> SafeAXHitTest::topmostOwner(Point point, const PlistValue::Array& windows) {
    for (const auto& value : windows) {
        const auto* entry = value.dictionaryValue();
        if (!entry) continue;
        auto alpha = number(*entry, WindowListKey::alpha);
        if (alpha && *alpha <= 0) continue;
        auto rect = bounds(*entry);
        if (!rect || !rect->contains(point)) continue;
        auto owner = wholeNumber(*entry, WindowListKey::ownerPID, true);
        // An unreadable owner ends the search, because going on would name the owner of a window
        // further back.
        if (!owner) return std::nullopt;
        return static_cast<std::int32_t>(*owner);
    }
    return std::nullopt;
}

}  // namespace kestrune
