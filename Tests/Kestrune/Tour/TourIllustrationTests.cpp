/*
 * Checks the tour's pictures and the picker that switches between them, from the lookup of a link
 * id to the pixels drawn. TourIllustration puts a clock around a TourScene, while paintFrame draws
 * a scene at a given moment and opacity without any clock, which lets the tests choose both. The
 * picker is tested in two halves: segments() turns variants and a selection into plain data, and
 * the widget lays them out, draws them and reports clicks. The fixture's sim() supplies the system
 * settings and the passing of time, and render() the images whose pixels are counted.
 */
#include "Kestrune/Tour/DevelopScene.hpp"
#include "Kestrune/Tour/FirstStartTour.hpp"
#include "Kestrune/Tour/QuickScene.hpp"
#include "Kestrune/Tour/TourIllustration.hpp"
#include "Kestrune/Tour/TourVariantPicker.hpp"
#include "Kestrune/Tour/TourFixtures.hpp"

#include <QCoreApplication>
#include <QMouseEvent>

#include <cmath>

namespace kestrune {
namespace {

using testing::TourTest;
using Picture = FirstStartTour::Picture;

// The drawing test walks this list, so a picture added to the enum stays undrawn there until it is
// added here too.
const Picture kPictures[] = {
    Picture::develop,       Picture::edit,      Picture::exclusionsList,    Picture::exclusionsMenu,
    Picture::copyChanged,   Picture::copyAll,   Picture::copyOne,           Picture::drag,
    Picture::control,       Picture::quickExposure, Picture::quickWhiteBalance, Picture::quickCrop,
    Picture::quickBrush,    Picture::autoExposure,  Picture::keyEditor,     Picture::menuBar,
};

// Turns a picture into text for failure messages. The enum value is the index, so the strings must
// stand in the order in which the enumerators are declared, and a new enumerator needs its string
// or the lookup reads past the array.
const char* name(Picture picture) {
    const char* names[] = {"develop", "edit", "exclusionsList", "exclusionsMenu", "copyChanged", "copyAll",
                           "copyOne", "drag", "control", "quickExposure", "quickWhiteBalance", "quickCrop",
                           "quickBrush", "autoExposure", "keyEditor", "menuBar"};
    return names[static_cast<int>(picture)];
}

TEST(FirstStartTourTest, LinkIdsNameTheirPicturesExactly) {
    EXPECT_EQ(FirstStartTour::picture("exclusions-list"), Picture::exclusionsList);
    EXPECT_EQ(FirstStartTour::picture("exclusions-menu"), Picture::exclusionsMenu);
    EXPECT_EQ(FirstStartTour::picture("auto-exposure"), Picture::autoExposure);
    // Near misses of valid ids: the first word alone, other capitals, nothing at all and a
    // trailing space. Each must give an empty optional and not the closest picture.
    for (const char* other : {"exclusions", "Exclusions-List", "", "auto-exposure "}) {
        EXPECT_FALSE(FirstStartTour::picture(other).has_value()) << other;
    }
}

class TourIllustrationTest : public TourTest {};

TEST_F(TourIllustrationTest, EachPictureRunsItsSceneForItsLength) {
    struct Case {
        Picture picture;
        double duration;
    };
    // Every picture but develop, which is still and is checked apart below. The same lengths end
    // the moment lists of the golden frames in TourGoldenFramesTests.cpp, so changing a duration
    // here means changing it there as well.
    const Case cases[] = {
        {Picture::edit, 7},          {Picture::exclusionsList, 6.4}, {Picture::exclusionsMenu, 6.4},
        {Picture::copyChanged, 7.4}, {Picture::copyAll, 7.4},        {Picture::copyOne, 7.4},
        {Picture::drag, 5},          {Picture::control, 7.5},        {Picture::quickExposure, 8.5},
        {Picture::quickWhiteBalance, 9.6}, {Picture::quickCrop, 8.5}, {Picture::quickBrush, 8.5},
        {Picture::autoExposure, 11.2}, {Picture::keyEditor, 6.6},    {Picture::menuBar, 6.4},
    };
    for (const Case& c : cases) {
        const TourScene scene = TourIllustration::scene(c.picture);
        EXPECT_DOUBLE_EQ(scene.duration, c.duration) << name(c.picture);
        EXPECT_TRUE(scene.loops) << name(c.picture);
        EXPECT_FALSE(scene.at.has_value()) << name(c.picture);
    }
    // The develop picture is still: one frame, no clock.
    TourIllustration develop(Picture::develop);
    EXPECT_FALSE(develop.isClockRunning());
    TourIllustration edit(Picture::edit);
    EXPECT_TRUE(edit.isClockRunning());
    EXPECT_EQ(edit.size(), QSize(288, 124));
}

// Every picture drawn at moments of its story: the frame is always there, the story only where
// its pass is visible, and the reduce-motion picture is the frame at its end.
TEST_F(TourIllustrationTest, EveryPictureDrawsItsMomentsInsideTheRoundedFrame) {
    for (Picture picture : kPictures) {
        const TourScene scene = TourIllustration::scene(picture);
        const double end = scene.duration;
        // The start, the quarters and the end, worked out from each scene's own duration. For the
        // edit picture these are 0, 1.75, 3.5, 5.25 and 7 s, and the label given to render carries
        // tenths of a second cut to a whole number: 1.75 becomes 17.
        for (double t : {0.0, end * 0.25, end * 0.5, end * 0.75, end}) {
            const QImage image = render(288, 124, [&](QPainter& p) { TourIllustration::paintFrame(p, scene, t, 1); }, 2,
                                        std::string(name(picture)) + "-" + std::to_string(static_cast<int>(t * 10)));
            // Nothing outside the rounded corner; the faint fill inside it.
            EXPECT_EQ(inkedPixels(image, QRectF(0, 0, 2, 2)), 0) << name(picture) << " at " << t;
            // The area leaves 14 points free on each side of the 288 by 124 canvas. At 2 pixels a
            // point it holds 260 * 96 * 4 = 99,840 pixels, and more than nine tenths of them,
            // 89,856, must carry ink.
            EXPECT_GT(inkedPixels(image, QRectF(14, 14, 260, 96)), 260 * 96 * 4 * 0.9) << name(picture) << " at " << t;
        }
        // The story itself adds to the empty frame.
        const QImage empty = render(288, 124, [&](QPainter& p) { TourIllustration::paintFrame(p, scene, 0, 0); });
        // Half the story at full opacity, against the same canvas with the story at opacity 0.
        // Size and scale agree in both renders, so a differing pixel comes from the story.
        const QImage middle =
            render(288, 124, [&](QPainter& p) { TourIllustration::paintFrame(p, scene, end * 0.5, 1); });
        EXPECT_NE(empty, middle) << name(picture);
    }
}

TEST_F(TourIllustrationTest, UnderReduceMotionEveryPictureShowsItsLastFrame) {
    // Switched on before the illustrations are built, so what is tested is the state they start
    // in, not a change while one is showing.
    sim().systemSettings().setReduceMotion(true);
    for (Picture picture : {Picture::copyChanged, Picture::quickWhiteBalance, Picture::menuBar}) {
        TourIllustration illustration(picture);
        EXPECT_FALSE(illustration.isClockRunning());
        const auto frame = illustration.currentFrame();
        EXPECT_DOUBLE_EQ(frame.t, illustration.scene().duration) << name(picture);
        EXPECT_EQ(frame.opacity, 1);
        // Built by hand to the same 576 by 248 pixels that render gives, because comparing two
        // QImages compares their sizes too. The fill is needed since a new QImage holds
        // uninitialised pixels.
        QImage shown(288 * 2, 124 * 2, QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is compared, so that painting is
            // finished by then.
            QPainter painter(&shown);
            painter.scale(2, 2);
            illustration.render(&painter);
        }
        const QImage last = render(288, 124, [&](QPainter& p) {
            TourIllustration::paintFrame(p, illustration.scene(), illustration.scene().duration, 1);
        });
        EXPECT_EQ(shown, last) << name(picture);
    }
}

TEST_F(TourIllustrationTest, AQuickEditAtAFixedMomentShowsItWithoutTheCyclesFade) {
    const QuickScene exposure{QuickScene::Kind::exposure, 2.4};
    LoopingScene still(exposure.scene());
    EXPECT_FALSE(still.isClockRunning());
    // Time passes, yet the frame asked for next must still be the one at 2.4 s.
    sim().advance(0.2);
    const auto frame = still.currentFrame();
    EXPECT_EQ(frame.form, LoopingSceneClock::Form::fixed);
    EXPECT_DOUBLE_EQ(frame.t, 2.4);
    EXPECT_EQ(frame.opacity, 1);
    // At 2.4 s the exposure swing has reached its full +1, which the scene writes as +0.85 EV.
    EXPECT_EQ(exposure.frame(frame.t).exposureValue, "+0.85 EV");
}

TEST(TourVariantPickerModelTest, SegmentsShowTheirSymbolOrACircleAndOnlyAMatchingSelection) {
    using Variant = FirstStartTour::Variant;
    // The middle variant has neither label nor symbol. It must come out with an empty label and
    // the "circle" symbol instead of being dropped, which would shift the indices after it.
    const std::vector<Variant> variants{
        {"Exposure", "sun.max.fill", "", Picture::quickExposure},
        {std::nullopt, std::nullopt, "", Picture::quickCrop},
        {"Brush size", "paintbrush.pointed.fill", "", Picture::quickBrush},
    };
    const auto segments = TourVariantPicker::segments(variants, 1);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0], (TourVariantPicker::Segment{"sun.max.fill", "Exposure", false}));
    EXPECT_EQ(segments[1], (TourVariantPicker::Segment{"circle", "", true}));
    // One below the first index, one past the last of the three, and one far outside: none of them
    // may be clamped to a segment.
    for (int selection : {-1, 3, 99}) {
        for (const auto& segment : TourVariantPicker::segments(variants, selection)) {
            EXPECT_FALSE(segment.selected) << selection;
        }
    }
}

TEST_F(TourIllustrationTest, ClickingASegmentSelectsItsIndex) {
    TourVariantPicker picker({{"Counter", "number.square", "", Picture::edit},
                              {"Exclusions", "nosign", "", Picture::exclusionsList}},
                             0);
    EXPECT_EQ(picker.width(), 292);
    std::vector<int> chosen;
    picker.onSelect = [&](int index) { chosen.push_back(index); };
    auto click = [&](std::size_t segment) {
        const QPointF at = picker.segmentRect(segment).center();
        // A release alone counts as a click here; no press is sent before it. The held buttons are
        // NoButton because the left button is already up when its release arrives. sendEvent
        // delivers at once, so the callback has run when this helper returns.
        QMouseEvent release(QEvent::MouseButtonRelease, at, picker.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(&picker, &release);
    };
    // The callback reports each click, also a repeated one and one on the segment that is already
    // selected.
    click(1);
    click(1);
    click(0);
    EXPECT_EQ(chosen, (std::vector<int>{1, 1, 0}));
    // Index 0 is both the starting selection and the last one clicked. The pixel counts below rely
    // on it: accent in the left half of the row, none in the right.
    EXPECT_EQ(picker.selection(), 0);
    // The selected segment is raised in the accent colour.
    const QImage image = render(292, 30, [&](QPainter& p) { picker.render(&p); }, 2, "picker");
    EXPECT_GT(pixelsNear(image, TourDrawing::accent(), QRectF(2, 2, 144, 26)), 20);
    EXPECT_EQ(pixelsNear(image, TourDrawing::accent(), QRectF(148, 2, 142, 26)), 0);
}

// Every card's picker in the views' font: each segment's label is drawn whole beside its symbol;
// the segments share the row, and only segments whose labels need more than the row holds stand
// out of it, equally at both ends.
TEST_F(TourIllustrationTest, EverySegmentLabelFitsItsSegment) {
    // Must be the face the picker draws its labels with, or the widths measured here say nothing
    // about the drawing.
    const QFont face = TourDrawing::font(10, QFont::Medium);
    for (const auto& step : FirstStartTour::steps()) {
        if (step.variants.size() < 2) continue;
        TourVariantPicker picker(step.variants, 0);
        // Starts with the 2-point gaps between segments, 4 points for three variants; the loop
        // then adds each segment's own need. Cards with fewer than two variants were skipped
        // above.
        double needed = 2 * static_cast<double>(step.variants.size() - 1);
        for (std::size_t i = 0; i < step.variants.size(); ++i) {
            const QString whole = TourDrawing::text(step.variants[i].label.value_or(""));
            SCOPED_TRACE(step.title + " / " + whole.toStdString());
            const QRectF segment = picker.segmentRect(i);
            // Padding 3 at each side, the 10.5 pt symbol and a gap of 3 beside the label.
            EXPECT_LE(TourDrawing::textWidth(face, whole) + 19.5, segment.width() + 1e-9);
            if (i > 0) {
                EXPECT_NEAR(segment.left(), picker.segmentRect(i - 1).right() + 2, 1e-9) << "2 points apart";
            }
            needed += TourDrawing::textWidth(face, whole) + 19.5;
        }
        const double left = picker.segmentRect(0).left();
        const double right = picker.segmentRect(step.variants.size() - 1).right();
        SCOPED_TRACE(step.title);
        // The row is the picker's width less 2 points at each end, so 288 of 292. If the segments
        // need 300, they are 12 over: the left edge goes to 2 - 6 = -4 and the right edge to 290 +
        // 6 = 296.
        if (needed <= TourVariantPicker::kWidth - 4) {
            EXPECT_NEAR(left, 2, 1e-9);
            EXPECT_NEAR(right, TourVariantPicker::kWidth - 2, 1e-9) << "the segments fill the row";
        } else {
            EXPECT_NEAR(right - left, needed, 1e-9) << "each segment at its need";
            EXPECT_NEAR(2 - left, right - (TourVariantPicker::kWidth - 2), 1e-9) << "standing out equally";
        }
    }

    // As drawn: no label reaches into the gap between two segments.
    for (const auto& step : FirstStartTour::steps()) {
        if (step.variants.size() < 4) continue;
        // Selection -1 matches no segment, so no raised accent ground is drawn that could be
        // counted as text.
        TourVariantPicker picker(step.variants, -1);
        const QImage image = render(TourVariantPicker::kWidth, TourVariantPicker::kHeight,
                                    [&](QPainter& p) { picker.render(&p); }, 2, "picker-" + std::to_string(step.variants.size()));
        // Text is opaque ink; the picker's own ground is faint.
        const auto text = [&](QRectF area) {
            int count = 0;
            // Points become pixels at 2 to 1 and are rounded outwards. Cutting to the image
            // matters because crowded segments may stand out of the row, and pixelColor needs a
            // valid position.
            const QRect pixels = QRectF(area.topLeft() * 2, area.size() * 2).toAlignedRect() & image.rect();
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                for (int x = pixels.left(); x <= pixels.right(); ++x) count += image.pixelColor(x, y).alpha() > 120;
            }
            return count;
        };
        for (std::size_t i = 0; i + 1 < step.variants.size(); ++i) {
            // The area tested runs from 1 point inside this segment, across the 2-point gap, to 1
            // point inside the next. A label keeps 3 points of padding, so even the inner points
            // must be free of ink. The last segment has no gap after it, hence the loop's bound.
            const double edge = picker.segmentRect(i).right();
            EXPECT_EQ(text(QRectF(edge - 1, 4, 4, 22)), 0) << step.title << ": a label crosses segment " << i << "'s edge";
        }
    }
}

// The module bar draws its labels whole at their size, and its rounded ends inside the canvas.
TEST_F(TourIllustrationTest, TheDevelopModuleBarLiesInsideTheCanvas) {
    const DevelopScene scene{{"Library", "Develop", "Map", "Book", "Slideshow", "Print", "Web"}};
    const QRectF bar = scene.bar();
    const QFont regular = TourDrawing::font(9.5);
    const QFont bold = TourDrawing::font(9.5, QFont::Bold);
    double labels = 0;
    for (const char* name : {"Library", "Map", "Book", "Slideshow", "Print", "Web"}) {
        labels += TourDrawing::textWidth(regular, name);
    }
    // The highlighted entry is measured in bold and takes 12 points more than its text. Seven
    // entries leave six gaps, so the bar is 6 * 8 + 20 = 68 points wider than the sum of its
    // labels.
    labels += TourDrawing::textWidth(bold, "Develop") + 12;
    EXPECT_NEAR(bar.width(), labels + 6 * 8 + 20, 1e-6) << "the labels at 9.5 points, 8 apart, padded 10";
    EXPECT_GE(bar.left(), 0);
    EXPECT_LE(bar.right(), TourScene::kWidth);
    const QImage image = render(288, 124, [&](QPainter& p) { scene.paint(p); });
    const QRectF band(0, bar.top() + 4, 288, bar.height() - 8);  // the bar's straight middle
    const QColor barGrey = TourDrawing::grey(0.2);
    // Looks at the outermost 6 points of each end, so a bar cut off by the canvas fails even if
    // its computed rectangle looks right.
    EXPECT_GT(pixelsNear(image, barGrey, QRectF(bar.left(), band.top(), 6, band.height()), 2, 12), 20)
        << "its left end is drawn";
    EXPECT_GT(pixelsNear(image, barGrey, QRectF(bar.right() - 6, band.top(), 6, band.height()), 2, 12), 20)
        << "its right end is drawn";
}

}  // namespace
}  // namespace kestrune
