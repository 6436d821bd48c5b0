#pragma once

#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/Tour/FirstStartTourController.hpp"
#include "Kestrune/Tour/TourCardView.hpp"

#include <QPointer>
#include <QPropertyAnimation>

#include <memory>
#include <optional>

namespace kestrune {


class QuietHostingView;

// Shows the tour card in its own floating panel beside the widget (level 5, just above the
// widget's 4), keeps it there while the widget moves more than 16 points, and keeps it where the
// user dragged it for the rest of the process. Main thread only.
class PanelTourPresenter final : public TourPresenting {
public:
    static constexpr double kWidth = 320;
    static constexpr int kLevel = 5;
    static constexpr double kGap = 14;
    static constexpr double kHysteresis = 16;

    PanelTourPresenter();
    ~PanelTourPresenter() override;

    void show(const FirstStartTour::Step& step, int index, int count, std::optional<Rect> widget,
              std::function<void()> onNext, std::function<void()> onBack, std::function<void()> onSkip,
              std::function<void(int)> onSelect) override;
    void hide() override;

    // The card's height for the whole process: the tallest card of every variant (+ 12), measured
    // once; 400 when that is not over 200 points.
    static double cardHeight();
    // How often the card height was measured (once per process).
    static int measurements();

    FloatingPanel* panel() const { return panel_; }
    TourCardModel* model() const { return model_.get(); }
    TourCardView* cardView() const { return card_; }
    std::optional<Point> userOrigin() const { return userOrigin_; }
    // How often a panel was created and faded in.
    int fadeIns() const { return fadeIns_; }
    // The fade-in of the current panel: its alpha from 0 to 1 over `kFadeIn`; none before one.
    QPropertyAnimation* fadeIn() const { return fade_; }
    static constexpr double kFadeIn = 0.2;

private:
    void place();
    std::function<void()> forwarding(std::function<void()> action) const;

    QPointer<FloatingPanel> panel_;
    QPointer<QPropertyAnimation> fade_;
    TourCardView* card_ = nullptr;
    std::shared_ptr<TourCardModel> model_;
    std::optional<Rect> lastWidget_;
    std::optional<Rect> placedFor_;
    std::optional<Point> userOrigin_;
    std::optional<Rect> givenFrame_;
    int fadeIns_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
