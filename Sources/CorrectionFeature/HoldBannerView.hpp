#pragma once

#include "CorrectionFeature/HoldBannerContent.hpp"
#include "Platform/Panels.hpp"

#include <QWidget>

#include <functional>
#include <memory>

namespace kestrune {

class CropHoldBanner;
class ExposureHoldBanner;

// The window that shows a hold banner: it follows the banner's panel (place, size, visibility)
// and draws its content on a dark HUD backdrop with rounded corners. Takes no focus and no
// mouse. Main thread.
class HoldBannerView : public QWidget {
public:
    // `content` is asked at each paint; `panel` may be null until the banner makes it.
    explicit HoldBannerView(std::function<const HoldBannerContent&()> content);

    ~HoldBannerView() override;

    // A window that shows the banner from now on, following it on the main loop's next turn after
    // changes; none when the process has no widget application (the banner then lives in the
    // session's panels alone).
    static std::unique_ptr<HoldBannerView> showing(const std::shared_ptr<ExposureHoldBanner>& banner);
    static std::unique_ptr<HoldBannerView> showing(const std::shared_ptr<CropHoldBanner>& banner);

    // Follows `panel` from now on (null forgets it).
    void follow(std::shared_ptr<Panel> panel);
    // Brings the window up to date with the panel and repaints.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    template <class Banner>
    static std::unique_ptr<HoldBannerView> make(const std::shared_ptr<Banner>& banner);

    std::function<const HoldBannerContent&()> content_;
    std::shared_ptr<Panel> panel_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
