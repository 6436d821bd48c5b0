// Finding, reading and re-validating Lightroom's brush sliders: the masking brush panel by hit
// tests and by a walk of the tree, Spot Removal's panel, and the geometric rules they share.
#include "BrushTest.hpp"

#include "Kestrune/Corrections/WindowHitOwnership.hpp"

#include <unistd.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

using testing::BrushTest;

class MaskingBrushTest : public BrushTest {};

TEST_F(MaskingBrushTest, HitTestsFindTheSizeAndFeatherSlidersAndReadThem) {
    BrushSizeControl::Trace trace;
    auto size = BrushSizeControl::discover(app(), areas(), labels(), false, deadline(), trace);
    ASSERT_TRUE(size);
    EXPECT_TRUE(axEqual(size->slider, slider("Size")));
    EXPECT_TRUE(axEqual(size->size, caption("Size")));
    EXPECT_TRUE(axEqual(size->feather, caption("Feather")));
    EXPECT_TRUE(axEqual(size->flow, caption("Flow")));
    EXPECT_EQ(size->minimum, 0.001);
    EXPECT_EQ(size->upper, 1);
    EXPECT_FALSE(size->hidden);
    EXPECT_FALSE(size->retouch);
    EXPECT_EQ(size->read(), 0.25);
    // The first probe lies above the first row, the second reaches the Size slider.
    EXPECT_EQ(trace.probes, 2);
    EXPECT_EQ(trace.sliders, 1);
    EXPECT_EQ(trace.sizeSliders, 1);
    EXPECT_EQ(trace.captions, 1);
    EXPECT_EQ(trace.pairs, 1);
    EXPECT_FALSE(trace.timedOut);

    auto feather = BrushSizeControl::discover(app(), areas(), labels(), true, deadline(), trace);
    ASSERT_TRUE(feather);
    EXPECT_TRUE(axEqual(feather->slider, slider("Feather")));
    EXPECT_EQ(feather->minimum, 0);
    EXPECT_EQ(feather->read(), 0.5);

    // Lightroom's own changes are read; a panel that is gone reads as nothing.
    panel().setValue("masking", "Size", 0.6);
    EXPECT_EQ(size->read(), 0.6);
    lightroom().setTool("loupe");
    EXPECT_FALSE(size->read());
    EXPECT_FALSE(BrushSizeControl::discover(app(), areas(), labels(), false, deadline(), trace));
}

TEST_F(MaskingBrushTest, RangesAreEqualWithinOneHundredThousandth) {
    struct Case {
        double sizeMinimum, sizeMaximum, featherMinimum;
        bool size, feather;
    };
    const Case cases[] = {
        {0.001, 1, 0, true, true},
        {0.001005, 1.000005, 0.001, true, true},     // within 1e-5; a Feather minimum up to 0.001 inclusive
        {0.00102, 1, 0, false, false},              // Feather is found below a Size slider only
        {0, 1, 0, false, false},                    // a minimum of 0 is no Size slider
        {0.001, 1.00002, 0, false, false},
        {0.001, 1, 0.0011, true, false},            // a Feather minimum above 0.001
        {0.001, 1, -0.0001, true, false},
    };
    for (const auto& c : cases) {
        panel().sliderNode("Size")->set("AXMinValue", c.sizeMinimum)->set("AXMaxValue", c.sizeMaximum);
        panel().sliderNode("Feather")->set("AXMinValue", c.featherMinimum);
        BrushSizeControl::Trace trace;
        EXPECT_EQ(BrushSizeControl::discover(app(), areas(), labels(), false, deadline(), trace).has_value(), c.size)
            << c.sizeMinimum << " " << c.sizeMaximum;
        EXPECT_EQ(BrushSizeControl::discover(app(), areas(), labels(), true, deadline(), trace).has_value(), c.feather)
            << c.featherMinimum;
    }
}

TEST_F(MaskingBrushTest, TheFeatherSliderMustLieBelowTheSizeSlidersCentre) {
    auto node = panel().sliderNode("Feather");
    Rect frame = *node->frame();
    node->setFrame(Rect(frame.midX() + 6, frame.minY(), frame.width() / 2, frame.height()));
    BrushSizeControl::Trace trace;
    EXPECT_FALSE(BrushSizeControl::discover(app(), areas(), labels(), true, deadline(), trace));
    EXPECT_EQ(trace.pairs, 3) << "Size, Feather and Flow captions were found at each probe on the Size slider";
    EXPECT_TRUE(BrushSizeControl::discover(app(), areas(), labels(), false, deadline(), trace));
}

TEST_F(MaskingBrushTest, OwnWindowsHideTheSlidersAndTheDeadlineStopsTheSearch) {
    // The banner over the panel: no hit test goes through it.
    Rect group = *panel().groupNode()->frame();
    OwnWindow banner;
    banner.frame = group;
    banner.level = 3;
    int number = sim().windowServer().addOwnWindow(banner);
    BrushSizeControl::Trace trace;
    EXPECT_FALSE(BrushSizeControl::discover(app(), areas(), labels(), false, deadline(), trace));
    EXPECT_EQ(trace.sizeSliders, 0);
    sim().windowServer().removeOwnWindow(number);

    // Each message costs 2 ms: the deadline passes while the Size caption is looked for.
    lightroom().setLatency(0.002);
    const double limit = deadline(0.02);
    trace = {};
    EXPECT_FALSE(BrushSizeControl::discover(app(), areas(), labels(), false, limit, trace));
    EXPECT_TRUE(trace.timedOut);
    EXPECT_EQ(trace.captions, 0);
    EXPECT_LT(sim().clock().uptime(), limit + 0.002 + 1e-9) << "nothing is sent once the deadline is reached";
}

TEST_F(MaskingBrushTest, WithoutATranslationNoCaptionMatches) {
    lightroom().setAppleLanguages(std::vector<std::string>{"de"});
    lightroom().restart(true);
    writeContext("masking");
    sim().advance(0.6);  // the labels follow the new process
    ASSERT_EQ(labels().language(), "de");
    EXPECT_EQ(BrushSizeAX{deadline()}.captionText(caption("Size")), "Größe");
    BrushSizeControl::Trace trace;
    auto found = BrushSizeControl::discover(app(), areas(), labels(), false, deadline(), trace);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->read(), 0.25);

    auto translations = labels().translations();
    translations.erase("AgDevelop/Toolbar/Localized/BrushFlow");
    BrushSizeControl control = *found;
    control.labels = LightroomLabels(translations, "de");
    EXPECT_FALSE(control.read());
    EXPECT_FALSE(BrushSizeControl::discover(app(), areas(), control.labels, false, deadline(), trace));
    panel().switches().treeWalkOnly = true;
    panel().rebuild();
    EXPECT_FALSE(BrushSizeControl::discoverHidden(app(), windows(), control.labels, false, deadline()));
    EXPECT_TRUE(BrushSizeControl::discoverHidden(app(), windows(), labels(), false, deadline()));
}

TEST_F(MaskingBrushTest, APanelOutOfReachOfHitTestsIsFoundByWalkingTheTree) {
    panel().switches().treeWalkOnly = true;
    panel().rebuild();
    BrushSizeControl::Trace trace;
    EXPECT_FALSE(BrushSizeControl::discover(app(), areas(), labels(), false, deadline(), trace));
    for (bool feather : {false, true}) {
        auto found = BrushSizeControl::discoverHidden(app(), windows(), labels(), feather, deadline());
        ASSERT_TRUE(found) << feather;
        EXPECT_TRUE(found->hidden);
        EXPECT_TRUE(axEqual(found->slider, slider(feather ? "Feather" : "Size")));
        EXPECT_TRUE(axEqual(found->density, caption("Density")));
        EXPECT_EQ(found->minimum, feather ? 0 : 0.001);
        EXPECT_EQ(found->read(), feather ? 0.5 : 0.25);
    }
    // Re-validation checks the captions' geometry: a Flow caption 3 points out of the column fails.
    auto found = BrushSizeControl::discoverHidden(app(), windows(), labels(), false, deadline());
    auto flow = panel().captionNode("Flow");
    Rect frame = *flow->frame();
    flow->setFrame(Rect(frame.minX() + 3, frame.minY(), frame.width(), frame.height()));
    EXPECT_FALSE(found->read());
    flow->setFrame(Rect(frame.minX() + 2.9, frame.minY(), frame.width(), frame.height()));
    EXPECT_EQ(found->read(), 0.25);
}

TEST(BrushGeometryTest, CaptionColumnsAndScanOrder) {
    struct Case {
        const char* name;
        std::vector<Rect> frames;
        bool column;
    };
    const Case cases[] = {
        {"empty", {}, false},
        {"one caption", {Rect(10, 10, 50, 20)}, true},
        {"rows 30 apart", {Rect(10, 10, 50, 20), Rect(10, 40, 50, 20), Rect(12.9, 70, 40, 20)}, true},
        {"39.9 apart", {Rect(10, 10, 50, 20), Rect(10, 49.9, 50, 20)}, true},
        {"40 apart", {Rect(10, 10, 50, 20), Rect(10, 50, 50, 20)}, false},
        {"equal tops", {Rect(10, 10, 50, 20), Rect(10, 10, 50, 20)}, false},
        {"upwards", {Rect(10, 40, 50, 20), Rect(10, 10, 50, 20)}, false},
        {"left edge 3 points off", {Rect(10, 10, 50, 20), Rect(13, 40, 50, 20)}, false},
        {"off the first caption, not the previous", {Rect(10, 10, 50, 20), Rect(12, 40, 50, 20), Rect(13.5, 70, 50, 20)},
         false},
    };
    for (const auto& c : cases) EXPECT_EQ(BrushSizeControl::captionColumn(c.frames), c.column) << c.name;

    const Rect narrowLeft(0, 0, 300, 100), narrowRight(700, 0, 600, 100), wideLeft(0, 0, 601, 100),
        wideRight(900, 0, 700, 100), narrowRightTwin(1000, 50, 300, 100);
    EXPECT_EQ(BrushSizeControl::scanOrder({wideLeft, narrowLeft, wideRight, narrowRight, narrowRightTwin}),
              (std::vector<Rect>{narrowRight, narrowRightTwin, narrowLeft, wideRight, wideLeft}));
}

// A small window of another process, laid out by the test: a scroll area with captions and sliders.
class BrushProbeTest : public testing::PlatformTest {
protected:
    static constexpr int kPid = 4242;
    BrushProbeTest() {
        auto root = sim().accessibility().application(kPid);
        window = root->addChild(AXRole::window);
        window->setFrame(Rect(0, 0, 800, 600));
        area = window->addChild(AXRole::scrollArea);
        area->setFrame(Rect(100, 0, 300, 600));
    }
    AXElementRef app() { return platform().accessibilityElements.createApplication(kPid); }
    SimulatedAXNode::Ptr text(const std::string& value, const Rect& frame) {
        return area->addChild(AXRole::staticText)->set(AXAttribute::value, value)->setFrame(frame);
    }
    SimulatedAXNode::Ptr slider(const Rect& frame, double minimum, double maximum, double value) {
        return area->addChild(AXRole::slider)
            ->setFrame(frame)
            ->set("AXMinValue", minimum)
            ->set("AXMaxValue", maximum)
            ->set(AXAttribute::value, value)
            ->setSettable(AXAttribute::value, true);
    }
    LightroomLabels english() { return LightroomLabels({}, "en"); }
    double deadline() { return sim().clock().uptime() + 0.25; }

    SimulatedAXNode::Ptr window, area;
};

TEST_F(BrushProbeTest, ProbesReachTheBottomEdgeLessThreeAndTheColumnScanItsEndExactly) {
    for (double height : {95.0, 94.9}) {
        BrushSizeControl::Trace trace;
        EXPECT_FALSE(BrushSizeControl::discover(app(), {Rect(100, 0, 300, height)}, english(), false, deadline(), trace));
        // y = 4, 12, …, 92: 92 lies on the bottom edge less 3 of a 95-point area.
        EXPECT_EQ(trace.probes, height == 95.0 ? 12 : 11) << height;
    }

    // A Size slider at y 10...30 (centre 20); its captions 30 points to the left; the Flow
    // caption only at y 130, which is the centre plus 110.
    slider(Rect(200, 10, 150, 20), 0.001, 1, 0.4);
    text("Size", Rect(150, 10, 44, 20));
    text("Feather", Rect(150, 40, 44, 20));
    auto flow = text("Flow", Rect(150, 130, 44, 1));
    BrushSizeControl::Trace trace;
    auto found = BrushSizeControl::discover(app(), {Rect(100, 0, 300, 400)}, english(), false, deadline(), trace);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->read(), 0.4);
    // One point further down the column scan no longer reaches it.
    flow->setFrame(Rect(150, 131, 44, 1));
    trace = {};
    EXPECT_FALSE(BrushSizeControl::discover(app(), {Rect(100, 0, 300, 400)}, english(), false, deadline(), trace));
    EXPECT_EQ(trace.captions, 3) << "the probes at y 12, 20 and 28 each reach the slider and its caption";
    EXPECT_EQ(trace.pairs, 0);
    // The area's bottom edge less 2 bounds it too.
    flow->setFrame(Rect(150, 125, 44, 1));
    EXPECT_TRUE(BrushSizeControl::discover(app(), {Rect(100, 0, 300, 127)}, english(), false, deadline(), trace));
    EXPECT_FALSE(BrushSizeControl::discover(app(), {Rect(100, 0, 300, 126.9)}, english(), false, deadline(), trace));
}

TEST_F(BrushProbeTest, TheNextCaptionBelowMustBeStrictlyBelowInTheSameColumn) {
    // The tree walk pairs each Size caption with the nearest Feather, Flow and Density below it.
    auto size = text("Size", Rect(150, 100, 44, 20));
    text("Feather", Rect(150, 100, 44, 20));  // level with Size: not below
    auto feather = text("Feather", Rect(152.5, 130, 44, 20));
    text("Flow", Rect(150, 160, 44, 20));
    auto density = text("Density", Rect(150, 190, 44, 20));
    slider(Rect(200, 100, 150, 20), 0.001, 1, 0.3);
    auto found = BrushSizeControl::discoverHidden(app(), {sim().accessibility().elementFor(window)}, english(), false,
                                                  deadline());
    ASSERT_TRUE(found);
    EXPECT_TRUE(axEqual(found->feather, sim().accessibility().elementFor(feather)));
    EXPECT_EQ(found->read(), 0.3);

    density->setFrame(Rect(150, 200, 44, 20));  // 40 points below Flow
    EXPECT_FALSE(BrushSizeControl::discoverHidden(app(), {sim().accessibility().elementFor(window)}, english(), false,
                                                  deadline()));
    density->setFrame(Rect(150, 190, 44, 20));
    feather->setFrame(Rect(153, 130, 44, 20));  // 3 points out of the Size caption's column
    EXPECT_FALSE(BrushSizeControl::discoverHidden(app(), {sim().accessibility().elementFor(window)}, english(), false,
                                                  deadline()));
    // A caption longer than 23 characters is no caption.
    feather->setFrame(Rect(150, 130, 44, 20));
    size->set(AXAttribute::value, "Size                    x");
    EXPECT_FALSE(BrushSizeControl::discoverHidden(app(), {sim().accessibility().elementFor(window)}, english(), false,
                                                  deadline()));
}

class SpotRemovalTest : public BrushTest {
protected:
    SpotRemovalTest() : BrushTest("dust") {}
    std::optional<BrushSizeControl> find(RetouchBrushParameter parameter) {
        return BrushSizeControl::discoverRetouch(app(), areas(), labels(), parameter, deadline());
    }
};

TEST_F(SpotRemovalTest, RawRangesAreNormalisedAndCheckedOnEveryRead) {
    auto size = find(RetouchBrushParameter::size);
    ASSERT_TRUE(size);
    EXPECT_TRUE(axEqual(size->slider, slider("Size")));
    EXPECT_EQ(size->retouch, RetouchBrushParameter::size);
    EXPECT_EQ(size->upper, 500);
    EXPECT_EQ(size->minimum, 1.0 / 500);
    EXPECT_FALSE(size->feather);
    EXPECT_EQ(size->readRetouch(), 0.2);
    EXPECT_EQ(size->read(), 0.2) << "read() of a Spot Removal control reads it as such";
    panel().setValue("dust", "Size", 250);
    EXPECT_EQ(size->readRetouch(), 0.5);

    auto feather = find(RetouchBrushParameter::feather);
    ASSERT_TRUE(feather);
    EXPECT_TRUE(axEqual(feather->slider, slider("Feather")));
    EXPECT_TRUE(axEqual(feather->size, caption("Feather")));
    EXPECT_TRUE(axEqual(feather->feather, caption("Feather")));
    EXPECT_EQ(feather->readRetouch(), 0.5);
    EXPECT_TRUE(feather->retouchFeatherIsVisible());

    // Lightroom's changed range no longer matches the control; a maximum over 1000 is never a slider.
    panel().sliderNode("Size")->set("AXMaxValue", 1200.0);
    EXPECT_FALSE(size->readRetouch());
    EXPECT_FALSE(find(RetouchBrushParameter::size));
    // A Feather control without its caption cannot be re-validated.
    BrushSizeControl captionless = *feather;
    captionless.feather = nullptr;
    EXPECT_FALSE(captionless.readRetouch());
    EXPECT_FALSE(captionless.retouchFeatherIsVisible());
}

TEST_F(SpotRemovalTest, SlidersWithOddValuesAreSkipped) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        AXValue minimum, maximum, value;
    };
    const Case cases[] = {
        {"a text minimum", AXValue("1"), AXValue(500.0), AXValue(100.0)},
        {"a minimum that is not finite", AXValue(nan), AXValue(500.0), AXValue(100.0)},
        {"a maximum that is not finite", AXValue(1.0), AXValue(std::numeric_limits<double>::infinity()), AXValue(100.0)},
        {"a negative minimum", AXValue(-1.0), AXValue(500.0), AXValue(100.0)},
        {"the maximum equal to the minimum", AXValue(500.0), AXValue(500.0), AXValue(500.0)},
        {"the maximum below the minimum", AXValue(500.0), AXValue(1.0), AXValue(100.0)},
        {"a maximum over 1000", AXValue(1.0), AXValue(1000.5), AXValue(100.0)},
        {"a value that is no number", AXValue(1.0), AXValue(500.0), AXValue("100")},
        {"a value that is not finite", AXValue(1.0), AXValue(500.0), AXValue(nan)},
        {"a value outside the range", AXValue(1.0), AXValue(500.0), AXValue(501.0)},
    };
    auto node = panel().sliderNode("Size");
    for (const auto& c : cases) {
        node->set("AXMinValue", c.minimum)->set("AXMaxValue", c.maximum)->set(AXAttribute::value, c.value);
        EXPECT_FALSE(find(RetouchBrushParameter::size)) << c.name;
    }
    node->set("AXMinValue", 1.0)->set("AXMaxValue", 1000.0)->set(AXAttribute::value, 250.0);
    auto found = find(RetouchBrushParameter::size);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->readRetouch(), 0.25);
    // A control found earlier fails once its slider turns odd.
    node->set(AXAttribute::value, "250");
    EXPECT_FALSE(found->readRetouch());
    node->set(AXAttribute::value, 250.0)->setSettable(AXAttribute::value, false);
    EXPECT_FALSE(found->readRetouch()) << "a slider that cannot be set";
}

TEST_F(SpotRemovalTest, TheFeatherBelowSizeIsFoundAtOnceAndNotPastOpacity) {
    auto size = find(RetouchBrushParameter::size);
    ASSERT_TRUE(size);
    auto below = size->findRetouchFeather(deadline(0.045));
    ASSERT_TRUE(below);
    EXPECT_TRUE(axEqual(below->first.slider, slider("Feather")));
    EXPECT_TRUE(axEqual(below->first.size, caption("Size")));
    EXPECT_TRUE(axEqual(below->first.feather, caption("Feather")));
    EXPECT_EQ(below->first.retouch, RetouchBrushParameter::feather);
    EXPECT_EQ(below->second, 0.5);

    // Only a Size control looks below itself, and the others send nothing.
    sim().accessibility().resetCounters();
    EXPECT_FALSE(below->first.findRetouchFeather(deadline()));
    BrushSizeControl masking = *size;
    masking.retouch.reset();
    EXPECT_FALSE(masking.findRetouchFeather(deadline()));
    EXPECT_EQ(sim().accessibility().messageCount(), 0);

    // Opacity right under Size: the search ends at its caption, with time left, and the Feather
    // control found before no longer shows.
    panel().switches().featherHidden = true;
    panel().rebuild();
    EXPECT_FALSE(below->first.retouchFeatherIsVisible());
    size = find(RetouchBrushParameter::size);
    ASSERT_TRUE(size);
    EXPECT_FALSE(find(RetouchBrushParameter::feather));
    sim().accessibility().resetCounters();
    EXPECT_FALSE(size->findRetouchFeather(deadline(0.045)));
    // The Size slider's own check, the points down to the Opacity slider, and two caption offsets:
    // far fewer than the 14 points with their six offsets each.
    EXPECT_LT(sim().accessibility().hitTestCount(), 14);
}

TEST_F(SpotRemovalTest, CaptionsAreReadFromTheirValueThenTheirTitle) {
    panel().switches().captionText = SimulatedLightroomBrushPanel::CaptionText::titleWithOtherValue;
    panel().rebuild();
    const BrushSizeAX io{deadline()};
    EXPECT_TRUE(io.matchesRetouch(caption("Feather"), RetouchBrushParameter::feather, labels()));
    EXPECT_FALSE(io.matchesRetouch(caption("Feather"), RetouchBrushParameter::size, labels()));
    // The Opacity test, like the masking brush's captions, reads the title only without a text value.
    EXPECT_FALSE(io.matchesOpacity(caption("Opacity"), labels()));
    EXPECT_FALSE(BrushCaptionRow::feather.matches(io.captionText(caption("Feather")), labels()));
    auto feather = find(RetouchBrushParameter::feather);
    ASSERT_TRUE(feather);
    EXPECT_EQ(feather->readRetouch(), 0.5);

    panel().switches().captionText = SimulatedLightroomBrushPanel::CaptionText::title;
    panel().rebuild();
    EXPECT_TRUE(io.matchesOpacity(caption("Opacity"), labels()));
    EXPECT_TRUE(BrushCaptionRow::retouchSize.matches(io.captionText(caption("Size")), labels()));
}

TEST_F(SpotRemovalTest, TheTreeWalkFindsSpotRemovalButNeverTheMaskingBrush) {
    panel().switches().treeWalkOnly = true;
    panel().rebuild();
    EXPECT_FALSE(find(RetouchBrushParameter::size));
    for (auto parameter : {RetouchBrushParameter::size, RetouchBrushParameter::feather}) {
        auto found = BrushSizeControl::discoverRetouchHidden(app(), windows(), labels(), parameter, deadline());
        ASSERT_TRUE(found);
        EXPECT_TRUE(found->hidden);
        EXPECT_TRUE(axEqual(found->slider, slider(parameter == RetouchBrushParameter::size ? "Size" : "Feather")));
        EXPECT_EQ(found->readRetouch(), parameter == RetouchBrushParameter::size ? 0.2 : 0.5);
        EXPECT_EQ(found->retouchFeatherIsVisible(), true);
    }
    // The masking brush panel has Size and Feather captions too, with Flow right below.
    lightroom().setTool("masking");
    EXPECT_FALSE(BrushSizeControl::discoverRetouchHidden(app(), windows(), labels(), RetouchBrushParameter::size,
                                                         deadline()));
    EXPECT_TRUE(BrushSizeControl::discoverHidden(app(), windows(), labels(), false, deadline()));
}

TEST_F(MaskingBrushTest, WindowOwnershipAnswersOnlyForTheProcessOnTop) {
    const std::int32_t pid = lightroom().pid();
    // The photo area answers with the main window itself while a brush tool is active.
    EXPECT_TRUE(axEqual(WindowHitOwnership::element(canvasPoint(), pid), mainWindow()));
    EXPECT_TRUE(axEqual(BrushSizeAX{deadline()}.hit(app(), canvasPoint()), mainWindow()));
    EXPECT_FALSE(WindowHitOwnership::element(canvasPoint(), pid + 1));
    const Point onSlider{panel().sliderNode("Size")->frame()->midX(), panel().sliderNode("Size")->frame()->midY()};
    EXPECT_TRUE(axEqual(WindowHitOwnership::element(onSlider, pid), slider("Size")));

    // Another application's window on top, then one of this application's own.
    int other = sim().windowServer().addWindow(SimulatedWindow{0, 901, "Other", 0, Rect(500, 300, 300, 300), 1.0, true, ""});
    EXPECT_FALSE(WindowHitOwnership::element(canvasPoint(), pid));
    sim().windowServer().removeWindow(other);
    OwnWindow widget;
    widget.frame = Rect(500, 300, 300, 300);
    int own = sim().windowServer().addOwnWindow(widget);
    EXPECT_FALSE(WindowHitOwnership::element(canvasPoint(), pid));
    EXPECT_FALSE(BrushSizeAX{deadline()}.hit(app(), canvasPoint()));
    sim().windowServer().removeOwnWindow(own);

    // Outside a brush tool the photo area has elements of its own.
    lightroom().setTool("");
    auto hit = WindowHitOwnership::element(canvasPoint(), pid);
    ASSERT_TRUE(hit);
    EXPECT_FALSE(axEqual(hit, mainWindow()));
}

}  // namespace
}  // namespace kestrune
