// The tour's small drawings: their values, and what they put on the canvas.
#include "Kestrune/Interface/ArrowCursor.hpp"
#include "Kestrune/Tour/ClickRipple.hpp"
#include "Kestrune/Tour/LRCell.hpp"
#include "Kestrune/Tour/LRColors.hpp"
#include "Kestrune/Tour/LRPanelMock.hpp"
#include "Kestrune/Tour/MacCursor.hpp"
#include "Kestrune/Tour/MouseGraphic.hpp"
#include "Kestrune/Tour/QuickInputBar.hpp"
#include "Kestrune/Tour/SamplePhoto.hpp"
#include "Kestrune/Tour/TintSlider.hpp"
#include "Kestrune/Tour/TourKeycap.hpp"
#include "Kestrune/Tour/TourWidget.hpp"
#include "Kestrune/Tour/TourFixtures.hpp"

#include <QPainterPath>

namespace kestrune {
namespace {

using testing::TourTest;
using namespace TourDrawing;

TEST(ClickRippleTest, RingsGrowAndFadeAndProgressIsClamped) {
    // What both rings should look like at one progress value; each ring is given as diameter, then
    // opacity.
    struct Case {
        double progress;
        ClickRipple::Ring first, second;
    };
    // The second ring starts at 0.22 and has the remaining 0.78 to run. At progress 0.5 it is (0.5
    // - 0.22) / 0.78, about 0.359, of the way.
    const double q = 0.28 / 0.78;
    const Case cases[] = {
        {0, {8, 0}, {8, 0}},
        {0.22, {8 + 36 * 0.22, 0.9 * 0.78}, {8, 0}},
        {0.5, {26, 0.45}, {8 + 36 * q, 0.9 * (1 - q)}},
        {1, {44, 0}, {44, 0}},
        {1.5, {44, 0}, {44, 0}},  // past the end: clamped, nothing visible
        {-0.3, {8, 0}, {8, 0}},   // before the start: clamped to the 8-point start
    };
    for (const Case& c : cases) {
        const auto rings = ClickRipple{c.progress}.rings();
        EXPECT_NEAR(rings[0].diameter, c.first.diameter, 1e-9) << c.progress;
        EXPECT_NEAR(rings[0].opacity, c.first.opacity, 1e-9) << c.progress;
        EXPECT_NEAR(rings[1].diameter, c.second.diameter, 1e-9) << c.progress;
        EXPECT_NEAR(rings[1].opacity, c.second.opacity, 1e-9) << c.progress;
    }
    // The same case in plain numbers: 8 + 36 × 0.359 is about 20.9, and 0.9 × (1 - 0.359) is about
    // 0.577.
    EXPECT_NEAR(ClickRipple{0.5}.rings()[1].diameter, 20.9, 0.05);
    EXPECT_NEAR(ClickRipple{0.5}.rings()[1].opacity, 0.577, 0.001);
    EXPECT_DOUBLE_EQ(ClickRipple{0}.side(), 8);
}

TEST(TourKeycapTest, TheLabelDarkensPastHalfAndAPressedFaceDropsTwoPoints) {
    // Exactly 0.5 still has the light label; the change comes strictly above it.
    EXPECT_FALSE((TourKeycap{0.5, 0, "Key", 34}.darkLabel()));
    EXPECT_TRUE((TourKeycap{0.51, 0, "Key", 34}.darkLabel()));
    EXPECT_DOUBLE_EQ((TourKeycap{0.51, 0, "Key", 34}.labelGrey()), 0.15);
    const TourKeycap pressed{1, 1, "Key", 34};
    EXPECT_DOUBLE_EQ(pressed.faceDrop(), 2);
    EXPECT_NEAR(pressed.faceTopGrey(), 0.89, 1e-12);
    EXPECT_NEAR(pressed.faceBottomGrey(), 0.8, 1e-12);
    EXPECT_DOUBLE_EQ((TourKeycap{0, 0, "Key", 34}.faceScale()), 0.6);
    // The frame is 2 points wider than the key's 34. The row arithmetic in the next test counts on
    // this.
    EXPECT_DOUBLE_EQ(pressed.frameWidth(), 36);
}

TEST(QuickInputBarTest, TracksFollowTheAxisAndTheMouseStaysInsideTheTrack) {
    using Axis = QuickInputBar::Axis;
    // A fixed axis ignores `blend`, which is why the first two cases give it odd values. For a
    // sequence it moves the weight across: at 0.5 the horizontal opacity is 0.75 × 0.5 = 0.375,
    // the vertical weight 0.5, and the mouse scale 1 - 0.2 × 0.5 = 0.9.
    struct Case {
        Axis axis;
        double blend, h, v, mouseScale;
    };
    const Case cases[] = {
        {Axis::horizontal, 0.7, 0.75, 0, 1},
        {Axis::vertical, 0.2, 0, 1, 0.8},
        {Axis::sequence, 0, 0.75, 0, 1},
        {Axis::sequence, 0.5, 0.375, 0.5, 0.9},
        {Axis::sequence, 1, 0, 1, 0.8},
    };
    for (const Case& c : cases) {
        QuickInputBar bar;
        bar.axis = c.axis;
        bar.blend = c.blend;
        EXPECT_NEAR(bar.horizontalOpacity(), c.h, 1e-12);
        EXPECT_NEAR(bar.verticalWeight(), c.v, 1e-12);
        EXPECT_NEAR(bar.mouseScale(), c.mouseScale, 1e-12);
        EXPECT_NEAR(0.75 * bar.verticalWeight(), 0.75 * c.v, 1e-12);
    }
    QuickInputBar bar;
    bar.keyWidth = 34;
    bar.x = 1;
    // The key cap, the gap and the track area fill the 160-point row exactly.
    EXPECT_DOUBLE_EQ(bar.keycapOffset().x - (bar.keyWidth + 2) / 2, -80);
    // Offsets are measured from the row's centre. The cap takes 34 + 2 = 36 points and the track
    // area 146 - 34 = 112, which leaves 12 for the gap in a row of 160.
    EXPECT_DOUBLE_EQ(bar.trackAreaOffset().x + (146 - bar.keyWidth) / 2, 80);
    // At the far end the mouse stops 6 points short, so it does not run off the track.
    EXPECT_DOUBLE_EQ(bar.mouseOffset().x, bar.horizontalTrackLength() / 2 - 6);
    bar.y = 1;
    EXPECT_DOUBLE_EQ(bar.mouseOffset().y, -5);
    bar.stacked = true;
    // Stacking gives the mouse more vertical room: the same y = 1 now lifts it 14 points instead
    // of 5. Negative is up, as in QPainter's coordinates.
    EXPECT_DOUBLE_EQ(bar.mouseOffset().y, -14);
    EXPECT_DOUBLE_EQ(bar.size().height, 118);
    // Bare bars draw white lines whatever `light` says.
    bar.light = true;
    EXPECT_TRUE(bar.blackInk());
    bar.bare = true;
    EXPECT_FALSE(bar.blackInk());
}

TEST(LRPanelMockTest, OnlyTheMarkedRowLightsAndOnlyExactNamesGetColourTracks) {
    LRPanelMock panel;
    // The third row is there for two edge cases: a lower-case name and a knob value beyond the end
    // of the track.
    panel.rows = {{"Temp", 0, ""}, {"Tint", 1, ""}, {"temp", 1.5, ""}};
    panel.hover = 1;
    panel.flash = 1;
    panel.marked = 1;
    EXPECT_NEAR(panel.highlight(1), 0.34, 1e-12);
    EXPECT_EQ(panel.highlight(0), 0);
    // Past the three rows, so no row matches and full hover and flash light nothing. The value -1
    // below likewise marks no row.
    panel.marked = 7;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(panel.highlight(i), 0);
    panel.marked = -1;
    EXPECT_EQ(panel.highlight(0), 0);
    panel.marked = 1;
    // Being marked adds no light of its own; it comes from hover and flash, which together gave
    // 0.34 above.
    panel.hover = 0;
    panel.flash = 0;
    EXPECT_EQ(panel.highlight(1), 0);

    EXPECT_EQ(LRPanelMock::track("Temp"), LRPanelMock::Track::temperature);
    EXPECT_EQ(LRPanelMock::track("Tint"), LRPanelMock::Track::tint);
    // Names are compared exactly, so a different case or a trailing space falls back to the plain
    // track.
    EXPECT_EQ(LRPanelMock::track("temp"), LRPanelMock::Track::plain);
    EXPECT_EQ(LRPanelMock::track("Tint "), LRPanelMock::Track::plain);
    // The knob's point runs the track's 58 points and past them, unclamped.
    EXPECT_DOUBLE_EQ(panel.knobTip(1).x - panel.knobTip(0).x, 58);
    // 1.5 × 58 = 87, which is 29 points past the end of the track.
    EXPECT_DOUBLE_EQ(panel.knobTip(2).x - panel.knobTip(0).x, 87);
    // 18 points for each row and 10 more for the panel: 64 for three rows.
    EXPECT_DOUBLE_EQ(panel.height(), 3 * 18 + 10);
}

TEST(LRKnobTest, APinWithItsPointAtTheTopCentreAndARoundFullWidthBottom) {
    const QPainterPath pin = LRKnob::path(QRectF(0, 0, 8, 10));
    // The path's first element is its starting point, so the outline begins at the tip, halfway
    // across the 8-point width.
    EXPECT_EQ(pin.elementAt(0).x, 4);
    EXPECT_EQ(pin.elementAt(0).y, 0);
    const QRectF bounds = pin.boundingRect();
    // The lower part is a circle of radius 4 about (4, 6): it spans 0 to 8 across and ends at 6 +
    // 4 = 10.
    EXPECT_NEAR(bounds.left(), 0, 0.01);
    EXPECT_NEAR(bounds.right(), 8, 0.01);
    EXPECT_NEAR(bounds.bottom(), 10, 0.01);
    EXPECT_TRUE(pin.contains(QPointF(4, 6)));    // the circle's centre, 6 below the point
    EXPECT_FALSE(pin.contains(QPointF(1, 1)));   // beside the point
}

TEST(SamplePhotoTest, SkyByKindScaleForTiltAndTintOverlays) {
    SamplePhoto photo;
    // The skies repeat after three kinds, so 3 gives the sky of 0, and 5 below gives that of 2.
    EXPECT_EQ((SamplePhoto{3}.sky()), (SamplePhoto{0}.sky()));
    EXPECT_EQ((SamplePhoto{1}.sky()[0]), (Color{0.95, 0.62, 0.4, 1}));
    EXPECT_EQ((SamplePhoto{5}.sky()[1]), (Color{0.62, 0.7, 0.85, 1}));
    photo.tilt = 0.005;
    EXPECT_EQ(photo.scale(), 1);
    // The tilt's sign does not matter, but its size does: 0.005 still counts as level, while -0.02
    // enlarges the photo so that its turned corners do not leave the frame empty.
    photo.tilt = -0.02;
    EXPECT_EQ(photo.scale(), 1.35);
    EXPECT_EQ(photo.overlays(), (SamplePhoto::Overlays{0, 0, 0}));
    photo.warmth = -1;
    photo.tint = -0.5;
    // A negative warmth fills the second value, up to 0.35 at -1. A negative tint adds no overlay
    // at all.
    EXPECT_EQ(photo.overlays(), (SamplePhoto::Overlays{0, 0.35, 0}));
    photo.warmth = 0.5;
    photo.tint = 1;
    // A positive warmth goes to the first value, 0.35 × 0.5 = 0.175, and a positive tint to the
    // third.
    EXPECT_EQ(photo.overlays(), (SamplePhoto::Overlays{0.175, 0, 0.35}));
}

TEST(TourWidgetTest, PressAndPopShowOnTheButtonAndTheIcon) {
    const TourWidget rest{2, false, false, 0, 0, false};
    EXPECT_DOUBLE_EQ(rest.buttonFillOpacity(), 0.055);
    EXPECT_DOUBLE_EQ(rest.glowOpacity(), 0);
    EXPECT_DOUBLE_EQ(rest.icon().badgeScale, 1);
    // Every input is switched on here, so the two flags expected to be false further down are ones
    // the widget never sets from them.
    const TourWidget active{5, true, true, 1, 1, true};
    EXPECT_NEAR(active.buttonFillOpacity(), 0.225, 1e-12);
    EXPECT_DOUBLE_EQ(active.iconScale(), 0.94);
    EXPECT_DOUBLE_EQ(active.glowOpacity(), 0.7);
    const WidgetCopyIcon icon = active.icon();
    EXPECT_EQ(icon.count, 5);
    EXPECT_TRUE(icon.all);
    EXPECT_TRUE(icon.singleSelection);
    EXPECT_TRUE(icon.busy);
    EXPECT_FALSE(icon.autoSyncActive);
    EXPECT_FALSE(icon.moduleLocked);
    EXPECT_DOUBLE_EQ(icon.badgeScale, 1.35);
}

TEST(TintSliderTest, TheMouseSitsByPositionOnItsTrack) {
    // The middle of the track is level. The ends lie 12.5 points below and above it, so the mouse
    // climbs as the position grows.
    EXPECT_DOUBLE_EQ(TintSlider{0.5}.mouseDrop(), 0);
    EXPECT_DOUBLE_EQ(TintSlider{0}.mouseDrop(), 12.5);
    EXPECT_DOUBLE_EQ(TintSlider{1}.mouseDrop(), -12.5);
    EXPECT_EQ(LRColors::temp()[0], (Color{0.25, 0.5, 0.95, 1}));
    EXPECT_EQ(LRColors::tint()[1], (Color{0.85, 0.4, 0.82, 1}));
}

// What the drawings put on the canvas.
class TourPaintingTest : public TourTest {};

TEST_F(TourPaintingTest, TheMouseLightsExactlyItsButtonInTheAccentColour) {
    // Must come before the drawing, which takes the accent colour from the simulated settings. A
    // strong red cannot be mistaken for the mouse's grey.
    sim().systemSettings().setAccentColor(Color{0.9, 0.1, 0.1, 1});
    const QColor accentColour = rgb(0.9, 0.1, 0.1);
    auto draw = [&](MouseGraphic::Button button) {
        return render(34, 54, [&](QPainter& p) { MouseGraphic{button, grey(0.5)}.paint(p, {0, 0}); }, 2,
                      button == MouseGraphic::Button::left ? "mouse-left" : "mouse");
    };
    const QImage none = draw(MouseGraphic::Button::none);
    EXPECT_EQ(pixelsNear(none, accentColour), 0);
    const QImage left = draw(MouseGraphic::Button::left);
    EXPECT_GT(pixelsNear(left, accentColour, QRectF(0, 0, 17, 26)), 80);
    // Starts at 18, one point past the middle of the 34-point mouse, so that the button's softened
    // edge is not counted as a spill. The strip from 27 down leaves the same room below the
    // button.
    EXPECT_EQ(pixelsNear(left, accentColour, QRectF(18, 0, 16, 54)), 0);
    EXPECT_EQ(pixelsNear(left, accentColour, QRectF(0, 27, 34, 27)), 0);
    const QImage right = draw(MouseGraphic::Button::right);
    EXPECT_EQ(pixelsNear(right, accentColour, QRectF(0, 0, 16, 54)), 0);
    EXPECT_GT(pixelsNear(right, accentColour, QRectF(17, 0, 17, 26)), 80);
}

TEST_F(TourPaintingTest, TheCursorsHotSpotLiesOnTheTip) {
    const MacCursor cursor{{20, 10}};
    // Taking the hot spot off the position puts the arrow's tip on (20, 10), not the corner of its
    // picture.
    EXPECT_DOUBLE_EQ(cursor.origin().x, 20 - ArrowCursor::hotSpot().x());
    const QImage image = render(60, 60, [&](QPainter& p) { cursor.paint(p); }, 2, "cursor");
    // Ink at the tip, and the arrow lies right of and below it.
    EXPECT_GT(inkedPixels(image, QRectF(19.5, 9.5, 2, 2)), 0);
    // Nothing but the soft shadow's edge left of or above the tip.
    EXPECT_EQ(inkedPixels(image, QRectF(0, 0, 16, 60)), 0);
    EXPECT_EQ(inkedPixels(image, QRectF(0, 0, 60, 6)), 0);
    EXPECT_GT(inkedPixels(image, QRectF(20, 10, 14, 20)), 200);
}

TEST_F(TourPaintingTest, TheKnobSitsAtItsFractionOfTheTrackAndTheTracksHaveTheirColours) {
    LRPanelMock panel;
    // Fractions 0 and 1 put the knobs at opposite ends, 58 points apart, so a knob that ignored
    // its fraction would be missed in one of the rows.
    panel.rows = {{"Temp", 0, "5200"}, {"Exposure", 1, "+0.7"}};
    // The canvas has the panel's own size and the panel is painted about its centre, so knobTip()
    // can be used directly as a position in the image.
    const QImage image = render(172, panel.height(), [&](QPainter& p) { panel.paint(p, {86, panel.height() / 2}); }, 2,
                                "panel");
    const QColor knob = grey(0.86);
    for (std::size_t row = 0; row < 2; ++row) {
        const CanvasPoint tip = panel.knobTip(row);
        // Looks 4 to 9 points below the tip, in the round part of the pin, because the point
        // itself is too narrow to hold enough pixels of the plain colour.
        EXPECT_GT(pixelsNear(image, knob, QRectF(tip.x - 3, tip.y + 4, 6, 5), 2, 12), 10) << row;
        EXPECT_EQ(pixelsNear(image, knob, QRectF(tip.x + 10, tip.y + 4, 6, 5), 2, 12), 0) << row;
    }
    // The temperature track runs from blue to yellow; the Exposure track is a grey line.
    const CanvasPoint temp = panel.knobTip(0);
    // Covers the last 6 of the track's 58 points, where the gradient nears its end colour; the
    // wide tolerance of 40 allows for not quite reaching it.
    EXPECT_GT(pixelsNear(image, toQColor(LRColors::temp()[1]), QRectF(temp.x + 52, temp.y - 1.5, 6, 3), 2, 40), 0);
    // The strip from y = 18 to 46 holds the second row, since two rows make the panel 2 × 18 + 10
    // = 46 points high.
    EXPECT_EQ(pixelsNear(image, toQColor(LRColors::temp()[1]), QRectF(0, 18, 172, 28), 2, 40), 0);
}

TEST_F(TourPaintingTest, InvisibleStatesDrawNothing) {
    EXPECT_EQ(inkedPixels(render(60, 60, [](QPainter& p) { ClickRipple{0}.paint(p, {30, 30}); })), 0);
    EXPECT_EQ(inkedPixels(render(60, 60, [](QPainter& p) { ClickRipple{1}.paint(p, {30, 30}); })), 0);
    // Halfway through both rings are visible, which shows that the two empty canvases above are
    // due to the progress and not to a ripple that never draws.
    EXPECT_GT(inkedPixels(render(60, 60, [](QPainter& p) { ClickRipple{0.5}.paint(p, {30, 30}); })), 50);
    QuickInputBar bar;
    bar.label = "Key";
    // The cap is fully formed, so `appear` alone has to hide the bar.
    bar.morph = 1;
    bar.appear = 0;
    EXPECT_EQ(inkedPixels(render(160, 38, [&](QPainter& p) { bar.paint(p, {80, 19}); })), 0);
    bar.appear = 1;
    EXPECT_GT(inkedPixels(render(160, 38, [&](QPainter& p) { bar.paint(p, {80, 19}); }, 2, "bar")), 500);
    // A key cap at morph 0 is only its white label: no grey cap.
    const QImage label = render(40, 30, [](QPainter& p) { TourKeycap{0, 0, "Key", 34}.paint(p, {20, 15}); }, 2);
    EXPECT_GT(pixelsNear(label, Qt::white), 10);
    EXPECT_EQ(pixelsNear(label, grey(0.4), {}, 2, 20), 0);
}

TEST_F(TourPaintingTest, PhotosShowTheirSkyAndCellsTheirBadge) {
    for (int kind : {0, 1, 2}) {
        const SamplePhoto photo{kind, 100, 60};
        const QImage image = render(100, 60, [&](QPainter& p) { photo.paint(p, {50, 30}); });
        // The strip lies along the top edge, where the sky still has its first colour.
        EXPECT_GT(pixelsNear(image, toQColor(photo.sky()[0]), QRectF(5, 1, 20, 3), 2, 12), 50) << kind;
    }
    const QColor badge = grey(0.16);
    // The two cells differ in the third value alone, so dark pixels in the lower right corner can
    // come from nothing but the badge.
    const QImage plain = render(38, 32, [](QPainter& p) { LRCell{1, LRCell::State::selected, 0, 38, 32, 0}.paint(p, {19, 16}); });
    const QImage badged = render(38, 32, [](QPainter& p) { LRCell{1, LRCell::State::selected, 1, 38, 32, 0}.paint(p, {19, 16}); });
    EXPECT_EQ(pixelsNear(plain, badge, QRectF(22, 20, 13, 10), 2, 10), 0);
    EXPECT_GT(pixelsNear(badged, badge, QRectF(22, 20, 13, 10), 2, 10), 40);
}

}  // namespace
}  // namespace kestrune
