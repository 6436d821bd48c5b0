// The "Masks" header: its click context, the caption's ink, the exposed and the drawn header under
// a point, and the header's highlight with its watch.
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/EventMonitor/DevelopLabelSearch.hpp"
#include "Kestrune/EventMonitor/MaskGroupClickContext.hpp"
#include "Kestrune/EventMonitor/MaskGroupHeaderTarget.hpp"
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Widget/TrackedEditsTest.hpp"
#include "Platform/Files.hpp"
#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

using Labels = SimulatedLightroomDevelopLabels;
namespace Type = SessionEventType;

constexpr const char* kMaskGeneration = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(MaskGroupClickContextTest, TheThreeRecordsMustDescribeOneIdleRecordingRunWithSeveralPhotos) {
    // State lines: 0 "v1", 1 time, 2 selected, 3 recorded, 4 recording, 5 idle, 6 error, 7 "v3",
    // 8 owner, 9 "dispatch-v1", 10 taken, 11 completed, 12 rejected.
    struct State {
        std::string time = "99.5", selected = "3", recorded = "2", recording = "recording", idle = "idle", error,
                    owner = "photo-1", taken, completed, version = "v1";
        std::string text() const {
            return version + "\n" + time + "\n" + selected + "\n" + recorded + "\n" + recording + "\n" + idle + "\n" + error +
                   "\nv3\n" + owner + "\ndispatch-v1\n" + taken + "\n" + completed + "\n";
        }
    };
    auto selection = [](std::string selected = "3", std::string owner = "photo-1") {
        return std::string("visual-selection-v1\n") + kMaskGeneration + "\n99.8\n" + selected + "\n" + owner;
    };
    const double now = 100.0;
    const MaskGroupClickContext expected{kMaskGeneration, "photo-1", 3};
    EXPECT_EQ(expected.command(), std::string("tracked:masks:") + kMaskGeneration + ":3:photo-1");

    auto with = [](auto change) {
        State state;
        change(state);
        return state.text();
    };
    struct Case {
        const char* what;
        std::string state;
        std::string generation = kMaskGeneration;
        std::string visual;
        bool accepted;
    };
    const Case cases[] = {
        {"fresh", State().text(), kMaskGeneration, selection(), true},
        {"1.5 s old", with([](State& s) { s.time = "98.5"; }), kMaskGeneration, selection(), true},
        {"1.6 s old", with([](State& s) { s.time = "98.4"; }), kMaskGeneration, selection(), false},
        {"ahead of now", with([](State& s) { s.time = "100.1"; }), kMaskGeneration, selection(), false},
        {"paused", with([](State& s) { s.recording = "paused"; }), kMaskGeneration, selection(), false},
        {"busy", with([](State& s) { s.idle = "busy"; }), kMaskGeneration, selection(), false},
        {"an error", with([](State& s) { s.error = "Catalog is read-only"; }), kMaskGeneration, selection(), false},
        {"one photo", with([](State& s) { s.selected = "1"; }), kMaskGeneration, selection("1"), false},
        {"negative recorded count", with([](State& s) { s.recorded = "-1"; }), kMaskGeneration, selection(), false},
        {"owner with a slash", with([](State& s) { s.owner = "a/b"; }), kMaskGeneration, selection("3", "a/b"), false},
        {"owner with a tab", with([](State& s) { s.owner = "a\tb"; }), kMaskGeneration, selection("3", "a\tb"), false},
        {"empty owner", with([](State& s) { s.owner = ""; }), kMaskGeneration, selection("3", ""), false},
        {"another version", with([](State& s) { s.version = "v2"; }), kMaskGeneration, selection(), false},
        {"a copy request under way", with([](State& s) { s.taken = "A"; }), kMaskGeneration, selection(), false},
        {"a copy request done", with([](State& s) { s.taken = s.completed = "A"; }), kMaskGeneration, selection(), true},
        {"visual selection of another photo", State().text(), kMaskGeneration, selection("3", "photo-2"), false},
        {"visual selection of another count", State().text(), kMaskGeneration, selection("4"), false},
        {"generation with a line break", State().text(), std::string(kMaskGeneration) + "\n", selection(), false},
        {"twelve lines", State().text().substr(0, State().text().size() - 1), kMaskGeneration, selection(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto context = MaskGroupClickContext::parse(c.state, c.generation, c.visual, now);
        EXPECT_EQ(context.has_value(), c.accepted);
        if (context && c.accepted) {
            EXPECT_EQ(*context, expected);
        }
    }
}

class MaskCaptionInkTest : public testing::PlatformTest {
protected:
    void SetUp() override { MaskGroupHeaderTarget::forgetCachedFont(); }
    void TearDown() override { MaskGroupHeaderTarget::forgetCachedFont(); }
    std::filesystem::path write(const std::string& name, const std::string& content) {
        auto path = sim().home().temporary / name;
        Files::writeAtomically(path, content);
        return path;
    }
};

TEST_F(MaskCaptionInkTest, TheInkGrowsWithTheScaleAndSitsOnTheBaseline) {
    auto one = MaskGroupHeaderTarget::captionInkBounds("Masks", 1.0, kSystemFont);
    auto larger = MaskGroupHeaderTarget::captionInkBounds("Masks", 1.25, kSystemFont);
    ASSERT_TRUE(one && larger);
    EXPECT_GT(one->width(), 20);
    EXPECT_LT(one->width(), 60);
    EXPECT_NEAR(larger->width() / one->width(), 1.25, 0.08);
    EXPECT_GT(one->maxY(), 7) << "capitals rise above the baseline (y upward)";
    EXPECT_LT(std::abs(one->minY()), 1.5) << "\"Masks\" has no descender";
    // A descender reaches below the baseline.
    auto descending = MaskGroupHeaderTarget::captionInkBounds("Maskgy", 1.0, kSystemFont);
    ASSERT_TRUE(descending);
    EXPECT_LT(descending->minY(), -1.5);
}

TEST_F(MaskCaptionInkTest, NoInkForBadScalesTextsOrFontFiles) {
    EXPECT_FALSE(MaskGroupHeaderTarget::captionInkBounds("", 1.0, kSystemFont));
    EXPECT_FALSE(MaskGroupHeaderTarget::captionInkBounds("Masks", 0.89, kSystemFont));
    EXPECT_FALSE(MaskGroupHeaderTarget::captionInkBounds("Masks", 1.61, kSystemFont));
    EXPECT_FALSE(MaskGroupHeaderTarget::captionInkBounds(" ", 1.0, kSystemFont)) << "no ink";
    EXPECT_FALSE(MaskGroupHeaderTarget::captionInkBounds("Masks", 1.0, sim().home().temporary / "missing.otf"));
    EXPECT_FALSE(MaskGroupHeaderTarget::captionInkBounds("Masks", 1.0, write("text.otf", "not a font")));
    const auto font = Files::readRegularFile(kSystemFont, MaskGroupHeaderTarget::kMaximumFontFileSize);
    ASSERT_TRUE(font);
    std::string oversized = *font;
    oversized.resize(MaskGroupHeaderTarget::kMaximumFontFileSize + 1, '\0');
    EXPECT_FALSE(MaskGroupHeaderTarget::captionInkBounds("Masks", 1.0, write("big.otf", oversized)));
    auto link = sim().home().temporary / "link.otf";
    std::filesystem::create_symlink(kSystemFont, link);
    EXPECT_FALSE(MaskGroupHeaderTarget::captionInkBounds("Masks", 1.0, link)) << "a link is no regular font file";
}

// The label search over the simulated Lightroom's masking panel.
class MaskGroupHeaderSearchTest : public testing::PlatformTest {
protected:
    MaskGroupHeaderSearchTest() : search(sim().home().pluginExchange()) {
        FrontmostTracker::shared();
        MaskGroupHeaderTarget::forgetCachedFont();
        sim().lightroom().install();
    }
    void startLightroom(const std::vector<std::string>& languages = {"en"}) {
        sim().lightroom().setAppleLanguages(languages);
        sim().lightroom().start(true);
    }
    Labels& panels() { return sim().lightroom().developLabels(); }
    Point onHeader() {
        auto ink = panels().ink(panels().text("AgDevelop/Localized/MaskGroup/Panel/Title"));
        EXPECT_TRUE(ink);
        return ink ? Point{ink->midX(), ink->midY()} : Point{};
    }
    DevelopLabelSearch search;
};

// The exposed header in Lightroom's language, found and remembered with its window.
TEST_F(MaskGroupHeaderSearchTest, AnExposedHeaderIsFoundInLightroomsLanguage) {
    startLightroom({"de"});
    panels().show(Labels::masksLayout());
    auto target = search.labelHit(onHeader());
    ASSERT_TRUE(target);
    EXPECT_EQ(target->label, "@mask-group-header");
    EXPECT_EQ(target->displayed, "Masken");
    EXPECT_EQ(target->frame, *panels().ink(panels().text("AgDevelop/Localized/MaskGroup/Panel/Title")));
    EXPECT_EQ(search.maskGroupHoverHighlight, target->frame);
    ASSERT_TRUE(search.maskGroupHoverWindow);
    EXPECT_EQ(search.maskGroupHoverWindow->frame, *sim().lightroom().rightPanelWindowNode()->frame());
    // The English title is no German header.
    panels().show({Labels::Row{Labels::Element{AXRole::staticText, "Masks", {}, 200, 16}},
                   Labels::masksLayout()[1]});
    auto english = panels().ink(panels().text("Masks"));
    ASSERT_TRUE(english);
    EXPECT_FALSE(search.labelHit(Point{english->midX(), english->midY()}));
}

TEST_F(MaskGroupHeaderSearchTest, AnExposedHeaderCountsOnlyAboveItsCreateNewMaskControl) {
    startLightroom();
    panels().show(Labels::masksLayout());
    ASSERT_TRUE(search.labelHit(onHeader()));
    search.forgetMaskGroupHover();

    auto without = Labels::masksLayout();
    without.erase(without.begin() + 1);  // no "Create New Mask"
    panels().show(without);
    EXPECT_FALSE(search.labelHit(onHeader()));
    EXPECT_FALSE(search.maskGroupHoverHighlight) << "a failed test leaves the fields alone";

    auto far = Labels::masksLayout();
    far.insert(far.begin() + 1, 6, Labels::Row{Labels::Element{AXRole::staticText, "Spacer", {}, 110, 16}});
    panels().show(far);
    EXPECT_FALSE(search.labelHit(onHeader())) << "the control lies more than 100 points below";

    auto twice = Labels::masksLayout();
    twice.insert(twice.begin() + 2, twice[1]);
    panels().show(twice);
    EXPECT_FALSE(search.labelHit(onHeader())) << "two controls below: not confirmed";
}

TEST_F(MaskGroupHeaderSearchTest, TheDrawnHeadersHighlightCoversItsInkAtEitherScale) {
    startLightroom();
    for (double scale : {1.0, 1.25}) {
        SCOPED_TRACE(scale);
        Labels::DrawnMasks drawn;
        drawn.scale = scale;
        panels().showDrawnMasks(drawn);
        panels().setCaptionFont(true);
        const Point point = panels().drawnCaptionPoint();
        auto target = search.labelHit(point);
        ASSERT_TRUE(target);
        EXPECT_EQ(target->label, "@mask-group-header");
        EXPECT_EQ(target->displayed, "Masks");
        EXPECT_TRUE(target->frame.contains(point));
        EXPECT_NEAR(target->frame.height(), 18 * scale, 1e-9);
        ASSERT_TRUE(search.maskGroupHoverHighlight);
        const Rect highlight = *search.maskGroupHoverHighlight;
        EXPECT_TRUE(highlight.contains(point));
        // The glyph box widened by 4 × s and 2 × s: about the ink's size, not the caption box's.
        auto ink = MaskGroupHeaderTarget::captionInkBounds("Masks", scale, kSystemFont);
        ASSERT_TRUE(ink);
        EXPECT_NEAR(highlight.width(), ink->width() + 8 * scale, 1e-6);
        EXPECT_NEAR(highlight.height(), ink->height() + 4 * scale, 1e-6);
        ASSERT_TRUE(search.maskGroupHoverWindow);
        EXPECT_TRUE(axEqual(search.maskGroupHoverWindow->element, sim().accessibility().elementFor(panels().drawnMasksWindow())));
        search.forgetMaskGroupHover();
    }

    // Without Lightroom's caption font the header is still found, with no highlight.
    panels().setCaptionFont(false);
    MaskGroupHeaderTarget::forgetCachedFont();
    auto target = search.labelHit(panels().drawnCaptionPoint());
    ASSERT_TRUE(target);
    EXPECT_EQ(target->label, "@mask-group-header");
    EXPECT_FALSE(search.maskGroupHoverHighlight);
    EXPECT_TRUE(search.maskGroupHoverWindow);
}

// The highlight of the "Masks" header through the monitor's hover.
class MaskGroupHighlightTest : public testing::TrackedEditsTest {
protected:
    MaskGroupHighlightTest() {
        MaskGroupHeaderTarget::forgetCachedFont();
        lightroom().developLabels().showDrawnMasks(Labels::DrawnMasks());
        lightroom().developLabels().setCaptionFont(true);
        monitor = ShiftClickSyncMonitor::make(service, tracked());
        monitor->start();
        onCaption = lightroom().developLabels().drawnCaptionPoint();
    }
    void move(Point point) {
        sim().advance(0.01);
        sim().eventStream().inject(SessionEvent::mouse(Type::mouseMoved, point));
    }
    bool shown() const { return monitor->highlightPanel && monitor->highlightPanel->isVisible(); }

    LightroomMenuService service;
    std::shared_ptr<ShiftClickSyncMonitor> monitor;
    Point onCaption;
};

TEST_F(MaskGroupHighlightTest, TheHeaderStaysHighlightedWhileThePointerRestsOnIt) {
    move(onCaption);
    ASSERT_TRUE(shown());
    EXPECT_EQ(monitor->currentHoverLabel, std::optional<std::string>("@mask-group-header"));
    ASSERT_TRUE(monitor->labels.maskGroupHoverHighlight);
    EXPECT_EQ(monitor->highlightPanel->frame(), ShiftClickSyncMonitor::appKitFrame(*monitor->labels.maskGroupHoverHighlight));
    sim().advance(0.55);
    EXPECT_TRUE(shown()) << "kept by the watch every 0.1 s";

    // The pointer leaves the header without a move event reaching the monitor: hidden at the
    // watch's next step.
    const Rect frame = *monitor->currentHoverFrame;
    sim().windowServer().setPointerLocation(Point{frame.maxX() + 30, onCaption.y});
    sim().advance(0.1);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(monitor->labels.maskGroupHoverWindow) << "a hide forgets the header's window";
}

TEST_F(MaskGroupHighlightTest, MovingTheWindowOrPressingAButtonHidesIt) {
    move(onCaption);
    ASSERT_TRUE(shown());
    lightroom().developLabels().moveDrawnMasksWindow(0, 1);
    sim().advance(0.1);
    EXPECT_FALSE(shown()) << "the window moved";

    lightroom().developLabels().moveDrawnMasksWindow(0, -1);
    move(Point{onCaption.x + 1, onCaption.y});
    ASSERT_TRUE(shown());
    sim().windowServer().setPressedMouseButtons(1);
    sim().advance(0.1);
    EXPECT_FALSE(shown()) << "a mouse button is down";
}

TEST_F(MaskGroupHighlightTest, WithoutTheCaptionFontTheHeaderIsNotHighlighted) {
    lightroom().developLabels().setCaptionFont(false);
    MaskGroupHeaderTarget::forgetCachedFont();
    move(onCaption);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(monitor->currentHoverLabel);
}

}  // namespace
}  // namespace kestrune
