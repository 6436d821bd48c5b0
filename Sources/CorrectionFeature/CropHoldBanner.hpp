#pragma once

#include "CorrectionCore/HoldBannerVisibility.hpp"
#include "CorrectionFeature/BannerPanel.hpp"
#include "CorrectionFeature/HoldBannerContent.hpp"
#include "Platform/Logger.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// The banner of the crop and straighten correction: the key's label, two spaces and "Straighten"
// or "Free crop" with the angle ("+1.50°"), or a short notice instead of both; the "esc" key cap
// while locked without a notice. Its panel is made at the first show; it stays where it first
// showed (76 points below the top of the visible area) and lingers 0.25 s after its mode stops
// asking for it, unless released. Main thread.
class CropHoldBanner : public std::enable_shared_from_this<CropHoldBanner> {
public:
    struct Request {
        bool visible = false;
        bool locked = false;
        bool free = false;
        std::optional<double> angle;
        std::string key;
        std::string language;
        std::optional<std::string> notice;
        bool released = false;
    };
    static constexpr double kHoldOff = 0.25;

    static std::shared_ptr<CropHoldBanner> make(BannerMetrics metrics = BannerMetrics::system());
    explicit CropHoldBanner(BannerMetrics metrics);

    void update(const Request& request);

    // `title` is the mode text or notice, `counter` the angle.
    const HoldBannerContent& content() const { return content_; }
    const std::shared_ptr<Panel>& panel() const { return panel_; }
    bool isVisible() const { return panel_ && panel_->isVisible(); }
    int layoutCount() const { return layouts_; }
    std::function<void()> onChange;

private:
    void show(const Request& request);
    void hide();

    BannerMetrics metrics_;
    std::shared_ptr<Panel> panel_;
    HoldBannerContent content_;
    std::string layoutKey_;
    HoldBannerVisibility visibility_{kHoldOff};
    std::optional<Point> anchor_;  // the banner's horizontal centre and bottom edge
    Logger log_{"com.kestrune.quorvale", "Banner"};
    BannerPanel pendingHide_;
    int layouts_ = 0;
};

}  // namespace kestrune
