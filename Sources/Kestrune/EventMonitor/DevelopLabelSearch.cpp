#include "Kestrune/EventMonitor/DevelopLabelSearch.hpp"

#include "CorrectionFeature/SafeAXHitTest.hpp"
#include "Kestrune/EventMonitor/MaskAdjustmentTargets.hpp"
#include "Kestrune/EventMonitor/ParameterHoverTrace.hpp"
#include "Kestrune/EventMonitor/SelectedMaskContext.hpp"
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Observation/LightroomLabels.hpp"
#include "Kestrune/Sync/DevelopSyncTargets.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/UserDefaults.hpp"

#include <cstdio>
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

std::optional<DevelopLabelTarget> DevelopLabelSearch::maskGroupHeader(const AXElementRef&, Point) { return std::nullopt; }
std::optional<DevelopLabelTarget> DevelopLabelSearch::maskGroupContainerHeader(const AXElementRef&, Point) {
    return std::nullopt;
}

void DevelopLabelSearch::writeDiagnostics(const AXElementRef& hit, Point point) {
    auto& platform = Platform::current();
    const double now = platform.clock.now();
    if (!(now - hoverDiagnosticTime > kDiagnosticInterval)) return;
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
