#pragma once

#include "CorrectionCore/HoldBannerVisibility.hpp"
#include "CorrectionCore/QuorLanguage.hpp"
#include "CorrectionCore/WhiteBalanceMotion.hpp"
#include "CorrectionCore/WhiteBalanceReadout.hpp"
#include "CorrectionFeature/BannerPanel.hpp"
#include "CorrectionFeature/HoldBannerContent.hpp"
#include "CorrectionFeature/WhiteBalanceScale.hpp"
#include "Platform/Logger.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kestrune {

// The heads-up banner of a hold correction, centred near the top of the screen under the mouse:
// the exposure banner ("Exposure" or "Mask exposure" and the value), the white-balance banner
// ("Temp" and, in the cross mode, "Tint", each with its value and scale; the moved axis in bold)
// and the brush banner (a caption and the brush size or feather). A locked mode shows the "esc"
// key cap. The banner stays on the screen it first showed on; after its mode stops asking for it
// it lingers 0.25 s (not the brush banner), unless released.
//
// Layouts are made only when their inputs change, measured against the widest values in every
// font a field can take, so the banner keeps its size while values and emphasis change. Frames
// are in the panel's coordinates (origin bottom left). Main thread.
class ExposureHoldBanner : public std::enable_shared_from_this<ExposureHoldBanner> {
public:
    struct Request {
        bool held = false;        // the mode wants the banner now
        bool locked = false;      // show the key cap
        std::optional<double> exposure;
        bool local = false;       // the change acts on the selected mask
        QuorLanguage language = QuorLanguage::english();
        std::string activationKeyLabel;
        bool whiteBalance = false;
        std::optional<WhiteBalanceReadout> whiteBalanceValues;
        bool crossMode = false;
        WhiteBalanceMotion::Selection selectedAxis = WhiteBalanceMotion::Selection::undecided;
        bool released = false;    // hide at once
    };
    static constexpr double kHoldOff = 0.25;

    static std::shared_ptr<ExposureHoldBanner> make(BannerMetrics metrics = BannerMetrics::system());
    explicit ExposureHoldBanner(BannerMetrics metrics);

    // Creates the panel unless it exists.
    void prepare();
    // Creates the panel and measures the brush banner's caption ahead of time: the banner is
    // shown from an event tap's callback, where the first measurement (the fonts loaded) would
    // hold up the key.
    void prepareBrushSize(const std::string& caption);
    void update(const Request& request);
    void updateBrushSize(bool held, std::optional<double> value, const std::string& caption);

    const HoldBannerContent& content() const { return content_; }
    const std::shared_ptr<Panel>& panel() const { return panel_; }
    bool isVisible() const { return panel_ && panel_->isVisible(); }
    const std::optional<Rect>& areaAtShow() const { return areaAtShow_; }
    bool isHidePending() const { return pendingHide_.isPending(); }
    int layoutCount() const { return layouts_; }
    // The brush caption measured last, if any.
    std::optional<std::string> measuredBrushCaption() const {
        return brushCaption_ ? std::optional<std::string>(brushCaption_->first) : std::nullopt;
    }
    const WhiteBalanceScale& temperatureScale() const { return temperatureScale_; }
    const WhiteBalanceScale& tintScale() const { return tintScale_; }
    // Runs after every change of what the banner shows, for the view that draws it.
    std::function<void()> onChange;

private:
    bool shouldKeep(bool held, bool released);
    bool chooseArea();
    double measured(const std::string& text, std::initializer_list<BannerFont> fonts) const;
    // The brush caption's width in its font, measured once per caption.
    double brushCaptionWidth(const std::string& caption);
    void layOut(const Request& request);
    void applyFonts(const Request& request);
    // Moves the panel's bottom-left corner to the area's middle at `bottom`, when it is elsewhere.
    void place(double bottom);
    void show(bool logged);
    void changed();

    BannerMetrics metrics_;
    std::string brushLayoutKey_;
    std::optional<std::pair<std::string, double>> brushCaption_;
    HoldBannerVisibility visibility_{kHoldOff};
    std::optional<Rect> areaAtShow_;
    Logger log_{"com.kestrune.quorvale", "Banner"};
    BannerPanel pendingHide_;
    std::shared_ptr<Panel> panel_;
    HoldBannerContent content_;
    WhiteBalanceScale temperatureScale_{BannerScale::Kind::temperature};
    WhiteBalanceScale tintScale_{BannerScale::Kind::tint};
    std::string layoutKey_;
    std::string styleKey_;
    int layouts_ = 0;
};

}  // namespace kestrune
