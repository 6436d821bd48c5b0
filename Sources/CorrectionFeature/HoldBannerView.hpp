#pragma once

#include "CorrectionFeature/HoldBannerContent.hpp"
#include "Platform/Panels.hpp"

#include <QWidget>

#include <functional>
#include <memory>

namespace kestrune {

// The window that shows a hold banner: it follows the banner's panel (place, size, visibility)
// and draws its content on a dark HUD backdrop with rounded corners. Takes no focus and no
// mouse. Main thread.
class HoldBannerView : public QWidget {
public:
    // `content` is asked at each paint; `panel` may be null until the banner makes it.
    explicit HoldBannerView(std::function<const HoldBannerContent&()> content);

    // Follows `panel` from now on (null forgets it).
    void follow(std::shared_ptr<Panel> panel);
    // Brings the window up to date with the panel and repaints.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<const HoldBannerContent&()> content_;
    std::shared_ptr<Panel> panel_;
};

}  // namespace kestrune
