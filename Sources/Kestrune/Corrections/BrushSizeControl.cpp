/*
 * Finds the brush's Size or Feather slider in Lightroom's Accessibility tree and reads its value.
 * One search probes screen points down the scroll areas and looks for the captions around each
 * slider it hits; the other walks the windows' elements and matches captions and sliders by their
 * frames alone. Both build a control from the slider and its captions and return it only if read()
 * accepts it. Since read() repeats the checks under its own budget, callers can keep a control and
 * call read() again later to learn whether it still holds.
 */
#include "Kestrune/Corrections/BrushSizeControl.hpp"

#include "Platform/AXVisits.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Uptime.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kestrune {
namespace {

// The low end that marks a Size slider, whose range runs from 0.001 to 1. It is also the highest
// low end accepted for a Feather slider.
constexpr double kSizeMinimum = 0.001;
constexpr std::size_t kMaximumCaptionLength = 23;

bool intersects(const Rect& a, const Rect& b) { return !a.intersection(b).isEmpty(); }

// User-perceived length is not needed here: captions are short words, counted by code point.
std::size_t codePoints(const std::string& text) {
    // Counts the bytes that do not continue a UTF-8 sequence: "Größe" has 7 bytes but counts as 5.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Such an element is still visited, but its children are not, so long lists cannot use up the
// walk's limit.
bool isUnwalked(const std::string& role) { return role == "AXTable" || role == "AXOutline" || role == "AXList"; }

}  // namespace

// Each row pairs the English caption with the key of its translation. Size and Feather appear
// twice because Spot Removal's captions have keys of their own, which may be translated
// differently.
const BrushCaptionRow BrushCaptionRow::size{"Size", "AgDevelop/Toolbar/Localized/BrushSize"};
const BrushCaptionRow BrushCaptionRow::feather{"Feather", "AgDevelop/Toolbar/Localized/BrushFeather"};
const BrushCaptionRow BrushCaptionRow::flow{"Flow", "AgDevelop/Toolbar/Localized/BrushFlow"};
const BrushCaptionRow BrushCaptionRow::density{"Density", "AgDevelop/Toolbar/Localized/BrushDensity"};
const BrushCaptionRow BrushCaptionRow::retouchSize{"Size", "AgDevelop/Toolbar/Retouch/Size"};
const BrushCaptionRow BrushCaptionRow::retouchFeather{"Feather", "AgDevelop/Spot/Feather"};
const BrushCaptionRow BrushCaptionRow::retouchOpacity{"Opacity", "AgDevelop/Spot/Opacity"};

// English needs no lookup. In another language a missing translation gives nothing, and the row
// then matches no caption at all.
std::optional<std::string> BrushCaptionRow::expected(const LightroomLabels& labels) const {
    if (labels.language() == "en") return std::string(english);
    return labels.translation(key);
}

bool BrushCaptionRow::matches(const std::string& text, const LightroomLabels& labels) const {
    auto wanted = expected(labels);
    return wanted && LightroomLabels::normalize(text) == LightroomLabels::normalize(*wanted);
}

bool BrushSizeControl::sameRange(double a, double b) { return std::fabs(a - b) < kRangeTolerance; }

// Panels are narrow and tend to be found sooner this way: areas up to 600 wide come first, and
// within each group the one reaching furthest right. Right edges and widths of 1700/1400, 300/300
// and 1920/320 give the order 1920, 300, 1700.
std::vector<Rect> BrushSizeControl::scanOrder(std::vector<Rect> areas) {
    std::stable_sort(areas.begin(), areas.end(), [](const Rect& a, const Rect& b) {
        const bool narrowA = a.width() <= 600, narrowB = b.width() <= 600;
        if (narrowA != narrowB) return narrowA;
        return a.maxX() > b.maxX();
    });
    return areas;
}

// Tests captions given from top to bottom: each must start less than 40 below the one before and
// within 3 of the first one's left edge. Tops at 100, 122 and 144 pass; 100 and 145 fail.
bool BrushSizeControl::captionColumn(const std::vector<Rect>& frames) {
    if (frames.empty()) return false;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const double step = frames[i].minY() - frames[i - 1].minY();
        if (!(step > 0 && step < 40)) return false;
        if (!(std::fabs(frames[i].minX() - frames[0].minX()) < 3)) return false;
    }
    return true;
}

// Gives the index of the nearest candidate below, which callers also use in the list the frames
// were taken from. With the upper caption at 100, candidates at 138 and 122 give the one at 122,
// and one at 140 is already too far.
std::optional<std::size_t> BrushSizeControl::nextBelow(const std::vector<Rect>& candidates, double columnLeft,
                                                       const Rect& above) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Rect& candidate = candidates[i];
        const double drop = candidate.minY() - above.minY();
        if (!(std::fabs(candidate.minX() - columnLeft) < 3) || !(drop > 0 && drop < 40)) continue;
        if (!best || candidate.minY() < candidates[*best].minY()) best = i;
    }
    return best;
}

// Visits depth first, taking the last root and the last child first. The answer is true when
// nothing was left to visit, and false when the limit or the deadline stopped the walk.
bool BrushSizeControl::walk(const BrushSizeAX& io, const std::vector<AXElementRef>& roots, std::size_t limit,
                            std::size_t childLimit, const Visit& visit) {
    std::vector<AXElementRef> stack(roots.begin(), roots.end());
    AXVisits visits(limit);
    while (!stack.empty() && visits.entered() < limit && !io.expired()) {
        AXElementRef element = std::move(stack.back());
        stack.pop_back();
        // An element listed again (below itself or below a second parent) was met already.
        if (!visits.enter(element)) continue;
        auto roleValue = io.value(element, AXAttribute::role);
        // An unreadable role becomes an empty string; the element is still visited and its
        // children are still followed.
        const std::string role = roleValue && roleValue->string() ? *roleValue->string() : std::string();
        visit(element, role);
        if (isUnwalked(role)) continue;
        auto children = io.children(element);
        // Children cut off here do not make the walk incomplete: it can return true although some
        // were passed over.
        if (children.size() > childLimit) children.resize(childLimit);
        for (auto& child : children) stack.push_back(std::move(child));
    }
    return stack.empty();
}

bool BrushSizeControl::isMaskingBrushRow(const BrushSizeAX& io, const Rect& slider, const AXElementRef& size,
                                         const AXElementRef& feather, const AXElementRef& flow,
                                         const AXElementRef& density, const LightroomLabels& labels) {
    // All four captions are required, because without a hit test they are the only evidence that
    // the slider belongs to the masking brush.
    if (!feather || !flow || !density) return false;
    const std::pair<const AXElementRef*, const BrushCaptionRow*> rows[] = {{&size, &BrushCaptionRow::size},
                                                                           {&feather, &BrushCaptionRow::feather},
                                                                           {&flow, &BrushCaptionRow::flow},
                                                                           {&density, &BrushCaptionRow::density}};
    for (const auto& [caption, row] : rows) {
        if (!row->matches(io.captionText(*caption), labels)) return false;
    }
    std::vector<Rect> frames;
    for (const auto& [caption, row] : rows) {
        auto frame = io.frame(*caption);
        if (!frame) return false;
        frames.push_back(*frame);
    }
    if (!captionColumn(frames)) return false;
    // The slider may be level with Size or with Feather, since the same test serves both modes;
    // its midline must lie less than 14 from that caption's.
    const bool level = std::fabs(slider.midY() - frames[0].midY()) < 14 || std::fabs(slider.midY() - frames[1].midY()) < 14;
    return level && frames[0].minX() < slider.minX();
}

std::optional<double> BrushSizeControl::read() const {
    if (retouch) return readRetouch();
    // The budget starts now and does not depend on the search's deadline, so a control found near
    // the end of a search still gets its full time.
    const BrushSizeAX io{uptime() + kReadBudget};
    auto frame = io.frame(slider);
    if (!frame) return std::nullopt;
    // A hidden slider cannot be confirmed by a hit test, so the layout of its captions is checked
    // instead. For the others, the hit at the centre must lead back to this very slider, which
    // fails when it is covered or scrolled away.
    if (hidden) {
        if (!isMaskingBrushRow(io, *frame, size, feather, flow, density, labels)) return std::nullopt;
    } else if (!axEqual(io.sliderHit(app, centre(*frame)), slider)) {
        return std::nullopt;
    }
    if (!feather || !flow || !io.settable(slider)) return std::nullopt;
    if (!BrushCaptionRow::size.matches(io.captionText(size), labels) ||
        !BrushCaptionRow::feather.matches(io.captionText(feather), labels) ||
        !BrushCaptionRow::flow.matches(io.captionText(flow), labels)) {
        return std::nullopt;
    }
    auto low = io.number(slider, "AXMinValue");
    auto high = io.number(slider, "AXMaxValue");
    // The low end must still be the one recorded at discovery. An element that now has another
    // range is refused even if its captions fit.
    if (!low || !high || !sameRange(*low, minimum) || !sameRange(*high, 1)) return std::nullopt;
    auto value = io.number(slider, AXAttribute::value);
    // The finite test comes first because NaN would pass both range comparisons, each of them
    // being false for it.
    if (!value || !std::isfinite(*value) || *value < *low || *value > *high) return std::nullopt;
    return *value;
}

// Looks for the Size slider first in both modes, because its range and caption identify the row;
// Feather mode then moves down from there. The trace counts how far the candidates get: probes,
// sliders, size sliders, captions, pairs. A slider hit by two probes counts twice.
std::optional<BrushSizeControl> BrushSizeControl::discover(const AXElementRef& app, const std::vector<Rect>& areas,
                                                           const LightroomLabels& labels, bool featherMode,
                                                           double deadline, Trace& trace) {
    const BrushSizeAX io{deadline};
    for (const Rect& area : scanOrder(areas)) {
        const double x = area.midX();
        for (int step = 0;; ++step) {
            // Probes every 8 points down the middle of the area, keeping off its edges. An area
            // from 100 to 150 is probed at 104, 112, 120, 128, 136 and 144; the next point, 152,
            // lies beyond 147.
            const double y = area.minY() + 4 + 8.0 * step;
            if (y > area.maxY() - 3) break;
            if (io.expired()) {
                trace.timedOut = true;
                return std::nullopt;
            }
            ++trace.probes;
            AXElementRef slider = io.sliderHit(app, Point{x, y});
            if (!slider) continue;
            ++trace.sliders;
            auto low = io.number(slider, "AXMinValue");
            auto high = io.number(slider, "AXMaxValue");
            auto frame = io.frame(slider);
            if (!low || !high || !sameRange(*low, kSizeMinimum) || !sameRange(*high, 1) || !frame ||
                !intersects(*frame, area)) {
                continue;
            }
            ++trace.sizeSliders;

            AXElementRef sizeCaption;
            double column = 0;
            // Without a known caption text no probe could match, so none is sent.
            if (BrushCaptionRow::size.expected(labels)) {
                for (double offset : kCaptionOffsets) {
                    if (io.expired()) break;
                    const Point probe{frame->minX() - offset, frame->midY()};
                    AXElementRef element = io.hit(app, probe);
                    if (element && BrushCaptionRow::size.matches(io.captionText(element), labels)) {
                        sizeCaption = element;
                        // Remembers the x at which the Size caption was hit; the captions below
                        // are looked for on the same vertical line.
                        column = probe.x;
                        break;
                    }
                }
            }
            if (!sizeCaption) continue;
            ++trace.captions;

            AXElementRef featherCaption, flowCaption;
            // Looks down at most 110 points but stays inside the area. With the slider's midline
            // at 200, the probes run from 210 to 310 in steps of 5; if the area ends at 260, the
            // last one is at 255.
            const double limit = std::min(frame->midY() + 110, area.maxY() - 2);
            for (int row = 0; !(featherCaption && flowCaption); ++row) {
                const double captionY = frame->midY() + 10 + 5.0 * row;
                if (captionY > limit || io.expired()) break;
                AXElementRef element = io.hit(app, Point{column, captionY});
                if (!element) continue;
                const std::string text = io.captionText(element);
                // The two captions may turn up in either order, and the loop goes on until both
                // are found or the limit is reached.
                if (BrushCaptionRow::feather.matches(text, labels)) featherCaption = element;
                if (BrushCaptionRow::flow.matches(text, labels)) flowCaption = element;
            }
            if (!featherCaption || !flowCaption) continue;
            ++trace.pairs;

            AXElementRef target = slider;
            double minimum = kSizeMinimum;
            if (featherMode) {
                auto captionFrame = io.frame(featherCaption);
                if (!captionFrame) continue;
                // The Feather slider is expected level with its caption and under the middle of
                // the Size slider.
                target = io.sliderHit(app, Point{frame->midX(), captionFrame->midY()});
                if (!target) continue;
                auto featherLow = io.number(target, "AXMinValue");
                auto featherHigh = io.number(target, "AXMaxValue");
                if (!featherLow || !featherHigh || !(*featherLow >= 0 && *featherLow <= kSizeMinimum) ||
                    !sameRange(*featherHigh, 1)) {
                    continue;
                }
                // The low end actually found is recorded, because read() compares against it
                // later: a slider that starts at 0 must be checked against 0, not 0.001.
                minimum = *featherLow;
            }
            BrushSizeControl control{app, target, sizeCaption, featherCaption, flowCaption, minimum, labels,
                                     std::nullopt, 1, false, nullptr};
            // A candidate that fails the full check does not end the search; the next probe goes
            // on.
            if (control.read()) return control;
        }
    }
    return std::nullopt;
}

// Finds a masking brush slider that probing cannot reach, by collecting captions and sliders from
// the whole tree and fitting them together by position. A walk stopped by its element limit is
// still used, since read() checks whatever comes out of it.
std::optional<BrushSizeControl> BrushSizeControl::discoverHidden(const AXElementRef& app,
                                                                 const std::vector<AXElementRef>& windows,
                                                                 const LightroomLabels& labels, bool featherMode,
                                                                 double deadline) {
    const BrushSizeAX io{deadline};
    struct Caption {
        AXElementRef element;
        Rect frame;
        std::string text;
    };
    std::vector<Caption> captions;
    std::vector<std::pair<AXElementRef, Rect>> sliders;
    walk(io, windows, kWalkLimit, SIZE_MAX, [&](const AXElementRef& element, const std::string& role) {
        if (role == AXRole::staticText) {
            auto text = io.value(element, AXAttribute::value);
            // Long texts cannot be captions and are dropped before their frame is read, which
            // saves two messages each.
            if (!text || !text->string() || codePoints(*text->string()) > kMaximumCaptionLength) return;
            if (auto frame = io.frame(element)) captions.push_back(Caption{element, *frame, *text->string()});
        } else if (role == AXRole::slider) {
            if (auto frame = io.frame(element)) sliders.emplace_back(element, *frame);
        }
    });

    // Each row's captions, in walk order.
    auto listOf = [&](const BrushCaptionRow& row) {
        std::vector<const Caption*> list;
        if (!row.expected(labels)) return list;
        for (const auto& caption : captions) {
            // These pointers lead into captions, so that vector must not grow once the lists are
            // made.
            if (row.matches(caption.text, labels)) list.push_back(&caption);
        }
        return list;
    };
    const auto sizes = listOf(BrushCaptionRow::size);
    const auto feathers = listOf(BrushCaptionRow::feather);
    const auto flows = listOf(BrushCaptionRow::flow);
    const auto densities = listOf(BrushCaptionRow::density);
    auto framesOf = [](const std::vector<const Caption*>& list) {
        std::vector<Rect> frames;
        for (const Caption* caption : list) frames.push_back(caption->frame);
        return frames;
    };
    const auto featherFrames = framesOf(feathers), flowFrames = framesOf(flows), densityFrames = framesOf(densities);

    for (const Caption* size : sizes) {
        // The left edge of the Size caption holds for the whole chain, so small offsets cannot add
        // up from row to row. Tops at 100, 122, 144 and 166 for Size, Feather, Flow and Density
        // make a complete chain.
        const double column = size->frame.minX();
        auto feather = nextBelow(featherFrames, column, size->frame);
        if (!feather) continue;
        auto flow = nextBelow(flowFrames, column, feathers[*feather]->frame);
        if (!flow) continue;
        auto density = nextBelow(densityFrames, column, flows[*flow]->frame);
        if (!density) continue;
        // The slider is looked for beside the caption of the wanted parameter, while the other
        // captions only confirm the row.
        const Rect row = featherMode ? feathers[*feather]->frame : size->frame;
        for (const auto& [slider, frame] : sliders) {
            if (io.expired()) return std::nullopt;
            if (!(std::fabs(frame.midY() - row.midY()) < 14) || !(frame.minX() > row.minX())) continue;
            auto low = io.number(slider, "AXMinValue");
            auto high = io.number(slider, "AXMaxValue");
            if (!low || !high || !sameRange(*high, 1)) continue;
            // Feather may start anywhere from 0 to 0.001, while Size has to start at 0.001 within
            // the tolerance.
            const bool fits = featherMode ? (*low >= 0 && *low <= kSizeMinimum) : sameRange(*low, kSizeMinimum);
            if (!fits) continue;
            // Marked as hidden and given the Density caption, so that read() uses the caption
            // layout instead of a hit test.
            BrushSizeControl control{app,          slider,  size->element, feathers[*feather]->element,
                                     flows[*flow]->element, *low, labels, std::nullopt, 1, true,
                                     densities[*density]->element};
            if (control.read()) return control;
        }
    }
    return std::nullopt;
}

}  // namespace kestrune
