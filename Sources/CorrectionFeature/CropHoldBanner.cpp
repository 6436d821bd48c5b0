/*
 * Turns the requests of the crop mode into a panel on screen. update asks visibility_ whether the
 * banner may stay: a visible request goes on to show, one that has just ended schedules a later
 * check, and otherwise hide takes the panel away. show fills content_, lays it out again only when
 * its shape changes, and places the panel around anchor_. The anchor lasts until hide, so the
 * banner stays put while its texts change.
 */
#include "CorrectionFeature/CropHoldBanner.hpp"

#include "CorrectionCore/ExchangeText.hpp"
#include "Platform/Platform.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

std::string angleText(std::optional<double> angle) {
    if (!angle || !std::isfinite(*angle)) return "\u2014\u00B0";
    std::string text = ExchangeText::fixed(*angle, 2);
    if (text.front() != '-') text.insert(text.begin(), '+');
    return text + "\u00B0";
}

}  // namespace

std::shared_ptr<CropHoldBanner> CropHoldBanner::make(BannerMetrics metrics) {
    return std::make_shared<CropHoldBanner>(std::move(metrics));
}

CropHoldBanner::CropHoldBanner(BannerMetrics metrics) : metrics_(std::move(metrics)) {
    content_.counter.rightAligned = false;
}

void CropHoldBanner::update(const Request& request) {
    const double now = Platform::current().clock.uptime();
    if (request.released) {
        visibility_.reset();
        hide();
        return;
    }
    if (visibility_.shouldShow(request.visible, false, now)) {
        pendingHide_.cancel();
        if (request.visible) {
            show(request);
            return;
        }
        // The re-check comes 5 ms after the hold-off ends, so that the empty request then falls
        // through to hide. The weak pointer lets the banner be destroyed before that; it needs an
        // owner as set up by make.
        std::weak_ptr<CropHoldBanner> weak = weak_from_this();
        pendingHide_.schedule(visibility_.remaining(now) + 0.005, weak, [weak] {
            if (auto self = weak.lock()) self->update(Request{});
        });
        return;
    }
    hide();
}

void CropHoldBanner::show(const Request& request) {
    if (!panel_) panel_ = BannerPanel::make(Size{150, 42}, "");
    auto& c = content_;
    const bool notice = request.notice.has_value();
    const std::string text = notice ? *request.notice : request.key + "  " + (request.free ? "Free crop" : "Straighten");
    const bool cap = request.locked && !notice;
    // The angle is left out of the key, so a moving angle only replaces the counter's text.
    const std::string key = text + "|" + std::to_string(cap) + "|" + std::to_string(notice);
    if (key != layoutKey_) {
        layoutKey_ = key;
        ++layouts_;
        auto measure = [this](const std::string& t) { return std::ceil(metrics_.width(t, BannerFont::medium)) + 2; };
        const double textW = measure(text);
        double valueW = 0;
        for (const char* sample : {"+45.00\u00B0", "-45.00\u00B0", "\u2014\u00B0"}) valueW = std::max(valueW, measure(sample));
        const double left = cap ? 42 : 10;
        // With 100 points of text, 50 of value and no key cap, the width is 10 + 100 + 10 + 50 + 8
        // = 178; the counter spans 118 to 168.
        double width = left + textW + 10;
        if (!notice) width += valueW + 8;
        c.size = Size{width, 42};
        c.escapeKey.frame = Rect(10, 11, 24, 20);
        c.escapeKey.hidden = !cap;
        c.title.frame = Rect(left, 11, textW, 20);
        c.counter.frame = Rect(c.title.frame.maxX() + 8, 11, valueW, 20);
        c.counter.hidden = notice;
        panel_->setContentSize(c.size);
    }
    c.title.text = text;
    c.counter.text = angleText(request.angle);
    c.panelTitle = text;
    // Without a screen the panel is not brought up, but content_ has already changed, so onChange
    // still runs; the next visible request looks for a screen again.
    if (!anchor_) {
        auto screen = BannerPanel::screenUnderMouse();
        if (!screen) {
            if (onChange) onChange();
            return;
        }
        anchor_ = Point{screen->visibleFrame.midX(), screen->visibleFrame.maxY() - 76};
        log_.info("crop banner shown at y=%{public}f", {anchor_->y});
    }
    const Point origin{anchor_->x - c.size.width / 2, anchor_->y};
    if (panel_->frame().origin != origin) panel_->setFrameOrigin(origin);
    if (!panel_->isVisible()) panel_->orderFrontRegardless();
    if (onChange) onChange();
}

void CropHoldBanner::hide() {
    pendingHide_.cancel();
    if (isVisible()) {
        log_.info("crop banner hidden");
        panel_->orderOut();
        if (onChange) onChange();
    }
    anchor_.reset();
}

}  // namespace kestrune
