/*
 * Checks two widgets on their own, without a monitor or a simulator. The panel's view shows either
 * the counter or a wrapped label and sets its height for the width it is given; the highlight
 * plate takes its opacity from its model and from the time handed to it. The looks are also passed
 * to the shared fit check, each under its own name.
 */
#include "Kestrune/EventMonitor/RelativePanelView.hpp"
#include "Support/ViewFit.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

namespace kestrune {
namespace {

void renderRelativeView(QWidget& widget, const char* name) { testing::expectViewFits(widget, name); }

TEST(RelativePanelViewTest, AChangeTextShowsAsTheCounterOtherTextsAsTheWrappedLabel) {
    RelativePanelView view;
    view.show("Preparing\u2026", true, 240);
    EXPECT_TRUE(view.label()->isVisibleTo(&view));
    EXPECT_FALSE(view.counter()->isVisibleTo(&view));
    EXPECT_EQ(view.height(), 42);
    renderRelativeView(view, "relative-preparing");

    view.show("\u0394 +0.35", true, 240);
    EXPECT_FALSE(view.label()->isVisibleTo(&view));
    ASSERT_TRUE(view.counter()->isVisibleTo(&view));
    EXPECT_EQ(view.counter()->prefix()->text(), QString::fromUtf8("\u0394 +"));
    EXPECT_EQ(view.counter()->integer()->text(), "0");
    EXPECT_EQ(view.counter()->fraction()->text(), ".35");
    EXPECT_EQ(view.counter()->x(), (240 - view.counter()->fixedWidth()) / 2) << "centred";
    // The integer digits end where the fraction begins, whatever their number (they abut).
    EXPECT_EQ(view.counter()->integer()->geometry().right() + 1, view.counter()->fraction()->x());
    renderRelativeView(view, "relative-counter");

    // The width stays at 240, so it is the flag and not the number that rules the counter out.
    view.show("\u0394 +0.35", false, 240);
    EXPECT_TRUE(view.label()->isVisibleTo(&view)) << "only at the fixed relative width";

    const std::string refusal =
        "The plug-in could not apply the change to 12 of the selected photos because their develop settings are locked";
    // The flag alone does not bring up the counter either: this text cannot be split into a
    // change, so it is wrapped within 240 points.
    view.show(refusal, true, 240);
    EXPECT_TRUE(view.label()->isVisibleTo(&view));
    EXPECT_GT(view.height(), 42) << "a long refusal wraps onto more lines";
    renderRelativeView(view, "relative-long-refusal");
}

TEST(ParameterHighlightWidgetTest, ThePlateIsBrighterMidFlash) {
    ParameterHighlightView model;
    ParameterHighlightWidget widget(model);
    // At 80 by 20 the pixel (40, 10) is the middle of the plate, and (0, 0) lies in a corner that
    // the rounding leaves clear.
    widget.resize(80, 20);
    widget.setTime(1.0);
    // Grabbed before the click is acknowledged, since from then on the model flashes.
    const QImage rest = widget.grab().toImage();
    renderRelativeView(widget, "highlight-at-rest");
    // The flash starts at 1.0 and peaks after 0.24 / 5 = 0.048 s, hence the time set next.
    model.acknowledgeClick(false, 1.0);
    widget.setTime(1.048);  // the peak, a fifth of 0.24 s in
    const QImage flash = widget.grab().toImage();
    renderRelativeView(widget, "highlight-mid-flash");
    // The tolerance of 0.01 is about two and a half of the 255 alpha steps, enough for rounding to
    // whole steps.
    EXPECT_NEAR(rest.pixelColor(40, 10).alphaF(), ParameterHighlightView::kRestingAlpha, 0.01);
    EXPECT_NEAR(flash.pixelColor(40, 10).alphaF(), ParameterHighlightView::kFlashAlpha, 0.01);
    EXPECT_LT(rest.pixelColor(0, 0).alphaF(), 0.05) << "rounded corners";
}

}  // namespace
}  // namespace kestrune
