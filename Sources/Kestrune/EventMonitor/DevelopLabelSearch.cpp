#include "Kestrune/EventMonitor/DevelopLabelSearch.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"

#include "CorrectionFeature/SafeAXHitTest.hpp"
#include "Kestrune/EventMonitor/MaskAdjustmentTargets.hpp"
#include "Kestrune/EventMonitor/MaskGroupHeaderTarget.hpp"
#include "Kestrune/EventMonitor/ParameterHoverTrace.hpp"
#include "Kestrune/EventMonitor/SelectedMaskContext.hpp"
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Observation/LightroomLabels.hpp"
#include "Kestrune/Sync/DevelopSyncTargets.hpp"
#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/UserDefaults.hpp"

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

namespace kestrune {
namespace {

using Monitor = ShiftClickSyncMonitor;

std::string attributeText(const AXElementRef& element, const char* attribute) {
    return Monitor::stringValue(element, attribute).value_or(std::string());
}

std::optional<AXValue::Elements> elementList(const AXElementRef& element, const char* attribute) {
    if (!element) return std::nullopt;
    AXRead read = copyAttribute(*element, attribute);
    if (!read.ok() || !read.value.elements()) return std::nullopt;
    return *read.value.elements();
}

AXElementRef parentOf(const AXElementRef& element) {
    if (!element) return nullptr;
    AXRead read = copyAttribute(*element, AXAttribute::parent);
    return read.ok() && read.value.isElement() ? read.value.element() : nullptr;
}

std::optional<std::size_t> indexIn(const AXValue::Elements& list, const AXElementRef& element) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (axEqual(list[i], element)) return i;
    }
    return std::nullopt;
}

bool inRightPanel(const AXElementRef& element) {
    AXRead window = copyAttribute(*element, AXAttribute::window);
    if (!window.ok() || !window.value.isElement()) return false;
    return Monitor::stringValue(window.value.element(), AXAttribute::identifier) == std::optional<std::string>("right");
}

// A caption's label in Lightroom's language: its English text in English, else the translation
// of its key.
std::optional<std::string> captionLabel(const DevelopSyncTargets::Caption& caption, const LightroomLabels& labels) {
    if (labels.language() == "en") return caption.english;
    return labels.translation(caption.resource);
}

std::string rectText(const std::optional<Rect>& rect) {
    if (!rect) return "(-)";
    char text[160];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f, %.1f)", rect->minX(), rect->minY(), rect->width(), rect->height());
    return text;
}

}  // namespace

DevelopLabelSearch::DevelopLabelSearch(std::filesystem::path exchangeFolder) : exchangeFolder_(std::move(exchangeFolder)) {}

bool DevelopLabelSearch::pastDeadline() const { return Platform::current().clock.uptime() > hoverDeadline; }

std::optional<Rect> DevelopLabelSearch::hoverSearchFrame(const AXElementRef& element) {
    if (!element) return std::nullopt;
    const std::size_t key = element->hash();
    if (auto found = hoverGeometry.find(key); found != hoverGeometry.end() && axEqual(found->second.first, element)) {
        return found->second.second;
    }
    auto frame = Monitor::frame(element);
    if (frame) hoverGeometry[key] = {element, *frame};
    return frame;
}

std::optional<DevelopLabelTarget> DevelopLabelSearch::labelHit(Point point) {
    hoverGeometry.clear();
    auto trace = ParameterHoverTrace::begin();
    std::optional<DevelopLabelTarget> result;
    auto finish = [&] {
        hoverGeometry.clear();
        if (trace) {
            trace->result = result ? result->label : std::string("no-target");
            trace->finish();
        }
        return result;
    };

    auto& platform = Platform::current();
    AXElementRef systemWide = platform.accessibilityElements.createSystemWide();
    AXElementRef hit;
    const AXError status = SafeAXHitTest::copyElement(systemWide, static_cast<float>(point.x), static_cast<float>(point.y), hit);
    if (trace) trace->status = status;
    if (status != kAXErrorSuccess || !hit) return finish();
    if (trace) {
        auto value = Monitor::stringValue(hit, AXAttribute::value);
        trace->hit(Monitor::stringValue(hit, AXAttribute::role), Monitor::stringValue(hit, AXAttribute::identifier),
                   value ? LightroomLabels::current().canonical(*value) : std::nullopt);
    }

    AXRead window = copyAttribute(*hit, AXAttribute::window);
    if (window.ok() && window.value.isElement()) {
        auto bounds = Monitor::frame(window.value.element());
        if (!bounds || bounds != hoverWindowBounds) {
            hoverGeometry.clear();
            hoverWindowBounds = bounds;
        }
    }

    if (UserDefaults::standard().boolean(kDiagnosticSwitch)) writeDiagnostics(hit, point);

    std::vector<ParameterHoverTrace::Step> path;
    AXElementRef element = hit;
    for (int level = 0; level < kStartingElements && element; ++level) {
        if (pastDeadline()) break;
        if (trace) {
            path.push_back({Monitor::stringValue(element, AXAttribute::role),
                            Monitor::stringValue(element, AXAttribute::identifier), std::nullopt});
        }
        if ((result = blockHit(element, point, 0))) break;
        if (level + 1 < kStartingElements) element = parentOf(element);
    }
    if (trace) ParameterHoverTrace::navigation(path);
    return finish();
}

std::optional<DevelopLabelTarget> DevelopLabelSearch::blockHit(const AXElementRef& element, Point point, int depth) {
    if (depth > kMaximumDepth || pastDeadline() || !element) return std::nullopt;
    if (auto frame = hoverSearchFrame(element); frame && frame->width() > 0 && frame->height() > 0) {
        if (!widened(*frame, 4, 2).contains(point)) return std::nullopt;
    }
    if (auto target = maskGroupHeader(element, point)) return target;
    if (auto target = selectedMaskCaption(element, point)) return target;
    if (auto target = experimentalTarget(element, point)) return target;
    auto children = elementList(element, AXAttribute::children);
    if (!children) return std::nullopt;
    for (const auto& child : *children) {
        if (auto target = blockHit(child, point, depth + 1)) return target;
    }
    return maskGroupContainerHeader(element, point);
}

std::optional<DevelopLabelTarget> DevelopLabelSearch::experimentalTarget(const AXElementRef& element, Point point) {
    if (Monitor::stringValue(element, AXAttribute::role) != std::optional<std::string>(AXRole::staticText)) {
        return std::nullopt;
    }
    auto visible = Monitor::visibleFrame(element);
    if (!visible || !widened(*visible, 4, 2).contains(point) || visible->height() > kMaximumCaptionHeight) {
        return std::nullopt;
    }
    const std::string displayed = attributeText(element, AXAttribute::value);
    if (displayed.empty() || !inRightPanel(element)) return std::nullopt;

    std::optional<std::string> candidate;
    const std::string identifier = attributeText(element, AXAttribute::identifier);
    if (!identifier.empty()) {
        const auto& identifiers = DevelopSyncTargets::identifiers();
        auto found = identifiers.find(identifier);
        if (found == identifiers.end()) return std::nullopt;
        if ((identifier == "GrainSize" || identifier == "GrainFrequency") && !grainAmountPrecedes(element)) {
            return std::nullopt;
        }
        candidate = found->second;
    } else {
        candidate = candidateByNeighbours(element, displayed);
    }
    if (!candidate) return std::nullopt;
    ParameterHoverTrace::candidate("@" + *candidate);
    auto area = inkHitArea(element, displayed, *visible, point);
    if (!area) return std::nullopt;
    return DevelopLabelTarget{"@" + *candidate, *area, displayed};
}

bool DevelopLabelSearch::grainAmountPrecedes(const AXElementRef& element) {
    auto siblings = elementList(parentOf(element), AXAttribute::childrenInNavigationOrder);
    if (!siblings) return false;
    auto index = indexIn(*siblings, element);
    if (!index) return false;
    for (std::size_t back = 1; back <= kGrainLookBack && back <= *index; ++back) {
        if (attributeText((*siblings)[*index - back], AXAttribute::identifier) == "GrainAmount") return true;
    }
    return false;
}

std::optional<std::string> DevelopLabelSearch::candidateByNeighbours(const AXElementRef& element,
                                                                     const std::string& displayed) {
    auto siblings = elementList(parentOf(element), AXAttribute::childrenInNavigationOrder);
    if (!siblings) return std::nullopt;
    auto index = indexIn(*siblings, element);
    if (!index) return std::nullopt;
    std::vector<std::string> ids;
    for (std::size_t i = *index + 1; i < siblings->size() && ids.size() < kNeighbours; ++i) {
        ids.push_back(attributeText((*siblings)[i], AXAttribute::identifier));
    }
    std::string nextIdentifier;
    for (const auto& id : ids) {
        if (!id.empty()) {
            nextIdentifier = id;
            break;
        }
    }
    std::optional<std::string> nextRole;
    if (*index + 1 < siblings->size()) nextRole = Monitor::stringValue((*siblings)[*index + 1], AXAttribute::role);
    ParameterHoverTrace::whiteBalanceNeighbor(displayed, nextIdentifier.empty() ? std::nullopt : std::optional(nextIdentifier),
                                              nextRole);

    const auto& identifiers = DevelopSyncTargets::identifiers();
    std::optional<std::string> candidate;
    const std::string firstID = ids.empty() ? std::string() : ids.front();
    if (firstID == "LuminanceSmoothing") candidate = "block:NoiseReduction";
    if (!firstID.empty() && identifiers.count(firstID)) {
        std::vector<std::string> following;
        for (const auto& id : ids) {
            if (!id.empty()) following.push_back(id);
        }
        if (auto block = DevelopSyncTargets::mixerBlock(following)) candidate = "block:" + *block;
    }
    if (candidate) return candidate;

    const LightroomLabels labels = LightroomLabels::current();
    const std::string shown = LightroomLabels::normalize(displayed);
    std::optional<std::set<std::string>> headerLabels;  // of the captions without an anchor, built on demand
    for (const auto& caption : DevelopSyncTargets::captions()) {
        auto label = captionLabel(caption, labels);
        if (!label || LightroomLabels::normalize(*label) != shown) continue;
        bool applies = false;
        if (!caption.anchor) {
            applies = nextRole == std::optional<std::string>(AXRole::button);
        } else if (!caption.anchor->empty()) {
            auto mapped = identifiers.find(nextIdentifier);
            applies = !nextIdentifier.empty() &&
                      (nextIdentifier == *caption.anchor || (mapped != identifiers.end() && mapped->second == *caption.anchor));
        } else {
            if (!headerLabels) {
                headerLabels.emplace();
                for (const auto& other : DevelopSyncTargets::captions()) {
                    if (other.anchor) continue;
                    if (auto text = captionLabel(other, labels)) headerLabels->insert(LightroomLabels::normalize(*text));
                }
            }
            std::optional<std::string> header;
            for (std::size_t back = *index; back-- > 0;) {
                auto value = Monitor::stringValue((*siblings)[back], AXAttribute::value);
                if (value && headerLabels->count(LightroomLabels::normalize(*value))) {
                    header = value;
                    break;
                }
            }
            if (header) {
                const std::string prefix = "AgCameraRawNamedSettings/SaveNamedDialog/";
                if (caption.block == "CameraProfile") {
                    applies = labels.resourceMatches(*header, prefix + "Basic", "Basic");
                } else if (caption.block == "LensBlurFocus") {
                    applies = labels.resourceMatches(*header, prefix + "LensBlur", "Lens Blur");
                } else {
                    applies = labels.resourceMatches(*header, prefix + "LensCorrections", "Lens Corrections");
                }
            }
        }
        if (applies) return "block:" + caption.block;
    }
    if (nextIdentifier == "PerspectiveVertical" &&
        labels.resourceMatches(displayed, "AgDevelop/CameraRawPanel/Transform", "Transform")) {
        return std::string("block:ManualTransform");
    }
    return std::nullopt;
}

std::optional<Rect> DevelopLabelSearch::inkHitArea(const AXElementRef& element, const std::string& displayed,
                                                   const Rect& visible, Point point) {
    AXValue value;
    const AXTextRange range{0, static_cast<std::int64_t>(Unicode::utf16Length(displayed))};
    const AXError error = element->copyParameterizedAttributeValue(AXParameterizedAttribute::boundsForRange, range, value);
    if (error != kAXErrorSuccess || value.isNone()) {
        ParameterHoverTrace::geometry("text-range-unavailable");
        return std::nullopt;
    }
    auto bounds = value.rect();
    if (!bounds || !(bounds->width() > 1 && bounds->height() > 1)) {
        ParameterHoverTrace::geometry("text-range-invalid");
        return std::nullopt;
    }
    ParameterHoverTrace::rectangles(point, visible, *bounds);
    const Rect area = widened(*bounds, 4, 2).intersection(widened(visible, 4, 0));
    if (area.isEmpty() || !area.contains(point)) {
        ParameterHoverTrace::geometry("outside-text-range");
        return std::nullopt;
    }
    ParameterHoverTrace::geometry("accepted");
    return area;
}

std::optional<DevelopLabelTarget> DevelopLabelSearch::selectedMaskCaption(const AXElementRef& element, Point point) {
    if (Monitor::stringValue(element, AXAttribute::role) != std::optional<std::string>(AXRole::staticText)) {
        return std::nullopt;
    }
    auto visible = Monitor::visibleFrame(element);
    if (!visible || visible->height() > kMaximumCaptionHeight || !widened(*visible, 4, 2).contains(point)) {
        return std::nullopt;
    }
    auto displayed = Monitor::stringValue(element, AXAttribute::value);
    if (!displayed) return std::nullopt;
    auto context = SelectedMaskContext::read(exchangeFolder_.string(), Platform::current().clock.now());
    if (!context || !inRightPanel(element)) return std::nullopt;
    auto parent = parentOf(element);
    auto children = elementList(parent, AXAttribute::childrenInNavigationOrder);
    if (!children) return std::nullopt;
    auto found = indexIn(*children, element);
    if (!found) return std::nullopt;
    const std::size_t index = *found;
    const std::size_t count = children->size();
    auto roleAt = [&](std::size_t i) { return Monitor::stringValue((*children)[i], AXAttribute::role); };
    auto structureAt = [&](std::size_t i) {
        return i + 3 < count && MaskCaptionStructure::matches([&](int offset) { return roleAt(i + static_cast<std::size_t>(offset)); });
    };

    const LightroomLabels labels = LightroomLabels::current();
    std::optional<std::string> basicTitle =
        labels.language() == "en" ? std::optional<std::string>("Basic") : labels.translation("AgDevelop/Panel/BasicAdjustments");

    std::size_t mask = 0;
    std::size_t basic = 0;
    const auto& cache = maskNavigationCache;
    if (cache && cache->name == context->maskName && cache->count == count && axEqual(cache->parent, parent) &&
        structureAt(cache->mask) && cache->basic < count &&
        labels.resourceMatches(attributeText((*children)[cache->basic], AXAttribute::value),
                               "AgDevelop/Panel/BasicAdjustments", "Basic")) {
        mask = cache->mask;
        basic = cache->basic;
    } else {
        std::vector<std::size_t> candidates;
        for (std::size_t i = 0; i + 3 < count; ++i) {
            if (structureAt(i)) candidates.push_back(i);
        }
        std::optional<std::size_t> chosen;
        for (std::size_t i : candidates) {
            if (Unicode::trimmed(attributeText((*children)[i], AXAttribute::value)) == context->maskName) {
                chosen = i;
                break;
            }
        }
        if (!chosen && candidates.size() == 1) chosen = candidates.front();
        if (!chosen || !basicTitle) return std::nullopt;
        mask = *chosen;
        std::optional<std::size_t> header;
        const std::string wanted = LightroomLabels::normalize(*basicTitle);
        for (std::size_t h = mask + 1; h + 1 < count; ++h) {
            if (LightroomLabels::normalize(attributeText((*children)[h], AXAttribute::value)) == wanted &&
                roleAt(h + 1) == std::optional<std::string>(AXRole::button)) {
                header = h;
                break;
            }
        }
        if (!header) return std::nullopt;
        basic = *header;
        maskNavigationCache = MaskNavigation{parent, context->maskName, count, mask, basic};
    }

    std::string label;
    const std::string prefix = context->contextNumber + ":" + context->maskKey;
    if (index == mask) {
        label = "@tracked:mask:" + prefix;
    } else if (index < mask || index >= basic || index + 1 >= count) {
        return std::nullopt;
    } else {
        const std::string identifier = attributeText(element, AXAttribute::identifier);
        if (identifier == "GrainSize" || identifier == "GrainFrequency") {
            label = "@" + identifier;
        } else {
            auto nextRole = roleAt(index + 1);
            if (!nextRole) return std::nullopt;
            std::optional<std::string> field;
            if (*nextRole == AXRole::textField && labels.resourceMatches(*displayed, "AgDevelop/Localized/Hue", "Hue")) {
                field = "LocalHue";
            } else if (*nextRole == AXRole::button) {
                if (!labels.resourceMatches(*displayed, "AgDevelop/Localized/Color", "Color")) return std::nullopt;
                field = "Toning";
            } else if (*nextRole == AXRole::slider || *nextRole == AXRole::staticText) {
                field = MaskAdjustmentTargets::field(*displayed, *nextRole == AXRole::slider, labels);
            }
            if (!field) return std::nullopt;
            if (*field == "LocalGrain") {
                std::optional<std::string> grain = labels.language() == "en"
                                                       ? std::optional<std::string>("Grain")
                                                       : labels.translation("AgDevelop/Localized/Grain/Label");
                bool grainBefore = false;
                for (std::size_t i = index >= 5 ? index - 5 : 0; grain && i < index; ++i) {
                    if (i <= mask) continue;
                    if (LightroomLabels::normalize(attributeText((*children)[i], AXAttribute::value)) ==
                        LightroomLabels::normalize(*grain)) {
                        grainBefore = true;
                    }
                }
                if (!grainBefore) field = "CorrectionAmount";
            }
            label = "@tracked:maskparam:" + prefix + ":" + *field;
        }
    }

    AXValue bounds;
    const AXTextRange range{0, static_cast<std::int64_t>(Unicode::utf16Length(*displayed))};
    if (element->copyParameterizedAttributeValue(AXParameterizedAttribute::boundsForRange, range, bounds) != kAXErrorSuccess) {
        return std::nullopt;
    }
    auto ink = bounds.rect();
    if (!ink || !(ink->width() > 1 && ink->height() > 1)) return std::nullopt;
    const Rect area = widened(*ink, 4, 2).intersection(widened(*visible, 4, 0));
    if (area.isEmpty() || !area.contains(point)) return std::nullopt;
    return DevelopLabelTarget{label, area, *displayed};
}

namespace {

constexpr const char* kHeaderPanelKey = "AgDevelop/Localized/MaskGroup/Panel/Title";
constexpr const char* kHeaderWindowKey = "AgDevelop/Localized/MaskGroup/Window/Title";
constexpr const char* kCreateKey = "AgDevelop/Localized/MaskGroup/AddMaskGroup";
constexpr double kHeaderConfirmation = 0.04;
constexpr int kHeaderVisits = 48;
constexpr double kMaximumHeaderWidth = 220;

bool containsRect(const Rect& outer, const Rect& inner) {
    return !outer.isEmpty() && inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() &&
           inner.maxY() <= outer.maxY();
}

// Lightroom's process, when it runs (the first one the workspace lists).
std::optional<int> lightroomPid() {
    auto running = Platform::current().workspace.runningApplications(LightroomClassic::kBundleIdentifier);
    if (running.empty()) return std::nullopt;
    return running.front()->processIdentifier();
}

std::optional<int> processOf(const AXElementRef& element) {
    int pid = 0;
    if (!element || element->pid(pid) != kAXErrorSuccess) return std::nullopt;
    return pid;
}

AXElementRef owningWindow(const AXElementRef& element) {
    if (!element) return nullptr;
    if (attributeText(element, AXAttribute::role) == AXRole::window) return element;
    AXRead read = copyAttribute(*element, AXAttribute::window);
    return read.ok() && read.value.isElement() ? read.value.element() : nullptr;
}

// The element under the point, through the hit test that never reaches into our own windows.
AXElementRef elementAt(Point point) {
    AXElementRef systemWide = Platform::current().accessibilityElements.createSystemWide();
    AXElementRef hit;
    if (SafeAXHitTest::copyElement(systemWide, static_cast<float>(point.x), static_cast<float>(point.y), hit) != kAXErrorSuccess) {
        return nullptr;
    }
    return hit;
}

// A title in Lightroom's language (its English text in English), none without a translation.
std::optional<std::string> localizedTitle(const LightroomLabels& labels, const char* key, const char* english) {
    if (labels.language() == "en") return std::string(english);
    return labels.translation(key);
}

bool isTitle(const std::string& text, const std::optional<std::string>& title) {
    return title && LightroomLabels::normalize(text) == LightroomLabels::normalize(*title);
}

std::vector<std::string> valueAndTitle(const AXElementRef& element) {
    std::vector<std::string> texts;
    for (const char* attribute : {AXAttribute::value, AXAttribute::title}) {
        if (auto text = Monitor::stringValue(element, attribute)) texts.push_back(*text);
    }
    return texts;
}

}  // namespace

void DevelopLabelSearch::forgetMaskGroupHover() {
    maskGroupHoverWindow.reset();
    maskGroupHoverHighlight.reset();
}

std::optional<DevelopLabelTarget> DevelopLabelSearch::maskGroupHeader(const AXElementRef& element, Point point) {
    const auto role = Monitor::stringValue(element, AXAttribute::role);
    if (role != std::optional<std::string>(AXRole::staticText) && role != std::optional<std::string>(AXRole::button)) {
        return std::nullopt;
    }
    const bool isText = *role == AXRole::staticText;
    const LightroomLabels labels = LightroomLabels::current();
    const auto panelTitle = localizedTitle(labels, kHeaderPanelKey, "Masks");
    const auto windowTitle = localizedTitle(labels, kHeaderWindowKey, "Masks");
    std::optional<std::string> displayed;
    for (const auto& text : valueAndTitle(element)) {
        if (isTitle(text, panelTitle) || isTitle(text, windowTitle)) {
            displayed = text;
            break;
        }
    }
    if (!displayed) return std::nullopt;
    auto frame = Monitor::visibleFrame(element);
    if (!frame || !frame->contains(point) || frame->height() > kMaximumCaptionHeight) return std::nullopt;
    auto lightroom = lightroomPid();
    if (!lightroom) return std::nullopt;

    AXValue bounds;
    const AXTextRange range{0, static_cast<std::int64_t>(Unicode::utf16Length(*displayed))};
    auto ink = element->copyParameterizedAttributeValue(AXParameterizedAttribute::boundsForRange, range, bounds) == kAXErrorSuccess
                   ? bounds.rect()
                   : std::nullopt;
    if (ink && ink->width() > 1) {
        const bool tall = ink->height() > 1;
        if (tall) frame = ink->intersection(*frame);
        if (!isText && !tall) return std::nullopt;
    } else if (!isText) {
        return std::nullopt;
    }
    if (frame->isEmpty() || !frame->contains(point) || frame->width() > kMaximumHeaderWidth) return std::nullopt;
    if (processOf(element) != lightroom) return std::nullopt;
    AXElementRef hit = elementAt(point);
    auto testedWindow = owningWindow(element);
    auto hitWindow = owningWindow(hit);
    if (!hit || !testedWindow || !hitWindow || !axEqual(testedWindow, hitWindow)) return std::nullopt;
    ParameterHoverTrace::geometry("mask-group-header-title");

    // Confirmed by the "Create New Mask" control just below, within a small budget.
    const auto createTitle = localizedTitle(labels, kCreateKey, "Create New Mask");
    const double deadline = Platform::current().clock.uptime() + kHeaderConfirmation;
    int budget = kHeaderVisits;
    auto expired = [&] { return Platform::current().clock.uptime() > deadline; };
    std::function<void(const AXElementRef&, int, std::vector<Rect>&)> findCreation = [&](const AXElementRef& node, int depth,
                                                                                          std::vector<Rect>& found) {
        if (depth > 3 || budget < 1 || expired()) return;
        --budget;
        const auto nodeRole = Monitor::stringValue(node, AXAttribute::role);
        if (nodeRole == std::optional<std::string>(AXRole::staticText) || nodeRole == std::optional<std::string>(AXRole::button)) {
            for (const auto& text : valueAndTitle(node)) {
                if (!isTitle(text, createTitle)) continue;
                if (auto visible = Monitor::visibleFrame(node)) {
                    found.push_back(*visible);
                    return;
                }
            }
        }
        auto children = elementList(node, AXAttribute::children);
        if (!children) return;
        for (const auto& child : *children) findCreation(child, depth + 1, found);
    };
    const bool headerSized = frame->width() > 1 && frame->width() <= kMaximumHeaderWidth && frame->height() > 1 &&
                             frame->height() <= kMaximumCaptionHeight && frame->contains(point);
    AXElementRef current = element;
    bool confirmed = false;
    for (int level = 0; level < 3 && !confirmed; ++level) {
        if (expired()) return std::nullopt;
        AXElementRef ancestor = parentOf(current);
        if (!ancestor) return std::nullopt;
        const std::string ancestorRole = attributeText(ancestor, AXAttribute::role);
        if (ancestorRole == AXRole::menu || ancestorRole == AXRole::menuItem || ancestorRole == AXRole::menuBar ||
            ancestorRole == AXRole::application) {
            return std::nullopt;
        }
        std::vector<Rect> creations;
        findCreation(ancestor, 0, creations);
        int below = 0;
        if (headerSized) {
            for (const auto& r : creations) {
                if (r.width() > 1 && r.height() > 1 && r.minY() >= frame->maxY() - 2 && r.minY() - frame->maxY() <= 100 &&
                    std::abs(r.midX() - frame->midX()) <= 350) {
                    ++below;
                }
            }
        }
        confirmed = below == 1;
        current = ancestor;
    }
    if (!confirmed) {
        ParameterHoverTrace::geometry("mask-group-header-unverified");
        return std::nullopt;
    }
    if (testedWindow) {
        if (auto windowFrame = Monitor::frame(testedWindow)) maskGroupHoverWindow = MaskGroupHoverWindow{testedWindow, *windowFrame};
    }
    maskGroupHoverHighlight = *frame;
    ParameterHoverTrace::geometry("mask-group-header-resolved");
    return DevelopLabelTarget{"@mask-group-header", *frame, *displayed};
}

std::optional<DevelopLabelTarget> DevelopLabelSearch::maskGroupContainerHeader(const AXElementRef& window, Point point) {
    if (attributeText(window, AXAttribute::role) != AXRole::window) return std::nullopt;
    const auto W = Monitor::frame(window);
    if (!W || !W->contains(point)) return std::nullopt;
    auto lightroom = lightroomPid();
    if (!lightroom || processOf(window) != lightroom) return std::nullopt;
    const std::string identifier = attributeText(window, AXAttribute::identifier);
    if (!identifier.empty() && identifier != "right") return std::nullopt;
    const bool right = identifier == "right";
    auto children = elementList(window, AXAttribute::children);
    if (!children || children->size() > 40) return std::nullopt;
    AXElementRef scrollArea;
    int areas = 0;
    for (const auto& child : *children) {
        if (attributeText(child, AXAttribute::identifier) == "MaskingScrollView" &&
            attributeText(child, AXAttribute::role) == AXRole::scrollArea) {
            scrollArea = child;
            ++areas;
        }
    }
    if (areas != 1) return std::nullopt;
    const auto S = Monitor::visibleFrame(scrollArea);
    if (!S || point.y < S->minY() - 100 || point.y > S->minY() - 35) return std::nullopt;
    // Nothing exposed covers the point (asked last: the reads above are cheaper than a hit test).
    AXElementRef hit = elementAt(point);
    if (!hit || !axEqual(hit, window)) return std::nullopt;
    const LightroomLabels labels = LightroomLabels::current();
    const auto caption = localizedTitle(labels, kHeaderPanelKey, "Masks");
    if (!caption || caption->empty()) return std::nullopt;

    std::optional<std::filesystem::path> font;
    auto running = Platform::current().workspace.runningApplications(LightroomClassic::kBundleIdentifier);
    if (!running.empty()) {
        if (auto bundle = running.front()->bundleURL()) font = *bundle / MaskGroupHeaderTarget::kCaptionFontPath;
    }

    struct Candidate {
        Rect box;
        std::optional<Rect> highlight;
    };
    std::vector<Candidate> candidates;
    for (const auto& child : *children) {
        if (attributeText(child, AXAttribute::role) != AXRole::checkBox) continue;
        const auto C = Monitor::visibleFrame(child);
        if (!C) continue;
        const double s = C->height() / 17;
        if (!(W->width() > 100 && W->height() > 100 && s >= 0.9 && s <= 1.6)) continue;
        const double w = MaskGroupHeaderTarget::systemTextWidth(*caption, 13 * s);
        if (!(w > 1 && w <= 80 * s)) continue;
        if (!(S->width() >= 160 * s && S->height() >= 30 * s && containsRect(*W, *S) && containsRect(*W, *C))) continue;
        if (std::abs(C->minX() - S->minX() - 8 * s) > 2 * s || std::abs(C->minY() - S->maxY() - 10 * s) > 2 * s) continue;
        if (!right && (std::abs(S->minX() - W->minX() - s) > 2 * s || std::abs(W->maxX() - S->maxX() - s) > 2 * s ||
                       std::abs(S->minY() - W->minY() - 66 * s) > 2 * s)) {
            continue;
        }
        const Rect R(S->minX() + 26 * s, S->minY() - 62 * s, w + 6 * s, 18 * s);
        if (!containsRect(*W, R) || !(R.maxX() < S->midX() - 6 * s) || !R.contains(point)) continue;
        Candidate candidate{R, std::nullopt};
        auto ink = font ? MaskGroupHeaderTarget::captionInkBounds(*caption, s, *font) : std::nullopt;
        if (ink && !ink->isEmpty() && ink->width() > 1 && ink->height() > 1 && ink->width() <= 80 * s && ink->height() <= 20 * s) {
            const Rect A = Rect(S->minX() + 19 * s, S->minY() - 65 * s, S->width() * 0.5 - 25 * s, 18 * s).intersection(*W);
            const Rect G(S->minX() + 23 * s + ink->minX(), S->minY() - 52 * s - ink->maxY(), ink->width(), ink->height());
            if (!A.isEmpty() && containsRect(A, G)) candidate.highlight = widened(G, 4 * s, 2 * s).intersection(A);
        }
        candidates.push_back(candidate);
    }
    if (candidates.size() != 1) return std::nullopt;
    maskGroupHoverWindow = MaskGroupHoverWindow{window, *W};
    maskGroupHoverHighlight = candidates.front().highlight;
    if (maskGroupHoverHighlight && maskGroupHoverHighlight->isEmpty()) maskGroupHoverHighlight.reset();
    ParameterHoverTrace::geometry("mask-group-header-anchored");
    return DevelopLabelTarget{"@mask-group-header", candidates.front().box, *caption};
}

void DevelopLabelSearch::writeDiagnostics(const AXElementRef& hit, Point point) {
    auto& platform = Platform::current();
    const double now = platform.clock.now();
    if (!wallClockWaitOver(now, hoverDiagnosticTime, kDiagnosticInterval, true)) return;
    hoverDiagnosticTime = now;

    const LightroomLabels labels = LightroomLabels::current();
    auto translated = [&](const char* key, const char* english) {
        return labels.language() == "en" ? std::string(english) : labels.translation(key).value_or(english);
    };
    const std::string headerText = translated("AgDevelop/Localized/MaskGroup/Panel/Title", "Masks");
    const std::string createText = translated("AgDevelop/Localized/MaskGroup/AddMaskGroup", "Create New Mask");
    auto number = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", value);
        return std::string(text);
    };
    std::vector<std::string> lines{"point: (" + number(point.x) + ", " + number(point.y) + ")"};

    // The window's outline.
    AXElementRef window = hit;
    if (attributeText(hit, AXAttribute::role) != AXRole::window) {
        AXRead read = copyAttribute(*hit, AXAttribute::window);
        window = read.ok() && read.value.isElement() ? read.value.element() : nullptr;
    }
    int outlined = 0;
    std::function<void(const AXElementRef&, int)> outline = [&](const AXElementRef& element, int depth) {
        if (outlined >= 48) return;
        ++outlined;
        const std::string value = attributeText(element, AXAttribute::value);
        std::string mark = "-";
        if (!value.empty() && LightroomLabels::normalize(value) == LightroomLabels::normalize(headerText)) mark = "header";
        if (!value.empty() && LightroomLabels::normalize(value) == LightroomLabels::normalize(createText)) mark = "create";
        lines.push_back("structure " + std::to_string(depth) + " " + attributeText(element, AXAttribute::role) + " " +
                        attributeText(element, AXAttribute::identifier) + " " + mark + " " + rectText(Monitor::frame(element)));
        if (depth >= 2) return;
        auto children = elementList(element, AXAttribute::children).value_or(AXValue::Elements{});
        for (std::size_t i = 0; i < children.size() && i < 40; ++i) outline(children[i], depth + 1);
    };
    if (window) outline(window, 0);

    auto statusLine = [&](const AXElementRef& element, const char* attribute, const std::string& prefix, bool withType) {
        AXRead read = copyAttribute(*element, attribute);
        const auto* list = read.value.elements();
        std::string line = prefix + attribute + (withType ? " status=" : ": status=") + std::to_string(read.error) +
                           " count=" + std::to_string(list ? static_cast<long long>(list->size()) : -1LL);
        if (withType) line += " type=" + std::to_string(read.value.isNone() ? 0 : read.value.storage().index());
        lines.push_back(line);
    };
    if (attributeText(hit, AXAttribute::identifier) == "MaskingScrollView") {
        auto joined = [](const std::vector<std::string>& names) {
            std::string text;
            for (const auto& name : names) text += (text.empty() ? "" : ",") + name;
            return text;
        };
        std::vector<std::string> names;
        hit->copyAttributeNames(names);
        lines.push_back("mask-list-attributes=" + joined(names));
        names.clear();
        hit->copyParameterizedAttributeNames(names);
        lines.push_back("mask-list-parameters=" + joined(names));
        names.clear();
        hit->copyActionNames(names);
        lines.push_back("mask-list-actions=" + joined(names));
        for (const char* extra : {"AXRows", "AXVisibleChildren", "AXSelectedChildren", "AXSelectedRows",
                                  "AXFocusedUIElement", "AXContents"}) {
            statusLine(hit, extra, "mask-list-extra ", true);
        }
    }

    // The hit element and its ancestors under the point.
    std::function<void(const AXElementRef&, int, bool)> describe = [&](const AXElementRef& element, int depth, bool top) {
        auto frame = Monitor::frame(element);
        if (frame && !Rect(frame->minX() + 10, frame->minY() + 10, frame->width() - 20, frame->height() - 20).contains(point)) {
            return;
        }
        std::string line = std::to_string(depth) + " " + rectText(frame);
        for (const char* attribute : {"AXRole", "AXIdentifier", "AXTitle", "AXValue", "AXDescription", "AXHelp"}) {
            auto value = Monitor::stringValue(element, attribute);
            line += std::string(" | ") + attribute + "=" + (value ? *value : "-");
        }
        lines.push_back(line);
        for (const char* attribute : {"AXChildren", "AXChildrenInNavigationOrder", "AXContents"}) {
            statusLine(element, attribute, "", false);
        }
        if (top && attributeText(element, AXAttribute::role) == AXRole::scrollArea) {
            auto ordered = elementList(element, AXAttribute::childrenInNavigationOrder).value_or(AXValue::Elements{});
            for (std::size_t i = 0; i < ordered.size() && i < 100; ++i) {
                lines.push_back(std::to_string(i) + " " + attributeText(ordered[i], AXAttribute::role) + " id=" +
                                attributeText(ordered[i], AXAttribute::identifier) + " value=" +
                                attributeText(ordered[i], AXAttribute::value) + " frame=" + rectText(Monitor::frame(ordered[i])));
            }
        }
        if (depth >= 2) return;
        for (const auto& child : elementList(element, AXAttribute::children).value_or(AXValue::Elements{})) {
            describe(child, depth + 1, false);
        }
    };
    AXElementRef element = hit;
    for (int level = 0; level < kStartingElements && element; ++level) {
        describe(element, 0, true);
        element = parentOf(element);
    }

    std::string entry;
    for (const auto& line : lines) entry += (entry.empty() ? "" : "\n") + line;
    if (hoverDiagnosticRows.size() >= kDiagnosticEntries) hoverDiagnosticRows.erase(hoverDiagnosticRows.begin());
    hoverDiagnosticRows.push_back(entry);
    std::string file;
    for (const auto& row : hoverDiagnosticRows) file += (file.empty() ? "" : "\n---\n") + row;
    // Lightroom's texts go to the shared temporary folder: only into a regular file of ours, 0600.
    Files::writeTrace(platform.home.temporary / kDiagnosticFileName, file);
}

}  // namespace kestrune
