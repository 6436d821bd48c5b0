// One brush control scan at a time, run on the test's thread: its gate, the reuse of what it
// found, the window walk and its areas, the searches by tool, and the miss log.
#include "BrushTest.hpp"

#include "Kestrune/Corrections/BrushSizeScrubController.hpp"

namespace kestrune {
namespace {

using testing::BrushTest;
using Controller = BrushSizeScrubController;

// Runs control scans synchronously and checks what they leave in the cache, how many Accessibility
// reads they cost and what they log. The scan helper builds the input, takes the slot and settles
// the simulation, so that published snapshots are there for the checks. Cache and slot live as
// long as the fixture, so one scan's findings are what the next scan in the same test may reuse or
// drop. Between scans the tests change the tool, the context record, the window or the clock, and
// reset the message counters just before a scan whose cost matters.
class BrushScanTest : public BrushTest {
protected:
    explicit BrushScanTest(const std::string& tool = "masking") : BrushTest(tool) {}

    // Runs one scan of the size controller (or the feather one) with this test's cache.
    void scan(std::optional<Point> anchor = std::nullopt, bool feather = false, std::int32_t pid = 0) {
        Controller& controller = feather ? Controller::feather() : Controller::shared();
        Controller::ScanInput input;
        input.anchor = anchor;
        input.cache = cache;
        input.controller = controller.weak_from_this();
        input.generation = controller.generation();
        // A pid of 0 stands for the simulated Lightroom; another value points the scan at an
        // element tree the test built itself.
        input.pid = pid ? pid : lightroom().pid();
        input.labels = labels();
        input.featherMode = feather;
        input.slot = slot;
        // The caller takes the slot and the scan gives it back, so a scan must not be started
        // without acquiring it first.
        ASSERT_TRUE(slot->tryAcquire());
        Controller::scan(input);
        EXPECT_FALSE(slot->isTaken()) << "every scan gives its slot back";
        sim().settle();
    }
    std::vector<std::string> log() {
        std::vector<std::string> lines;
        for (const auto& record : sim().logRecords()) {
            if (record.category == "BrushPress") lines.push_back(record.message);
        }
        return lines;
    }

    std::shared_ptr<Controller::Cache> cache = std::make_shared<Controller::Cache>();
    std::shared_ptr<OneSlotSemaphore> slot = std::make_shared<OneSlotSemaphore>();
};

TEST_F(BrushScanTest, TheGateRefusesModulesAndToolsWithoutABrushUnlessAPressIsArmed) {
    scan();
    ASSERT_TRUE(cache->snapshot);
    EXPECT_FALSE(cache->snapshot->control.retouch);
    EXPECT_EQ(cache->snapshot->value, 0.25);
    ASSERT_TRUE(Controller::shared().snapshot()) << "published on the main queue";

    // The pairs fail for different reasons: "print" is refused although its tool is "masking",
    // while "crop" and "circularGradient" are refused inside "develop".
    for (const auto& [module, tool] : {std::pair<std::string, std::string>{"library", ""}, {"develop", "crop"},
                                       {"print", "masking"}, {"develop", "circularGradient"}}) {
        writeContext(tool, module);
        // Context readers cache the record briefly; without this pause the scan could still see
        // the previous module and tool.
        sim().advance(0.11);
        scan();
        sim().accessibility().resetCounters();
        scan();
        // The cache held a snapshot when the round began, from the opening scan or the last
        // round's anchored one, so this also shows that a refusal clears the old result.
        EXPECT_FALSE(cache->snapshot) << module << "/" << tool;
        EXPECT_EQ(sim().accessibility().messageCount(), 0) << module << "/" << tool;
        // With an anchor the same scan proceeds (the masking panel is still shown).
        scan(canvasPoint());
        EXPECT_TRUE(cache->snapshot) << module << "/" << tool;
    }
}

TEST_F(BrushScanTest, TheGeometryIsReusedWhileTheWindowKeepsItsFrameWithinOneAndAHalfPoints) {
    scan();
    ASSERT_TRUE(cache->geometry);
    EXPECT_EQ(cache->geometry->areas, areas()) << "the right-hand panels' scroll area, cut to the main window";
    const Rect frame = lightroom().mainWindowFrame();
    for (const auto& [shift, reused] : {std::pair{1.5, true}, {1.6, false}}) {
        // With the snapshot gone the scan has to search again, so the count of window list reads
        // shows whether the stored geometry was used: none at a shift of 1.5, one at 1.6.
        cache->snapshot.reset();
        lightroom().mainWindowNode()->setFrame(Rect(frame.minX() + shift, frame.minY(), frame.width(), frame.height()));
        sim().accessibility().resetCounters();
        scan();
        EXPECT_EQ(sim().accessibility().readCount(AXAttribute::windows), reused ? 0 : 1) << shift;
        EXPECT_TRUE(cache->snapshot) << shift;
        lightroom().mainWindowNode()->setFrame(frame);
        scan();  // back in place
    }
    // A miss with reused geometry forgets it, so that the next scan walks again.
    cache->snapshot.reset();
    scan();
    // Geometry has to be present before the panel goes; otherwise the last check would pass
    // without anything having been forgotten.
    ASSERT_TRUE(cache->geometry);
    cache->snapshot.reset();
    lightroom().setTool("");  // the panel is gone
    scan();
    EXPECT_FALSE(cache->snapshot);
    EXPECT_FALSE(cache->geometry);
}

TEST_F(BrushScanTest, AWalkCutShortFindsNoWindow) {
    // Ten groups of 100 elements in the photo area: more than the walk's 800.
    for (int group = 0; group < 10; ++group) {
        // Each round adds 101 elements, the group included, so the ten rounds make 1010.
        auto node = lightroom().mainWindowNode()->addChild(AXRole::group);
        for (int i = 0; i < 100; ++i) node->addChild(AXRole::staticText);
    }
    scan();
    // A walk that hits its limit stores nothing, rather than the part of the window it had seen.
    EXPECT_FALSE(cache->geometry);
    EXPECT_FALSE(cache->snapshot);
    ASSERT_FALSE(log().empty());
    // rfind with position 0 matches at the start only, which leaves the counts and timings later
    // in the line unchecked.
    EXPECT_EQ(log().back().rfind("mode=size scan=miss tool=masking window=false areas=0 reused=false", 0), 0u) << log().back();
}

TEST_F(BrushScanTest, OnlyScrollAreasWiderThan100AndHigherThan40InsideTheMainWindowAreProbed) {
    constexpr int kPid = 4242;
    auto root = sim().accessibility().application(kPid);
    // The smaller window comes first in the tree, so the check on the main window fails if the
    // first one is simply taken.
    auto small = root->addChild(AXRole::window);
    small->setFrame(Rect(0, 0, 100, 100));
    auto window = root->addChild(AXRole::window);
    window->setFrame(Rect(0, 0, 800, 600));
    window->addChild(AXRole::scrollArea)->setFrame(Rect(10, 10, 100, 200));   // 100 wide
    window->addChild(AXRole::scrollArea)->setFrame(Rect(10, 300, 200, 40));   // 40 high
    // It spans x 700 to 900 and the window ends at 800, which leaves exactly 100, and the width
    // must be greater than that. The next one, from 650 to 950, keeps 150 and passes.
    window->addChild(AXRole::scrollArea)->setFrame(Rect(700, 100, 200, 100)); // 100 wide inside the window
    window->addChild(AXRole::scrollArea)->setFrame(Rect(650, 100, 300, 100)); // cut to 150 wide
    window->addChild("AXTable")->addChild(AXRole::scrollArea)->setFrame(Rect(200, 200, 300, 300));  // not entered
    removeContext();
    sim().advance(0.11);
    scan(std::nullopt, false, kPid);
    // The tree has no sliders, so this scan is a miss, yet the geometry stays because it came from
    // a fresh walk and was not reused.
    ASSERT_TRUE(cache->geometry);
    EXPECT_TRUE(axEqual(cache->geometry->main, element(window)));
    EXPECT_EQ(cache->geometry->areas, std::vector<Rect>{Rect(650, 100, 150, 100)});
}

TEST_F(BrushScanTest, ASnapshotIsReusedOnlyForTheToolItWasFoundFor) {
    scan();
    ASSERT_TRUE(cache->snapshot);
    const AXElementRef masking = cache->snapshot->control.slider;
    changeTool("dust");
    scan();
    ASSERT_TRUE(cache->snapshot);
    EXPECT_EQ(cache->snapshot->control.retouch, RetouchBrushParameter::size);
    // The masking panel's size reads 0.25, so 0.2 shows that the value comes from the Spot Removal
    // panel too, not just the control.
    EXPECT_EQ(cache->snapshot->value, 0.2);
    // Back to the masking brush: the Spot Removal snapshot is not reused.
    changeTool("masking");
    scan();
    ASSERT_TRUE(cache->snapshot);
    EXPECT_FALSE(cache->snapshot->control.retouch);
    EXPECT_FALSE(axEqual(cache->snapshot->control.slider, masking)) << "the panel was rebuilt";
}

TEST_F(BrushScanTest, WithoutAKeyboardContextNeitherTheGateNorTheTreeWalkApplies) {
    panel().switches().treeWalkOnly = true;
    panel().rebuild();
    scan();
    EXPECT_TRUE(cache->snapshot) << "the tree walk finds the masking panel";
    cache->snapshot.reset();
    removeContext();
    sim().advance(0.11);
    // The geometry from the first scan is still in the cache, and the counters start from zero so
    // that its reuse shows as no window list read.
    sim().accessibility().resetCounters();
    scan();
    EXPECT_FALSE(cache->snapshot);
    EXPECT_EQ(sim().accessibility().readCount(AXAttribute::windows), 0) << "the stored geometry, and no window list for a walk";
}

TEST_F(BrushScanTest, MissesAreLoggedAtMostOnceEveryTwoSecondsAcrossBothScrubs) {
    lightroom().setTool("");
    writeContext("");
    sim().advance(0.11);
    scan();
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0],
              "mode=size scan=miss tool= window=true areas=1 reused=false ms=0 probes=101 sliders=10 size-sliders=0 "
              "captions=0 pairs=0 timed-out=false areas=1140,78,300x810");
    // Still inside the two seconds, so neither the size scan nor the feather scan adds a line: the
    // limit is shared by both.
    sim().advance(1.9);
    scan();
    scan(std::nullopt, true);
    EXPECT_EQ(log().size(), 1u);
    // 1.9 + 0.11 = 2.01 seconds after the first line, logging is allowed again. The dash in tool=-
    // means no usable record, whereas the empty tool= above came from a record that names no tool.
    sim().advance(0.11);  // the plug-in's record is now too old: no tool
    scan(std::nullopt, true);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[1].rfind("mode=feather scan=miss tool=- window=true areas=1 reused=true", 0), 0u) << log()[1];
}

class SpotRemovalScanTest : public BrushScanTest {
protected:
    SpotRemovalScanTest() : BrushScanTest("dust") {}
};

TEST_F(SpotRemovalScanTest, TheFeatherScanStartsBelowTheSizeScrubsRecentSizeSlider) {
    // The size scrub's snapshot, as its own scan published it.
    scan();
    // The hint is read from the controller, not from the cache, so it depends on the scan helper
    // having settled the main queue.
    auto hint = Controller::shared().recentRetouchSize();
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->control.retouch, RetouchBrushParameter::size);

    Controller::ScanInput input;
    // A cache of its own keeps the geometry stored by the size scan out of reach, so the absence
    // of window reads below must come from the hint.
    input.cache = std::make_shared<Controller::Cache>();
    input.controller = Controller::feather().weak_from_this();
    input.pid = lightroom().pid();
    input.retouchHint = hint;
    input.labels = labels();
    input.featherMode = true;
    input.slot = slot;
    ASSERT_TRUE(slot->tryAcquire());
    sim().accessibility().resetCounters();
    Controller::scan(input);
    ASSERT_TRUE(input.cache->snapshot);
    EXPECT_EQ(input.cache->snapshot->control.retouch, RetouchBrushParameter::feather);
    EXPECT_EQ(input.cache->snapshot->value, 0.5);
    EXPECT_EQ(sim().accessibility().readCount(AXAttribute::windows), 0) << "no window walk was needed";

    // A second later the size snapshot is no hint any more.
    sim().advance(1.0);
    EXPECT_FALSE(Controller::shared().recentRetouchSize());
}

}  // namespace
}  // namespace kestrune
