// Spot Removal's Size and Feather sliders: found by hit tests and by a walk of the tree, the
// Feather slider below a known Size slider, and the re-validation of a Spot Removal control.
#include "Kestrune/Corrections/BrushSizeControl.hpp"

#include "Platform/Platform.hpp"
#include "Platform/Uptime.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kestrune {
namespace {

// Pairs a slider with its caption by position and text, then builds a BrushSizeControl from the
// pair. Each finder filters the slider through acceptedRange and returns a control only once
// readRetouch accepts it, so finding and later re-validation apply the same test. Controls found
// on screen are checked again by hit tests, while those from the tree walk carry `hidden` and are
// checked by the layout of their captions. Nothing is kept between calls: what a later check
// needs, such as captions, range and labels, travels inside the control.
struct RawRange {
    double minimum;
    double maximum;
};

// A Spot Removal slider's raw range: both numbers finite, 0 ≤ minimum < maximum ≤ 1000.
std::optional<RawRange> acceptedRange(const BrushSizeAX& io, const AXElementRef& slider) {
    auto low = io.number(slider, "AXMinValue");
    auto high = io.number(slider, "AXMaxValue");
    if (!low || !high || !std::isfinite(*low) || !std::isfinite(*high)) return std::nullopt;
    // Together the tests make the maximum strictly positive, so the finders can divide by it. A
    // range of 1 to 100 passes; 5 to 5 is refused.
    if (*low < 0 || !(*low < *high) || *high > 1000) return std::nullopt;
    return RawRange{*low, *high};
}

}  // namespace

// Checks the row first, then the range, the value and whether it can be set; a single failed read
// gives nothing. The budget starts here and is separate from the deadline of a finder that calls
// this.
std::optional<double> BrushSizeControl::readRetouch() const {
    if (!retouch) return std::nullopt;
    const BrushSizeAX io{uptime() + kRetouchReadBudget};
    const AXElementRef& caption = *retouch == RetouchBrushParameter::feather ? feather : size;
    if (!caption) return std::nullopt;
    if (hidden) {
        if (!hiddenRetouchRowHolds(io)) return std::nullopt;
    } else {
        if (!io.matchesRetouch(caption, *retouch, labels)) return std::nullopt;
        auto frame = io.frame(slider);
        // The hit test at the slider's centre must return this same element, so a slider that is
        // covered or has moved away no longer counts.
        if (!frame || !axEqual(io.sliderHit(app, centre(*frame)), slider)) return std::nullopt;
    }
    auto low = io.number(slider, "AXMinValue");
    auto high = io.number(slider, "AXMaxValue");
    // `minimum` is stored divided by `upper`, so it is scaled back before comparing: a 1 to 100
    // slider is held as 0.01 and 100, and 0.01 * 100 gives 1 again. A changed range drops the
    // control.
    if (!low || !high || !sameRange(*low, minimum * upper) || !sameRange(*high, upper)) return std::nullopt;
    auto value = io.number(slider, AXAttribute::value);
    // The finite test is needed because NaN would pass both comparisons. A value outside the range
    // is refused, not clamped; 25 on a 1 to 100 slider returns 0.25.
    if (!value || !std::isfinite(*value) || *value < *low || *value > *high) return std::nullopt;
    if (!io.settable(slider)) return std::nullopt;
    return *value / upper;
}

bool BrushSizeControl::retouchFeatherIsVisible() const {
    // A hidden control has no hit test to rely on, so it takes the full read; the visible path
    // below skips range and value.
    if (hidden) return readRetouch().has_value();
    const BrushSizeAX io{uptime() + kFeatherVisibleBudget};
    if (!feather || !io.matchesRetouch(feather, RetouchBrushParameter::feather, labels)) return false;
    auto frame = io.frame(slider);
    return frame && axEqual(io.sliderHit(app, centre(*frame)), slider);
}

// Needs both captions whichever slider is driven, because the row is recognised by Feather
// standing right below Size.
bool BrushSizeControl::hiddenRetouchRowHolds(const BrushSizeAX& io) const {
    if (!retouch || !feather) return false;
    if (!io.matchesRetouch(size, RetouchBrushParameter::size, labels) ||
        !io.matchesRetouch(feather, RetouchBrushParameter::feather, labels)) {
        return false;
    }
    auto sizeFrame = io.frame(size);
    auto featherFrame = io.frame(feather);
    auto sliderFrame = io.frame(slider);
    if (!sizeFrame || !featherFrame || !sliderFrame || !captionColumn({*sizeFrame, *featherFrame})) return false;
    const Rect& own = *retouch == RetouchBrushParameter::size ? *sizeFrame : *featherFrame;
    // The slider must share its caption's line and start to the right of it: centres at 200 and
    // 210 match, 200 and 214 do not.
    return std::fabs(sliderFrame->midY() - own.midY()) < 14 && own.minX() < sliderFrame->minX();
}

std::optional<std::pair<BrushSizeControl, double>> BrushSizeControl::findRetouchFeather(double deadline) const {
    // An empty `retouch` also differs from `size`, so a masking brush control gives nothing here.
    if (retouch != RetouchBrushParameter::size) return std::nullopt;
    const BrushSizeAX io{deadline};
    auto frame = io.frame(slider);
    // The probes below are measured from this frame, so the Size row must still hold before they
    // start.
    if (!frame || !axEqual(io.sliderHit(app, centre(*frame)), slider) ||
        !io.matchesRetouch(size, RetouchBrushParameter::size, labels)) {
        return std::nullopt;
    }
    std::vector<AXElementRef> examined;
    for (int step = 0; step < 14; ++step) {
        if (io.expired()) return std::nullopt;
        // The steps probe from 7 to 72 points below the Size slider's centre, 5 points apart.
        AXElementRef candidate = io.sliderHit(app, Point{frame->midX(), frame->midY() + 7 + 5.0 * step});
        if (!candidate || axEqual(candidate, slider) ||
            std::any_of(examined.begin(), examined.end(), [&](const AXElementRef& seen) { return axEqual(seen, candidate); })) {
            continue;
        }
        // Remembered before its checks, so a slider hit by several neighbouring probes is judged
        // once, even when refused.
        examined.push_back(candidate);
        auto candidateFrame = io.frame(candidate);
        if (!candidateFrame) continue;
        auto range = acceptedRange(io, candidate);
        if (!range) continue;
        for (double offset : kCaptionOffsets) {
            if (io.expired()) break;
            AXElementRef caption = io.hit(app, Point{candidateFrame->minX() - offset, candidateFrame->midY()});
            if (!caption) continue;
            // The row below Size is Opacity: Feather is not shown.
            if (io.matchesOpacity(caption, labels)) return std::nullopt;
            if (!io.matchesRetouch(caption, RetouchBrushParameter::feather, labels)) continue;
            BrushSizeControl control{app,     candidate, size, caption, nullptr, range->minimum / range->maximum, labels,
                                     RetouchBrushParameter::feather, range->maximum, false, nullptr};
            if (auto value = control.readRetouch()) return std::make_pair(control, *value);
        }
    }
    return std::nullopt;
}

std::optional<BrushSizeControl> BrushSizeControl::discoverRetouch(const AXElementRef& app, const std::vector<Rect>& areas,
                                                                  const LightroomLabels& labels,
                                                                  RetouchBrushParameter parameter, double deadline) {
    const BrushSizeAX io{deadline};
    std::vector<Rect> ordered = areas;
    // The rightmost area comes first, and areas with equal right edges keep the caller's order.
    // Width plays no part here, unlike in scanOrder.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Rect& a, const Rect& b) { return a.maxX() > b.maxX(); });
    for (const Rect& area : ordered) {
        const double x = area.midX();
        for (int step = 0;; ++step) {
            const double y = area.minY() + 4 + 8.0 * step;
            // An area from 0 to 30 is probed at 4, 12 and 20, since 28 lies past 27. One less than
            // 7 points high gets no probe.
            if (y > area.maxY() - 3) break;
            if (io.expired()) return std::nullopt;
            AXElementRef slider = io.sliderHit(app, Point{x, y});
            if (!slider) continue;
            auto frame = io.frame(slider);
            if (!frame || frame->intersection(area).isEmpty()) continue;
            auto range = acceptedRange(io, slider);
            if (!range) continue;
            for (double offset : kCaptionOffsets) {
                if (io.expired()) break;
                AXElementRef caption = io.hit(app, Point{frame->minX() - offset, frame->midY()});
                if (!caption || !io.matchesRetouch(caption, parameter, labels)) continue;
                // The matched caption goes into `size` for either parameter, and into `feather` as
                // well for Feather, which is where readRetouch looks for it.
                BrushSizeControl control{app,
                                         slider,
                                         caption,
                                         parameter == RetouchBrushParameter::feather ? caption : nullptr,
                                         nullptr,
                                         range->minimum / range->maximum,
                                         labels,
                                         parameter,
                                         range->maximum,
                                         false,
                                         nullptr};
                if (control.readRetouch()) return control;
            }
        }
    }
    return std::nullopt;
}

std::optional<BrushSizeControl> BrushSizeControl::discoverRetouchHidden(const AXElementRef& app,
                                                                        const std::vector<AXElementRef>& windows,
                                                                        const LightroomLabels& labels,
                                                                        RetouchBrushParameter parameter, double deadline) {
    const BrushSizeAX io{deadline};
    std::vector<std::pair<AXElementRef, Rect>> texts, sliders;
    // SIZE_MAX lifts the limit on children, leaving kWalkLimit and the deadline as bounds. The
    // result is ignored, so a walk cut short still offers what it collected.
    walk(io, windows, kWalkLimit, SIZE_MAX, [&](const AXElementRef& element, const std::string& role) {
        if (role != AXRole::staticText && role != AXRole::slider) return;
        auto frame = io.frame(element);
        if (!frame) return;
        (role == AXRole::slider ? sliders : texts).emplace_back(element, *frame);
    });
    std::vector<std::pair<AXElementRef, Rect>> sizes, feathers;
    std::vector<Rect> featherFrames, flowFrames;
    for (const auto& text : texts) {
        if (io.matchesRetouch(text.first, RetouchBrushParameter::size, labels)) sizes.push_back(text);
        if (io.matchesRetouch(text.first, RetouchBrushParameter::feather, labels)) {
            feathers.push_back(text);
            // Kept in step with `feathers`, because the index nextBelow returns for this list is
            // used to look up the caption there.
            featherFrames.push_back(text.second);
        }
    }
    // Without a text for Flow there is nothing to compare, so `flowFrames` stays empty and no row
    // is ruled out by it.
    if (BrushCaptionRow::flow.expected(labels)) {
        for (const auto& text : texts) {
            if (io.expired()) break;
            if (BrushCaptionRow::flow.matches(io.captionText(text.first), labels)) flowFrames.push_back(text.second);
        }
    }
    for (const auto& [sizeCaption, sizeFrame] : sizes) {
        auto feather = nextBelow(featherFrames, sizeFrame.minX(), sizeFrame);
        if (!feather) continue;
        const auto& [featherCaption, featherFrame] = feathers[*feather];
        // A Flow row right below: the masking brush panel, not Spot Removal.
        if (nextBelow(flowFrames, sizeFrame.minX(), featherFrame)) continue;
        const Rect& row = parameter == RetouchBrushParameter::size ? sizeFrame : featherFrame;
        for (const auto& [slider, frame] : sliders) {
            if (io.expired()) return std::nullopt;
            if (!(std::fabs(frame.midY() - row.midY()) < 14) || !(frame.minX() > row.minX())) continue;
            auto range = acceptedRange(io, slider);
            if (!range) continue;
            // Both captions are stored whichever parameter is sought, since hiddenRetouchRowHolds
            // checks the pair.
            BrushSizeControl control{app,     slider, sizeCaption, featherCaption, nullptr, range->minimum / range->maximum,
                                     labels,  parameter, range->maximum, true, nullptr};
            if (control.readRetouch()) return control;
        }
    }
    return std::nullopt;
}

}  // namespace kestrune
