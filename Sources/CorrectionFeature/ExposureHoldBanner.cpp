/*
 * Shows two kinds of readout in one panel: exposure or white balance through update, and the brush
 * size through updateBrushSize. Both first let shouldKeep decide whether the banner stays, then
 * make the panel, fix the screen area, lay out, fill in the values and show the panel. They share
 * content_, so each layout clears the key of the other and a switch between them is laid out
 * afresh. Frames are sized for the widest expected values and fonts, which lets values and
 * selection change without moving anything.
 */
#include "CorrectionFeature/ExposureHoldBanner.hpp"

#include "CorrectionCore/ExchangeText.hpp"
#include "Platform/Platform.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

constexpr double kBannerHeight = 42;
// The cap's 24 points and a gap of 8: the cap spans 10 to 34, and the text after it starts at 42
// instead of 10.
constexpr double kKeyCapRoom = 32;
constexpr const char* kDash = "\u2014";

// Half-away-from-zero rounding to whole points.
double wholePoint(double value) { return std::round(value); }

// Large values lose their decimal, small ones keep it: 5500 gives "5500" and -12.5 gives "-12.5".
// The absolute value is compared, so the sign does not matter.
std::string temperatureText(double temperature) {
    return ExchangeText::fixed(temperature, std::fabs(temperature) >= 1000 ? 0 : 1);
}

std::string tintText(double tint) {
    std::string text = ExchangeText::fixed(tint, 1);
    // Everything without a minus gets a plus, zero included: 12 becomes "+12.0".
    if (text.empty() || text.front() != '-') text.insert(text.begin(), '+');
    return text;
}

void setText(BannerLabel& label, const std::string& text) {
    if (label.text != text) label.text = text;
}

}  // namespace

std::shared_ptr<ExposureHoldBanner> ExposureHoldBanner::make(BannerMetrics metrics) {
    return std::make_shared<ExposureHoldBanner>(std::move(metrics));
}

ExposureHoldBanner::ExposureHoldBanner(BannerMetrics metrics) : metrics_(std::move(metrics)) {
    content_.temperatureCaption.text = "Temp";
    content_.tintCaption.text = "Tint";
    content_.counter.rightAligned = true;
    content_.tintCounter.rightAligned = true;
}

void ExposureHoldBanner::prepare() {
    if (!panel_) panel_ = BannerPanel::make(Size{180, kBannerHeight}, "");
}

// Makes the panel and measures the caption ahead of time, so that the first updateBrushSize with
// this caption finds both ready.
void ExposureHoldBanner::prepareBrushSize(const std::string& caption) {
    prepare();
    brushCaptionWidth(caption);
}

// Remembers the width of the last caption only; another caption is measured and takes its place. A
// measured 41.3 becomes 42 + 2 = 44.
double ExposureHoldBanner::brushCaptionWidth(const std::string& caption) {
    if (!brushCaption_ || brushCaption_->first != caption) {
        brushCaption_.emplace(caption, std::ceil(metrics_.width(caption, BannerFont::medium)) + 2);
    }
    return brushCaption_->second;
}

void ExposureHoldBanner::changed() {
    if (onChange) onChange();
}

// Answers whether the banner stays, and hides it when it does not. Any earlier scheduled check is
// cancelled first, so at most the newest one is pending. While the banner lingers without being
// held, the check runs again 5 ms after the remaining time and then takes the hiding path.
bool ExposureHoldBanner::shouldKeep(bool held, bool released) {
    const double now = Platform::current().clock.uptime();
    const bool keep = visibility_.shouldShow(held, released, now);
    pendingHide_.cancel();
    if (keep) {
        if (!held) {
            std::weak_ptr<ExposureHoldBanner> weak = weak_from_this();
            pendingHide_.schedule(visibility_.remaining(now) + 0.005, weak, [weak] {
                if (auto self = weak.lock()) self->shouldKeep(false, false);
            });
        }
        return true;
    }
    if (isVisible()) {
        log_.info("exposure banner hidden");
        panel_->orderOut();
        changed();
    }
    // The next show picks the screen under the mouse anew.
    areaAtShow_.reset();
    return false;
}

// Keeps the area found first until shouldKeep drops it, so the banner does not follow the mouse to
// another screen. False means that no screen was found; the callers then leave the banner as it
// is, and their next call tries again.
bool ExposureHoldBanner::chooseArea() {
    if (areaAtShow_) return true;
    auto screen = BannerPanel::screenUnderMouse();
    if (!screen) return false;
    areaAtShow_ = screen->visibleFrame;
    return true;
}

// Takes the widest of the given fonts, so that applyFonts can switch to bold without a new layout:
// 40.2 in medium and 43.5 in bold give 44 + 2 = 46.
double ExposureHoldBanner::measured(const std::string& text, std::initializer_list<BannerFont> fonts) const {
    double widest = 0;
    for (BannerFont font : fonts) widest = std::max(widest, metrics_.width(text, font));
    return std::ceil(widest) + 2;
}

void ExposureHoldBanner::update(const Request& request) {
    // shouldKeep must run even when nothing is held, since it starts the lingering or hides the
    // panel. A lingering banner keeps its last values.
    if (!shouldKeep(request.held, request.released) || !request.held) return;
    prepare();
    if (!chooseArea()) return;
    layOut(request);
    applyFonts(request);
    if (request.whiteBalance) {
        if (request.whiteBalanceValues) {
            setText(content_.counter, temperatureText(request.whiteBalanceValues->temperature));
            setText(content_.tintCounter, tintText(request.whiteBalanceValues->tint));
        } else {
            setText(content_.counter, kDash);
            setText(content_.tintCounter, kDash);
        }
    } else {
        setText(content_.counter, request.language.value(request.exposure));
    }
    const auto& readout = request.whiteBalanceValues;
    // Without values the scale gets no position. Only the selected axis of a white balance request
    // is active.
    temperatureScale_.update(readout ? readout->temperaturePosition() : std::nullopt,
                             request.whiteBalance && request.selectedAxis == WhiteBalanceMotion::Selection::temperature);
    tintScale_.update(readout ? readout->tintPosition() : std::nullopt,
                      request.whiteBalance && request.selectedAxis == WhiteBalanceMotion::Selection::tint);
    content_.temperatureScale.position = temperatureScale_.position();
    content_.temperatureScale.active = temperatureScale_.active();
    content_.tintScale.position = tintScale_.position();
    content_.tintScale.active = tintScale_.active();
    // The banner's top edge 26 points below the top of the visible area.
    place(areaAtShow_->maxY() - 26 - content_.size.height);
    show(true);
    changed();
}

// Computes frames and visibility for the mode. It needs the panel from prepare and the area from
// chooseArea. The area's width is part of the key because it limits the exposure banner's width;
// the shown values are not, so a new value alone causes no layout.
void ExposureHoldBanner::layOut(const Request& request) {
    const std::string key = std::to_string(request.crossMode) + "|" + std::to_string(request.whiteBalance) + "|" +
                            request.language.rawValue() + "|" + std::to_string(request.local) + "|" +
                            std::to_string(request.locked) + "|" + ExchangeText::shortest(areaAtShow_->width());
    if (key == layoutKey_) return;
    layoutKey_ = key;
    brushLayoutKey_.clear();
    ++layouts_;
    const std::initializer_list<BannerFont> all = {BannerFont::medium, BannerFont::bold, BannerFont::regular};
    const double e = request.locked ? kKeyCapRoom : 0;
    auto& c = content_;
    c.escapeKey.hidden = !request.locked;
    c.temperatureScale.hidden = c.temperatureCaption.hidden = !request.whiteBalance;
    c.tintScale.hidden = c.tintCaption.hidden = c.tintCounter.hidden = !(request.whiteBalance && request.crossMode);
    c.title.hidden = request.whiteBalance;
    c.counter.hidden = false;
    const BannerLabel* reference = &c.title;
    if (!request.whiteBalance) {
        const std::string title = request.language.text(request.local ? "maskExposure" : "exposure", request.activationKeyLabel);
        const double titleW = measured(title, all);
        double counterW = 0;
        // The two ends and the missing value stand for the widest texts, so the counter's frame
        // stays the same while the exposure moves.
        for (std::optional<double> value : {std::optional<double>(-10), std::optional<double>(10), std::optional<double>()}) {
            counterW = std::max(counterW, measured(request.language.value(value), all));
        }
        // A title of 90 and a counter of 70 give 90 + 10 + 70 + 20 = 190 points, or 222 when
        // locked; unlocked, the counter starts at 110, 10 behind the title. The limit leaves at
        // least 24 points free on each side of the centred banner.
        const double width = std::min(titleW + 10 + counterW + 20 + e, areaAtShow_->width() - 48);
        c.size = Size{width, kBannerHeight};
        c.title.text = title;
        c.panelTitle = title;
        c.title.frame = Rect(e + 10, 11, titleW, 21);
        c.counter.frame = Rect(width - 10 - counterW, 11, counterW, 21);
        c.counter.rightAligned = true;
    } else {
        const double tempCaptionW = measured("Temp", all);
        const double tintCaptionW = measured("Tint", all);
        double tempCounterW = 0;
        for (const char* text : {"50000", "-100.0", "+100.0"}) tempCounterW = std::max(tempCounterW, measured(text, all));
        double tintCounterW = 0;
        for (double tint : {-150.0, 150.0}) tintCounterW = std::max(tintCounterW, measured(tintText(tint), all));
        const double tempGroupW = tempCaptionW + 2 + tempCounterW;
        const double tintGroupW = tintCaptionW + 2 + tintCounterW;
        // With groups of 82 and 70 points and no lock, the width is 102, or 188 in cross mode. The
        // tint group then starts at 10 + 82 + 16 = 108 and ends at 178, 10 before the edge.
        double width = 20 + e + tempGroupW;
        if (request.crossMode) width += tintGroupW + 16;
        c.size = Size{width, kBannerHeight};
        c.panelTitle = "Temperature / Tint";
        const double x0 = e + 10;
        c.temperatureCaption.frame = Rect(x0, 18, tempCaptionW, 18);
        c.counter.frame = Rect(x0 + tempCaptionW + 2, 18, tempCounterW, 18);
        c.counter.rightAligned = false;
        c.temperatureScale.frame = Rect(x0, 6, tempGroupW, 10);
        const double x1 = x0 + tempGroupW + 16;
        c.tintCaption.frame = Rect(x1, 18, tintCaptionW, 18);
        c.tintCounter.frame = Rect(x1 + tintCaptionW + 2, 18, tintCounterW, 18);
        c.tintCounter.rightAligned = false;
        c.tintScale.frame = Rect(x1, 6, tintGroupW, 10);
        reference = &c.temperatureCaption;
    }
    // The cap's centre at the middle of the capital letters of the first text.
    const double baseline = reference->frame.maxY() - metrics_.ascent(BannerFont::medium);
    // Half the cap height above the baseline is the middle of the capitals, and 10 is half the
    // cap's own height. For a title frame topping out at 32, an ascent of 15 and a cap height of
    // 11 give 17 + 5.5 - 10 = 12.5, rounded to 13.
    c.escapeKey.frame = Rect(10, wholePoint(baseline + metrics_.capHeight(BannerFont::medium) / 2 - 10), 24, 20);
    panel_->setContentSize(c.size);
    // Starts from the current settings, so that only the title changes.
    panel_->apply([&] {
        auto settings = panel_->settings();
        settings.title = c.panelTitle;
        return settings;
    }());
}

// Sets the fonts apart from layOut, since a newly selected axis changes only them. The brush key
// is cleared because the title and counter fonts are shared with the brush readout.
void ExposureHoldBanner::applyFonts(const Request& request) {
    const std::string key = std::to_string(request.whiteBalance) + "|" + std::to_string(request.crossMode) + "|" +
                            WhiteBalanceMotion::toString(request.selectedAxis);
    if (key == styleKey_) return;
    styleKey_ = key;
    brushLayoutKey_.clear();
    auto& c = content_;
    c.temperatureCaption.font =
        request.selectedAxis == WhiteBalanceMotion::Selection::temperature ? BannerFont::bold : BannerFont::regular;
    c.tintCaption.font = request.selectedAxis == WhiteBalanceMotion::Selection::tint ? BannerFont::bold : BannerFont::regular;
    c.counter.font = request.whiteBalance ? BannerFont::bold : BannerFont::medium;
    c.tintCounter.font = BannerFont::bold;
    c.title.font = BannerFont::medium;
}

void ExposureHoldBanner::place(double bottom) {
    const Point origin{areaAtShow_->midX() - content_.size.width / 2, bottom};
    if (panel_->frame().origin != origin) panel_->setFrameOrigin(origin);
}

void ExposureHoldBanner::show(bool logged) {
    if (panel_->isVisible()) return;
    if (logged) log_.info("exposure banner shown");
    panel_->orderFrontRegardless();
}

void ExposureHoldBanner::updateBrushSize(bool held, std::optional<double> value, const std::string& caption) {
    // Not being held counts as released here, so the brush size asks for no lingering.
    if (!shouldKeep(held, !held)) return;
    prepare();
    if (!chooseArea()) return;
    // The whole area is in the key, not just its width, because the panel is placed only inside
    // the block below; an equally large area elsewhere must still move it.
    const std::string key = caption + "|" + ExchangeText::shortest(areaAtShow_->minX()) + "," +
                            ExchangeText::shortest(areaAtShow_->minY()) + "," + ExchangeText::shortest(areaAtShow_->width()) +
                            "," + ExchangeText::shortest(areaAtShow_->height());
    auto& c = content_;
    if (key != brushLayoutKey_) {
        brushLayoutKey_ = key;
        layoutKey_.clear();
        styleKey_.clear();
        ++layouts_;
        const double w = brushCaptionWidth(caption);
        // The 78 points are 10 + 6 + 52 + 10 around the caption: a caption of 60 gives a width of
        // 138 and a counter from 76 to 128.
        c.size = Size{78 + w, kBannerHeight};
        // Replaces the whole label, which also undoes the hiding by a white balance layout.
        c.title = BannerLabel{caption, Rect(10, 11, w, 21), false, BannerFont::medium, false};
        c.panelTitle = caption;
        c.counter.frame = Rect(c.size.width - 62, 11, 52, 21);
        c.counter.rightAligned = true;
        c.counter.hidden = false;
        c.counter.font = BannerFont::medium;
        c.temperatureCaption.hidden = c.tintCaption.hidden = c.tintCounter.hidden = true;
        c.temperatureScale.hidden = c.tintScale.hidden = c.escapeKey.hidden = true;
        panel_->setContentSize(c.size);
        auto settings = panel_->settings();
        settings.title = caption;
        panel_->apply(settings);
        // The same height as in update: 26 points below the top plus the banner's 42.
        place(areaAtShow_->maxY() - 68);
    }
    setText(c.counter, value ? ExchangeText::fixed(*value, 1) : std::string(kDash));
    show(false);
    changed();
}

}  // namespace kestrune
