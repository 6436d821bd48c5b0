/*
 * Checks the text, layout, placement and visibility of the exposure, white balance, brush and crop
 * banners, and the window that draws them. A test fills in a request, passes it to an update and
 * reads the resulting content and panel. Fixed font metrics make frames computable by hand, and
 * simulated time drives the linger before a banner hides. Panel positions count upwards from the
 * bottom of the main display, while the window uses coordinates that count down from the top.
 */
#include "CorrectionFeature/CropHoldBanner.hpp"
#include "CorrectionFeature/ExposureHoldBanner.hpp"
#include "CorrectionFeature/HoldBannerView.hpp"
#include "Support/PlatformTest.hpp"

#include <gtest/gtest.h>

#include <QPixmap>

#include <cmath>
#include <cstdlib>

namespace kestrune {
namespace {

// Every character 7 points wide in the medium font, 8 in bold, 6.5 in regular; ascent 12, cap
// height 9.
BannerMetrics fixedMetrics() {
    // Stands in for real fonts, whose widths differ between machines and would make exact frames
    // impossible to state.
    BannerMetrics metrics;
    metrics.width = [](const std::string& text, BannerFont font) {
        const double each = font == BannerFont::bold ? 8 : font == BannerFont::regular ? 6.5 : 7;
        std::size_t characters = 0;
        // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
        // skipped. "+45.00°" takes 8 bytes but counts as 7 characters.
        for (unsigned char c : text) characters += (c & 0xC0) != 0x80 ? 1 : 0;
        return each * static_cast<double>(characters);
    };
    metrics.ascent = [](BannerFont) { return 12.0; };
    metrics.capHeight = [](BannerFont) { return 9.0; };
    metrics.xHeight = [](BannerFont) { return 6.0; };
    metrics.descender = [](BannerFont) { return -3.0; };
    return metrics;
}

class HoldBannerTest : public testing::PlatformTest {
protected:
    HoldBannerTest() {
        // Two displays: the main one (visible area below a 37-point menu bar), a second to its right.
        sim().windowServer().setScreens({ScreenInfo{Rect(0, 0, 1512, 982), Rect(0, 0, 1512, 945), 1, Rect(0, 0, 1512, 982)},
                                         ScreenInfo{Rect(1512, 0, 400, 600), Rect(1512, 0, 400, 600), 2, Rect(1512, 382, 400, 600)}});
        // The banner opens on the display under the pointer, so this puts it on the main one
        // unless a test moves the pointer first.
        sim().windowServer().setPointerLocation(Point{700, 500});
    }
    // Without a second argument the value is 0.35; an empty optional stands for a value that is
    // not known.
    ExposureHoldBanner::Request exposure(bool held, std::optional<double> value = 0.35) {
        ExposureHoldBanner::Request request;
        request.held = held;
        request.exposure = value;
        request.activationKeyLabel = "W";
        request.released = false;
        return request;
    }
    // Members are initialised before the constructor's body runs, so the banner is made before the
    // displays are set up. Its screen is therefore settled when it shows, not when it is made.
    std::shared_ptr<ExposureHoldBanner> banner = ExposureHoldBanner::make(fixedMetrics());
};

TEST_F(HoldBannerTest, ExposureLayoutAndPlacement) {
    banner->update(exposure(true));
    // A reference to the banner's live content, so the checks after later updates see the new
    // values through the same name.
    const auto& c = banner->content();
    ASSERT_TRUE(banner->isVisible());
    // "Exposure": 8 characters, widest in bold: 64 + 2. The counter's widest text, "+10.00 EV": 72 + 2.
    EXPECT_EQ(c.title.text, "Exposure");
    EXPECT_EQ(c.title.frame, Rect(10, 11, 66, 21));
    // The title's 66, a gap of 10, the counter's 74 and a margin of 10 at either end make 170.
    EXPECT_EQ(c.size, (Size{66 + 10 + 74 + 20, 42}));
    // The counter is placed from the right edge: 170 − 10 − 74 = 86, which is also the title's end
    // at 76 plus the gap. Its width fits the widest text, so the frame does not move as the value
    // changes.
    EXPECT_EQ(c.counter.frame, Rect(170 - 10 - 74, 11, 74, 21));
    EXPECT_EQ(c.counter.text, "+0.35 EV");
    EXPECT_TRUE(c.counter.rightAligned);
    EXPECT_TRUE(c.escapeKey.hidden);
    EXPECT_TRUE(c.temperatureScale.hidden);
    EXPECT_EQ(c.panelTitle, "Exposure");
    // Centred, its top edge 26 points below the top of the visible area.
    EXPECT_EQ(banner->panel()->frame().origin, (Point{756 - 85, 945 - 26 - 42}));
    EXPECT_TRUE(sim().logged("exposure banner shown"));

    // Locked: the key cap at x 10, the text 32 points to the right; the cap's centre at the middle of
    // the capitals: top 32 − ascent 12 + cap 9 / 2 − 10 = 14.5 → 15.
    auto locked = exposure(true);
    locked.locked = true;
    banner->update(locked);
    EXPECT_FALSE(c.escapeKey.hidden);
    EXPECT_EQ(c.escapeKey.frame, Rect(10, 15, 24, 20));
    EXPECT_EQ(c.title.frame.minX(), 42);
    // A mask and no value.
    auto mask = exposure(true, std::nullopt);
    // A local adjustment changes the title, and a missing value shows a dash but keeps the unit.
    mask.local = true;
    banner->update(mask);
    EXPECT_EQ(c.title.text, "Mask exposure");
    EXPECT_EQ(c.counter.text, "\u2014 EV");
}

TEST_F(HoldBannerTest, HoldOffReleaseAndNoFlicker) {
    banner->update(exposure(true));
    // Taken after the first layout and compared near the end of this sequence, to show that hiding
    // and updating did not cause another.
    const int layouts = banner->layoutCount();
    sim().advance(0.1);
    // The request carries 1.0, but a banner that is no longer held ignores the new value while it
    // lingers.
    banner->update(exposure(false, 1.0));
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->content().counter.text, "+0.35 EV") << "lingering keeps the last content";
    sim().advance(0.2);
    banner->update(exposure(true, 0.5));  // within the hold-off: no hide in between
    EXPECT_EQ(banner->panel()->isVisible(), true);
    // The hold ends at the same simulated moment as the last held update. The banner is still
    // there after 0.2 seconds and gone by 0.3.
    banner->update(exposure(false));
    sim().advance(0.2);
    EXPECT_TRUE(banner->isVisible());
    sim().advance(0.1);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(sim().logged("exposure banner hidden"));
    EXPECT_EQ(banner->layoutCount(), layouts) << "the same mode on the same screen is not laid out again";

    banner->update(exposure(true));
    auto released = exposure(false);
    // A release skips the linger: the banner is hidden by this update, with no time advanced.
    released.released = true;
    banner->update(released);
    EXPECT_FALSE(banner->isVisible());
    banner->update(exposure(false));
    EXPECT_FALSE(banner->isVisible()) << "released forgets the last wanted moment";
    auto both = exposure(true);
    // When a request is both held and released, released wins.
    both.released = true;
    banner->update(both);
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(HoldBannerTest, StaysOnTheScreenOfTheFirstShow) {
    sim().windowServer().setPointerLocation(Point{1600, 700});  // on the second display
    banner->update(exposure(true));
    const Point origin = banner->panel()->frame().origin;
    // The second display starts at 1512 and is 400 wide, so its middle is 1712; with a width of
    // 170 the banner starts at 1627.
    EXPECT_EQ(origin.x, 1512 + 200 - banner->content().size.width / 2);
    EXPECT_EQ(origin.y, 600 - 26 - 42);
    // The pointer returns to the main display while the banner is up. The origin must stay,
    // because the screen is chosen when the banner appears and not at each update.
    sim().windowServer().setPointerLocation(Point{100, 100});
    banner->update(exposure(true));
    EXPECT_EQ(banner->panel()->frame().origin, origin);
}

TEST_F(HoldBannerTest, ExposureBannerNeverWiderThanTheArea) {
    sim().windowServer().setScreens({ScreenInfo{Rect(0, 0, 150, 400), Rect(0, 0, 150, 380), 1, Rect(0, 0, 150, 400)}});
    // The usual pointer position lies outside this small display, so it is moved inside.
    sim().windowServer().setPointerLocation(Point{10, 10});
    banner->update(exposure(true));
    // The layout would take 170 points, but the display is only 150 wide, so the width is cut to
    // 102.
    EXPECT_EQ(banner->content().size.width, 150 - 48);
}

TEST_F(HoldBannerTest, WhiteBalanceLayoutTextsAndScales) {
    ExposureHoldBanner::Request request = exposure(true);
    request.whiteBalance = true;
    request.crossMode = true;
    // The fields are the temperature, the tint, the temperature's range and the tint's range.
    request.whiteBalanceValues = WhiteBalanceReadout::parse("wb|5500|7|2000|50000|-150|150");
    request.selectedAxis = WhiteBalanceMotion::Selection::temperature;
    banner->update(request);
    const auto& c = banner->content();
    EXPECT_TRUE(c.title.hidden);
    EXPECT_FALSE(c.tintScale.hidden);
    EXPECT_EQ(c.panelTitle, "Temperature / Tint");
    EXPECT_EQ(c.counter.text, "5500");
    EXPECT_EQ(c.tintCounter.text, "+7.0");
    // Bold marks the selected axis; the other caption is regular.
    EXPECT_EQ(c.temperatureCaption.font, BannerFont::bold);
    EXPECT_EQ(c.tintCaption.font, BannerFont::regular);
    EXPECT_TRUE(c.temperatureScale.active);
    // The temperature scale is logarithmic: ln(5500 / 2000) / ln(50000 / 2000) = 1.0116 / 3.2189 =
    // 0.3143. A linear scale would give 3500 / 48000, about 0.07.
    EXPECT_NEAR(*c.temperatureScale.position, 0.3143, 1e-4);
    // "Temp" 4 × 8 + 2 = 34, "+100.0" 48 + 2 = 50: the group 34 + 2 + 50 = 86.
    EXPECT_EQ(c.temperatureCaption.frame, Rect(10, 18, 34, 18));
    // The counter starts after the caption and a gap of 2: 10 + 34 + 2 = 46. It ends at 96, where
    // the scale above it also ends.
    EXPECT_EQ(c.counter.frame, Rect(46, 18, 50, 18));
    EXPECT_EQ(c.temperatureScale.frame, Rect(10, 6, 86, 10));
    EXPECT_EQ(c.tintCaption.frame.minX(), 10 + 86 + 16);
    // A copy, because the content reference follows the next update and would be compared with
    // itself.
    const Size size = c.size;
    // The emphasis moves to tint without changing the size.
    request.selectedAxis = WhiteBalanceMotion::Selection::tint;
    // Here the temperature runs from −100 to 100 and is shown with a decimal, unlike the whole
    // number 5500 above.
    request.whiteBalanceValues = WhiteBalanceReadout::parse("wb|-12.5|-3|-100|100|-150|150");
    banner->update(request);
    EXPECT_EQ(c.size, size);
    EXPECT_EQ(c.tintCaption.font, BannerFont::bold);
    EXPECT_EQ(c.temperatureCaption.font, BannerFont::regular);
    EXPECT_EQ(c.counter.text, "-12.5");
    EXPECT_TRUE(c.tintScale.active);
    EXPECT_FALSE(c.temperatureScale.active);
    // Without values both counters show a dash and the tint scale has no marker position, though
    // the banner stays in its white balance form.
    request.whiteBalanceValues.reset();
    banner->update(request);
    EXPECT_EQ(c.counter.text, "\u2014");
    EXPECT_EQ(c.tintCounter.text, "\u2014");
    EXPECT_FALSE(c.tintScale.position);
}

TEST_F(HoldBannerTest, BrushBannerHasNoHoldOff) {
    banner->updateBrushSize(true, 12.345, "Size");
    const auto& c = banner->content();
    EXPECT_EQ(c.counter.text, "12.3");
    // "Size" takes 4 × 7 + 2 = 30. The other 78 are two margins of 10, a gap of 6 and a fixed
    // counter width of 52.
    EXPECT_EQ(c.size, (Size{78 + 30, 42}));
    EXPECT_EQ(c.counter.frame, Rect(108 - 62, 11, 52, 21));
    EXPECT_EQ(banner->panel()->frame().origin, (Point{756 - 54, 945 - 68}));
    banner->updateBrushSize(true, std::nullopt, "Size");
    EXPECT_EQ(c.counter.text, "\u2014");
    // No time passes before the next check: the brush form hides at once, without the linger of
    // the exposure form.
    banner->updateBrushSize(false, 3, "Size");
    EXPECT_FALSE(banner->isVisible());
    banner->updateBrushSize(true, 3, "Feather");
    EXPECT_EQ(c.title.text, "Feather");
    EXPECT_FALSE(sim().logged("exposure banner shown"));

    // Shown again with the same caption on the same screen, it keeps its layout; after the
    // exposure banner used it, it is laid out again.
    const int layouts = banner->layoutCount();
    banner->updateBrushSize(false, std::nullopt, "Feather");
    // The value changes from 3 to 4 here, but the counter's width is fixed, so new text needs no
    // new layout.
    banner->updateBrushSize(true, 4, "Feather");
    EXPECT_EQ(banner->layoutCount(), layouts);
    EXPECT_EQ(c.counter.text, "4.0");
    banner->updateBrushSize(false, std::nullopt, "Feather");
    banner->update(exposure(true));
    banner->update(exposure(false));
    // Long enough for the exposure banner's linger to run out, so that the brush form starts from
    // a hidden banner.
    sim().advance(1);
    ASSERT_FALSE(banner->isVisible());
    banner->updateBrushSize(true, 5, "Feather");
    EXPECT_EQ(c.title.text, "Feather");
    EXPECT_EQ(c.size, (Size{78 + 51, 42}));
    // The exposure form sets its counter in bold, so the brush form has to put the medium font
    // back.
    EXPECT_EQ(c.counter.font, BannerFont::medium);
    EXPECT_EQ(banner->panel()->frame().origin, (Point{756 - 64.5, 945 - 68}));
}

TEST_F(HoldBannerTest, BrushBannerPreparedAheadMeasuresNothingWhenShown) {
    int measurements = 0;
    BannerMetrics counted = fixedMetrics();
    // The lambda copies the old width function before the assignment replaces it. Calling the
    // member from inside would call this lambda again without end.
    counted.width = [&measurements, width = counted.width](const std::string& text, BannerFont font) {
        ++measurements;
        return width(text, font);
    };
    auto brush = ExposureHoldBanner::make(counted);
    brush->prepareBrushSize("Size");
    // Just the caption is measured ahead. The counter has a fixed width, so showing 12.345 and
    // then 3 adds no measurement.
    EXPECT_EQ(measurements, 1);
    brush->updateBrushSize(true, 12.345, "Size");
    brush->updateBrushSize(false, std::nullopt, "Size");
    brush->updateBrushSize(true, 3, "Size");
    EXPECT_EQ(measurements, 1);
    // Laid out with the width measured ahead: "Size" is 4 characters of 7 points, + 2.
    EXPECT_EQ(brush->content().title.frame, Rect(10, 11, 30, 21));
    EXPECT_EQ(brush->content().size, (Size{78 + 30, 42}));
    // Another caption is measured when it is first shown.
    brush->updateBrushSize(true, 3, "Feather");
    EXPECT_EQ(measurements, 2);
    EXPECT_EQ(brush->content().title.frame, Rect(10, 11, 51, 21));
}

TEST(WhiteBalanceScale, UpdatesRedrawOnlyOnChange) {
    WhiteBalanceScale scale(BannerScale::Kind::temperature);
    // Positions are limited to the range 0 to 1 before they are stored, so 1.7 becomes 1.0.
    scale.update(1.7, false);
    EXPECT_EQ(scale.position(), 1.0);
    EXPECT_EQ(scale.redraws(), 1);
    // Compared with the stored position, 1.0, this is no change and causes no redraw, although the
    // value passed before was 1.7.
    scale.update(1.0, false);
    EXPECT_EQ(scale.redraws(), 1);
    // A value that is not a number clears the position, which counts as a change and redraws once.
    scale.update(std::nan(""), false);
    EXPECT_FALSE(scale.position());
    EXPECT_EQ(scale.redraws(), 2);
    EXPECT_FALSE(scale.hitTest(Point{1, 1}));
    EXPECT_EQ(WhiteBalanceScale::barRect(100), Rect(2, 3, 96, 4));
    // The bar leaves 2 points at each end. A width of 2 would give 2 − 4 = −2, so the bar's width
    // stops at 0.
    EXPECT_EQ(WhiteBalanceScale::barRect(2), Rect(2, 3, 0, 4));
    // The marker is centred on its place along the bar: 2 + 0.5 × 96 = 50, less half its width of
    // 3, is 48.5. Its vertical middle is 0.5 + 4.5 = 5, the same as the bar's.
    EXPECT_EQ(WhiteBalanceScale::markerRect(100, 0.5), Rect(48.5, 0.5, 3, 9));
    EXPECT_EQ(WhiteBalanceScale::colours(BannerScale::Kind::tint, false).first.alpha, 0.3);
}

// Takes over the two displays, the pointer position and the fixed metrics from the exposure
// fixture, so positions are worked out in the same way.
class CropHoldBannerTest : public HoldBannerTest {
protected:
    CropHoldBanner::Request crop(bool visible) {
        CropHoldBanner::Request request;
        request.visible = visible;
        request.key = "X";
        request.angle = 1.5;
        return request;
    }
    std::shared_ptr<CropHoldBanner> cropBanner = CropHoldBanner::make(fixedMetrics());
};

TEST_F(CropHoldBannerTest, TextsLayoutAndPlacement) {
    EXPECT_FALSE(cropBanner->panel()) << "made at the first show";
    cropBanner->update(crop(true));
    const auto& c = cropBanner->content();
    EXPECT_EQ(c.title.text, "X  Straighten");
    EXPECT_EQ(c.counter.text, "+1.50\u00b0");
    // 13 characters: 91 + 2; the widest value "+45.00°" 7 × 7 + 2 = 51.
    EXPECT_EQ(c.title.frame, Rect(10, 11, 93, 20));
    // The title ends at 103 and the counter starts 8 points later, at 111. It ends at 162, which
    // leaves a margin of 10 in the total of 172.
    EXPECT_EQ(c.counter.frame, Rect(111, 11, 51, 20));
    EXPECT_EQ(c.size, (Size{10 + 93 + 10 + 51 + 8, 42}));
    // The panel's bottom is at 945 − 76 = 869, the y in the log message. With a height of 42 its
    // top is 34 points below the top of the visible area, where the exposure banner leaves 26.
    EXPECT_EQ(cropBanner->panel()->frame().origin, (Point{756 - 86, 945 - 76}));
    EXPECT_TRUE(sim().logged("crop banner shown at y=869.000000"));
    const int layouts = cropBanner->layoutCount();
    auto free = crop(true);
    free.free = true;
    free.angle = -12.345;
    cropBanner->update(free);
    EXPECT_EQ(c.title.text, "X  Free crop");
    EXPECT_EQ(c.counter.text, "-12.35\u00b0");
    // Going from straightening to free crop changes the title, so one more layout is made; the new
    // angle is rounded to two decimals.
    EXPECT_EQ(cropBanner->layoutCount(), layouts + 1);
    auto locked = crop(true);
    locked.locked = true;
    locked.angle.reset();
    cropBanner->update(locked);
    EXPECT_FALSE(c.escapeKey.hidden);
    EXPECT_EQ(c.title.frame.minX(), 42);
    EXPECT_EQ(c.counter.text, "\u2014\u00b0");
    // Copied from the locked request, so it is still locked. The notice nevertheless hides the key
    // cap and the counter and has the banner to itself.
    auto notice = locked;
    notice.notice = "Waiting for Lightroom";
    cropBanner->update(notice);
    EXPECT_TRUE(c.escapeKey.hidden);
    EXPECT_TRUE(c.counter.hidden);
    // The notice has 21 characters: 147 + 2 for the text and 10 at either end make 169.
    EXPECT_EQ(c.size.width, 10 + 21 * 7 + 2 + 10);
}

TEST_F(CropHoldBannerTest, LingersThenHides) {
    cropBanner->update(crop(true));
    cropBanner->update(crop(false));
    sim().advance(0.2);
    EXPECT_TRUE(cropBanner->isVisible());
    sim().advance(0.1);
    EXPECT_FALSE(cropBanner->isVisible());
    EXPECT_TRUE(sim().logged("crop banner hidden"));
    cropBanner->update(crop(true));
    auto released = crop(false);
    released.released = true;
    // Sent right after a visible update: a release hides the crop banner without the linger tested
    // above.
    cropBanner->update(released);
    EXPECT_FALSE(cropBanner->isVisible());
}

// The window made for a banner follows its panel on the next turn: shown in the panel's place
// (top-left screen coordinates), kept through the linger, hidden with it; a banner whose window is
// gone still updates.
TEST_F(HoldBannerTest, ShownWindowFollowsThePanel) {
    auto view = HoldBannerView::showing(banner);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isVisible());
    banner->update(exposure(true));
    EXPECT_FALSE(view->isVisible()) << "the window follows on the next turn, not inside the change";
    sim().settle();
    EXPECT_TRUE(view->isVisible());
    // The panel's top is at 877 + 42 = 919 counted from the bottom, so on a display 982 high the
    // window's top is 63 points from the upper edge, or 37 + 26.
    EXPECT_EQ(view->geometry(), QRect(756 - 85, 982 - 945 + 26, 170, 42));
    banner->update(exposure(false));
    sim().advance(0.2);
    EXPECT_TRUE(view->isVisible());
    sim().advance(0.1);
    EXPECT_FALSE(view->isVisible());

    // Made with the default metrics, so this part checks visibility and no sizes.
    auto crop = CropHoldBanner::make();
    auto cropView = HoldBannerView::showing(crop);
    CropHoldBanner::Request request;
    request.visible = true;
    request.key = "X";
    crop->update(request);
    sim().settle();
    EXPECT_TRUE(cropView->isVisible());
    request.angle = 1;
    crop->update(request);
    // The window goes before settle has run, while the change is still waiting to reach it.
    // Settling in between would let the window catch up and leave this case untested.
    cropView.reset();
    sim().settle();
    EXPECT_TRUE(crop->isVisible()) << "a change whose window is gone before it catches up";
}

void savePicture(const QPixmap& picture, const char* name) {
    // Without the variable no file is written, and the rendering test checks just the grabbed
    // pictures.
    if (const char* folder = std::getenv("KESTRUNE_RENDER_DIR")) {
        picture.save(QString("%1/banner-%2.png").arg(QString::fromLocal8Bit(folder), name));
    }
}

// The banners as drawn, written to KESTRUNE_RENDER_DIR when it is set, for a person to look at.
TEST_F(HoldBannerTest, RendersEachForm) {
    auto system = ExposureHoldBanner::make();
    // The lambda holds its own share of the banner, which keeps the content alive as long as the
    // lambda exists. The written return type hands out the live content; a deduced one would
    // return a copy.
    HoldBannerView view([system]() -> const HoldBannerContent& { return system->content(); });
    auto render = [&](const char* name) {
        // Follows the panel directly, so the picture shows the latest update without waiting for
        // the next turn.
        view.follow(system->panel());
        const QPixmap picture = view.grab();
        EXPECT_FALSE(picture.isNull()) << name;
        // Default metrics can give a fractional width, so it is rounded before being compared with
        // whole pixels.
        EXPECT_EQ(picture.width(), static_cast<int>(std::lround(system->content().size.width))) << name;
        savePicture(picture, name);
    };
    auto locked = exposure(true);
    locked.locked = true;
    system->update(locked);
    render("exposure");
    ExposureHoldBanner::Request wb = exposure(true);
    wb.whiteBalance = true;
    wb.crossMode = true;
    wb.whiteBalanceValues = WhiteBalanceReadout::parse("wb|5500|7|2000|50000|-150|150");
    wb.selectedAxis = WhiteBalanceMotion::Selection::tint;
    // The same banner passes from exposure to white balance and then to the brush without being
    // hidden, so the pictures also cover the change from one form to the next.
    system->update(wb);
    render("white-balance");
    system->updateBrushSize(true, 24.5, "Brush size");
    render("brush");
    system->updateBrushSize(true, std::nullopt, "Brush size");  // arming: no value yet
    EXPECT_EQ(system->content().counter.text, "\u2014");
    render("brush-arming");
    auto crop = CropHoldBanner::make();
    CropHoldBanner::Request request;
    request.visible = true;
    request.locked = true;
    request.key = "X";
    request.angle = 2;
    crop->update(request);
    HoldBannerView cropView([crop]() -> const HoldBannerContent& { return crop->content(); });
    cropView.follow(crop->panel());
    const QPixmap picture = cropView.grab();
    EXPECT_FALSE(picture.isNull());
    savePicture(picture, "crop");
}

}  // namespace
}  // namespace kestrune
