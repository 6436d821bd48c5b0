/*
 * Shows each kind of floating window through one table and puts the same questions to all of them.
 * The fixture's builders hand back a plain pointer while its members keep the owner alive, so the
 * windows of earlier rows still exist when later ones are shown. Lightroom is started in the
 * constructor because every row ends by asserting that it is still the frontmost application.
 */
#include "Kestrune/Interface/PanelWindow.hpp"

#include "CorrectionFeature/CropHoldBanner.hpp"
#include "CorrectionFeature/ExposureHoldBanner.hpp"
#include "CorrectionFeature/HoldBannerView.hpp"
#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/Interface/TopHintPanel.hpp"
#include "Support/PlatformTest.hpp"

#include <QApplication>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {
namespace {

// Every panel window of the application, shown over a running Lightroom in front: none of them
// activates the application, accepts the focus, or stands for the application in a task bar (a
// window the window manager takes in asks to be left out of it; one that lets clicks through
// bypasses the window manager altogether). Whether the window system gives them the focus is seen
// on a real display (LivePanelsUnderXvfbTests).
class PanelWindowTest : public testing::PlatformTest {
public:
    PanelWindowTest() {
        sim().lightroom().install();
        sim().lightroom().start();
    }

    // The fixture comes in as an argument, so the table's lambdas capture nothing and a window is
    // built only when its row is reached.
    struct Shown {
        std::string name;
        std::function<QWidget*(PanelWindowTest&)> show;
    };

    // A vector, since floatingPanel runs twice in one test, once for each click mode, and the
    // second panel must not replace and destroy the first.
    std::vector<std::unique_ptr<FloatingPanel>> floating;
    std::vector<std::unique_ptr<HoldBannerView>> banners;
    std::shared_ptr<ExposureHoldBanner> exposure = ExposureHoldBanner::make();
    std::shared_ptr<CropHoldBanner> crop = CropHoldBanner::make();
    std::unique_ptr<TopHintPanel> hints;

    QWidget* floatingPanel(bool passesClicks) {
        PanelSettings settings;
        settings.title = passesClicks ? "highlight" : "widget";
        settings.ignoresMouseEvents = passesClicks;
        floating.push_back(std::make_unique<FloatingPanel>(Rect(100, 100, 66, 56), settings));
        floating.back()->panel()->orderFrontRegardless();
        return floating.back().get();
    }
    QWidget* exposureBanner() {
        banners.push_back(HoldBannerView::showing(exposure));
        ExposureHoldBanner::Request request;
        request.held = true;
        request.exposure = 0.5;
        request.activationKeyLabel = "W";
        // The view exists before the request arrives, so the window is brought up by an update to
        // a banner it already shows. settle() runs before the caller looks at it.
        exposure->update(request);
        sim().settle();
        return banners.back().get();
    }
    QWidget* cropBanner() {
        banners.push_back(HoldBannerView::showing(crop));
        CropHoldBanner::Request request;
        request.visible = true;
        request.key = "X";
        crop->update(request);
        sim().settle();
        return banners.back().get();
    }
    QWidget* topHint() {
        TopHintPanel::Environment environment;
        // Full frame first, then the visible frame. Heights count upwards, so 875 of 900 leaves
        // out a strip of 25 points at the top.
        const HintScreen screen{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
        // The screen is captured by value, because the panel made here outlives this function and
        // its locals.
        environment.screens = [screen] { return std::vector<HintScreen>{screen}; };
        environment.mainScreen = [screen]() -> std::optional<HintScreen> { return screen; };
        environment.mouseLocation = [] { return std::pair<double, double>{100, 100}; };
        hints = std::make_unique<TopHintPanel>(environment);
        hints->show("Restart Lightroom to use the new sync exclusions.", 3);
        return hints->panel();
    }
};

TEST_F(PanelWindowTest, PanelsShowWithoutActivatingTakingFocusOrATaskBarEntry) {
    const std::vector<Shown> table = {
        {"widget panel", [](PanelWindowTest& t) { return t.floatingPanel(false); }},
        {"click-through panel", [](PanelWindowTest& t) { return t.floatingPanel(true); }},
        {"exposure banner", [](PanelWindowTest& t) { return t.exposureBanner(); }},
        {"crop banner", [](PanelWindowTest& t) { return t.cropBanner(); }},
        {"top hint", [](PanelWindowTest& t) { return t.topHint(); }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        QWidget* window = row.show(*this);
        // Ends the whole test on a null window, as the checks below dereference it.
        ASSERT_NE(window, nullptr);
        QApplication::processEvents();
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        const bool bypasses = window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
        EXPECT_TRUE(bypasses || PanelWindow::skipsTaskbar(*window)) << "a managed window without the skip-taskbar state";
        if (window->windowFlags().testFlag(Qt::WindowTransparentForInput)) {
            EXPECT_TRUE(bypasses) << "a click-through window in a frame of the window manager";
        }
        // Asked after the events are processed, so an activation caused by showing the window
        // would appear here as another process identifier.
        auto front = sim().session().frontmostApplication();
        ASSERT_TRUE(front);
        EXPECT_EQ(front->processIdentifier(), sim().lightroom().pid());
    }
}

}  // namespace
}  // namespace kestrune
