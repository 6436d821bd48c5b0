#pragma once

#include "Platform/Geometry.hpp"
#include "Platform/Panels.hpp"
#include "Platform/RunLoop.hpp"

#include <functional>
#include <memory>

namespace kestrune {

class FloatingPanel;
class LightroomMenuService;
class QuickPanelView;
class TrackedEditsService;

// The widget panel: its creation with its window settings and root view, where it goes on first
// launch and when it is centred, and saving its position 0.25 s after it last moved.
// Main thread only.
class WidgetPanelController : public std::enable_shared_from_this<WidgetPanelController> {
public:
    static constexpr double kWidth = 66;
    static constexpr double kHeight = 56;
    static constexpr int kLevel = 4;
    static constexpr unsigned kCollectionBehavior = 0x101;
    static constexpr double kSaveDelay = 0.25;

    WidgetPanelController();
    ~WidgetPanelController();

    // Builds the hidden panel with its settings and its root view over the two services.
    void createPanel(LightroomMenuService& service, TrackedEditsService& tracked);
    // Restores the panel's position for the widget's size and attaches it to the fade controller.
    void placePanel();
    // Places a panel at the saved position, or at the first-launch position for a panel of that size.
    static void restorePosition(Panel& panel, Size size);
    void centerWidget();
    // The panel delegate's move notice.
    void windowDidMove();
    // Cancels a pending position save.
    void stop();

    std::shared_ptr<Panel> panel() const;
    FloatingPanel* floatingPanel() const { return floating_.get(); }
    QuickPanelView* rootView() const { return root_; }
    const TimerHandle& positionSaveTimer() const { return positionSaveTimer_; }

private:
    std::unique_ptr<FloatingPanel> floating_;
    QuickPanelView* root_ = nullptr;
    TimerHandle positionSaveTimer_;
};

}  // namespace kestrune
