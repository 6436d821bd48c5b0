/*
 * Reads single facts about Accessibility elements under one shared deadline, and builds the slider
 * and caption tests of the brush searches from them. The attribute reads go through value(), which
 * gives nothing once the deadline has passed, so a sequence that runs late ends in an empty answer
 * instead of blocking. Hit tests and the settable query send their own messages and repeat the
 * same check and time-out. The object holds no state but its deadline, so callers create one per
 * step and may call its methods in any order.
 */
#include "Kestrune/Corrections/BrushSizeAX.hpp"

#include "CorrectionFeature/SafeAXHitTest.hpp"
#include "Kestrune/Corrections/BrushSizeControl.hpp"
#include "Kestrune/Observation/LightroomLabels.hpp"
#include "Platform/Platform.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

// Climbing past one of these would leave the control that was hit, and could end at a slider that
// has nothing to do with the probed point.
bool isClimbStop(const std::string& role) {
    return role == AXRole::window || role == AXRole::scrollArea || role == AXRole::menu || role == AXRole::textField;
}

}  // namespace

bool BrushSizeAX::expired() const { return Platform::current().clock.uptime() >= deadline; }

std::optional<AXValue> BrushSizeAX::value(const AXElementRef& element, const std::string& attribute) const {
    if (!element || expired()) return std::nullopt;
    // The time-out is set on the element being asked, so it is set before each message and not
    // once for the whole search.
    element->setMessagingTimeout(kMessageTimeout);
    AXValue value;
    if (element->copyAttributeValue(attribute, value) != kAXErrorSuccess) return std::nullopt;
    return value;
}

std::optional<double> BrushSizeAX::number(const AXElementRef& element, const std::string& attribute) const {
    auto read = value(element, attribute);
    if (!read || !read->isNumber()) return std::nullopt;
    return read->number();
}

std::optional<Rect> BrushSizeAX::frame(const AXElementRef& element) const {
    auto position = value(element, AXAttribute::position);
    if (!position || !position->point()) return std::nullopt;
    auto size = value(element, AXAttribute::size);
    if (!size || !size->size()) return std::nullopt;
    const Size extent = *size->size();
    // Written as negated comparisons so that a NaN extent is refused along with zero and negative
    // ones.
    if (!(extent.width > 0) || !(extent.height > 0)) return std::nullopt;
    return Rect(*position->point(), extent);
}

AXElementRef BrushSizeAX::hit(const AXElementRef& app, Point point) const {
    if (!app || expired()) return nullptr;
    // A hit test is a message to the application element, so that element gets the time-out here.
    app->setMessagingTimeout(kMessageTimeout);
    AXElementRef found;
    if (SafeAXHitTest::copyElement(app, static_cast<float>(point.x), static_cast<float>(point.y), found) !=
        kAXErrorSuccess) {
        return nullptr;
    }
    return found;
}

AXElementRef BrushSizeAX::sliderHit(const AXElementRef& app, Point point) const {
    AXElementRef element = hit(app, point);
    // Levels 0 to 4 are the element hit and four ancestors. A label inside a slider, for instance,
    // leads to the slider at level 1.
    for (int level = 0; element && level < 5; ++level) {
        auto role = value(element, AXAttribute::role);
        if (!role || !role->string()) return nullptr;
        if (*role->string() == AXRole::slider) return element;
        // At the last level the parent is not asked for, which saves a message whose answer would
        // go unused.
        if (isClimbStop(*role->string()) || level == 4) return nullptr;
        auto parent = value(element, AXAttribute::parent);
        if (!parent || !parent->isElement()) return nullptr;
        element = parent->element();
    }
    return nullptr;
}

std::vector<AXElementRef> BrushSizeAX::children(const AXElementRef& element) const {
    std::vector<AXElementRef> result;
    if (auto listed = value(element, AXAttribute::children); listed && listed->elements()) {
        for (const auto& child : *listed->elements()) {
            if (child) result.push_back(child);
        }
    }
    if (auto navigation = value(element, AXAttribute::childrenInNavigationOrder); navigation && navigation->elements()) {
        const std::size_t listedCount = result.size();
        for (const auto& child : *navigation->elements()) {
            if (!child) continue;
            // Appending may move the vector's storage, so the end of the listed part is worked out
            // anew for each child. With A, B listed and B, C in navigation order the result is A,
            // B, C. Repeats within the navigation order itself are not filtered; the walk skips
            // elements it has met.
            auto end = result.begin() + static_cast<std::ptrdiff_t>(listedCount);
            if (std::none_of(result.begin(), end, [&](const AXElementRef& known) { return axEqual(known, child); })) {
                result.push_back(child);
            }
        }
    }
    return result;
}

bool BrushSizeAX::settable(const AXElementRef& element) const {
    if (!element || expired()) return false;
    element->setMessagingTimeout(kMessageTimeout);
    bool answer = false;
    return element->isAttributeSettable(AXAttribute::value, answer) == kAXErrorSuccess && answer;
}

std::string BrushSizeAX::captionText(const AXElementRef& element) const {
    // Any text value wins, even an empty one; the title counts only when the value is missing or
    // not a text.
    if (auto text = value(element, AXAttribute::value); text && text->string()) return *text->string();
    if (auto text = value(element, AXAttribute::title); text && text->string()) return *text->string();
    return {};
}

bool BrushSizeAX::matchesRetouch(const AXElementRef& caption, RetouchBrushParameter parameter,
                                 const LightroomLabels& labels) const {
    const BrushCaptionRow& row =
        parameter == RetouchBrushParameter::size ? BrushCaptionRow::retouchSize : BrushCaptionRow::retouchFeather;
    auto expected = row.expected(labels);
    // Without a known text for the row in this language nothing can match, so the caption is
    // refused before any message is sent.
    if (!expected) return false;
    const std::string wanted = LightroomLabels::normalize(*expected);
    // Unlike captionText, a value that is a text but does not match still leaves the title a
    // chance.
    for (const char* attribute : {AXAttribute::value, AXAttribute::title}) {
        auto text = value(caption, attribute);
        if (text && text->string() && LightroomLabels::normalize(*text->string()) == wanted) return true;
    }
    return false;
}

bool BrushSizeAX::matchesOpacity(const AXElementRef& caption, const LightroomLabels& labels) const {
    return BrushCaptionRow::retouchOpacity.matches(captionText(caption), labels);
}

}  // namespace kestrune
