/*
 * Pins down the timelines of the tour's scenes as numbers, without drawing anything. Each scene is
 * asked for the frame at a time in seconds, and the frame's positions, opacities, texts and counts
 * are compared with the values the story should have there. The frame depends on the time and the
 * scene's own settings, so the tests jump freely back and forth. Many moments sit just before, at
 * or just after a change, and they fix the order of the steps: pointer arrives, click flashes,
 * result appears. Retiming a story means working through its tables here.
 */
#include "Kestrune/Tour/AutoExposureScene.hpp"
#include "Kestrune/Tour/ControlScene.hpp"
#include "Kestrune/Tour/CopyScene.hpp"
#include "Kestrune/Tour/DevelopScene.hpp"
#include "Kestrune/Tour/DragScene.hpp"
#include "Kestrune/Tour/EditScene.hpp"
#include "Kestrune/Tour/ExclusionsListScene.hpp"
#include "Kestrune/Tour/KeyEditorScene.hpp"
#include "Kestrune/Tour/MenuBarScene.hpp"
#include "Kestrune/Tour/MenuExclusionsScene.hpp"
#include "Kestrune/Tour/QuickScene.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kestrune {
namespace {

// Compares each axis on its own, so a failure says which one is off. The `what` text is needed
// because the failure is reported at these lines and not at the caller's. The slack of 1e-9 points
// allows for rounding in the interpolation.
void expectPoint(CanvasPoint actual, CanvasPoint expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

TEST(DevelopSceneTest, HighlightsEveryEntryNamedDevelopAndNothingElse) {
    auto highlighted = [](std::vector<std::string> modules) {
        std::vector<bool> result;
        for (const auto& label : DevelopScene{std::move(modules)}.labels()) result.push_back(label.highlighted);
        return result;
    };
    // The match is on the exact text: "develop" in small letters stays plain, and when "Develop"
    // occurs twice both entries light up.
    EXPECT_EQ(highlighted({"Library", "Develop", "Map"}), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(highlighted({"Library", "develop", "Map"}), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(highlighted({"Develop", "Book", "Develop"}), (std::vector<bool>{true, false, true}));
}

TEST(EditSceneTest, CountsTheEditsAndWritesSignedValues) {
    struct Moment {
        double t;
        int count;
        const char* exposure;
        const char* contrast;
        double exposureKnob;
    };
    // The count goes up when an edit is finished, not while its knob moves: at 1.59 s exposure
    // already reads +0.7 and the count is still 0. At 1.2 s the knob has gone 0.1426 of its 0.22,
    // about 65 percent, and 65 percent of 0.7 is 0.45, written as +0.5.
    const Moment moments[] = {
        {0, 0, "+0.0", "+0", 0.5},    {1.2, 0, "+0.5", "+0", 0.6426},  {1.59, 0, "+0.7", "+0", 0.72},
        {1.6, 1, "+0.7", "+0", 0.72}, {3.0, 1, "+0.7", "+9", 0.72},  {3.4, 2, "+0.7", "+18", 0.72},
        {7.0, 2, "+0.7", "+18", 0.72},
    };
    for (const Moment& m : moments) {
        const auto f = EditScene::frame(m.t);
        EXPECT_EQ(f.count, m.count) << "t = " << m.t;
        // Stops the test here if a row is missing, since the next lines index all three.
        ASSERT_EQ(f.panel.rows.size(), 3u);
        // The first row is never edited, so its value holds through the whole story.
        EXPECT_EQ(f.panel.rows[0].value, "5200");
        EXPECT_EQ(f.panel.rows[1].value, m.exposure) << "t = " << m.t;
        EXPECT_EQ(f.panel.rows[2].value, m.contrast) << "t = " << m.t;
        // The looser tolerance allows for knob positions that the table gives in rounded form.
        EXPECT_NEAR(f.panel.rows[1].knob, m.exposureKnob, 0.005) << "t = " << m.t;
        EXPECT_FALSE(f.panel.marked.has_value());
    }
    // Each pop peaks 0.35 s after its count changes: 1.6 + 0.35 = 1.95 here and 3.4 + 0.35 = 3.75
    // for the second. At 3.0 s, between the two, the badge is at rest.
    EXPECT_NEAR(EditScene::frame(1.95).pop, 1, 1e-9);  // the first pop's peak
    EXPECT_NEAR(EditScene::frame(3.75).pop, 1, 1e-9);
    EXPECT_EQ(EditScene::frame(3.0).pop, 0);
}

TEST(CopySceneTest, TheWidgetModesLightTheirChipsAndBadgeTheTargetsInTurn) {
    using Mode = CopyScene::Mode;
    const CopyScene changed{Mode::changed};
    const CopyScene all{Mode::all};
    // The settings not changed here never light in the `changed` mode.
    for (double t = 0; t <= CopyScene::kDuration; t += 0.05) {
        const auto f = changed.frame(t);
        // One sum stands for three checks, as opacities do not go below 0.
        EXPECT_EQ(f.chips[2] + f.chips[3] + f.chips[4], 0) << "t = " << t;
    }
    struct Moment {
        const CopyScene* scene;
        double t;
        std::array<double, 5> chips;
        double second, third;
    };
    // The order told by the rows: chips light first, then the second photo gets its badge, then
    // the third half a second later. Lighting all five chips takes longer, so both badges are
    // complete 0.7 s later in the `all` mode: 4.1 and 4.6 s instead of 3.4 and 3.9. Each row
    // points to one of the two scenes above, so both modes run through the same loop.
    const Moment moments[] = {
        {&changed, 2.0, {0, 0, 0, 0, 0}, 0, 0},   {&changed, 2.35, {1, 0, 0, 0, 0}, 0, 0},
        {&changed, 2.85, {1, 1, 0, 0, 0}, 0, 0},  {&changed, 3.4, {1, 1, 0, 0, 0}, 1, 0},
        {&changed, 3.9, {1, 1, 0, 0, 0}, 1, 1},   {&all, 2.7, {1, 1, 0, 0, 0}, 0, 0},
        {&all, 3.55, {1, 1, 1, 1, 1}, 0, 0},      {&all, 4.1, {1, 1, 1, 1, 1}, 1, 0},
        {&all, 4.6, {1, 1, 1, 1, 1}, 1, 1},
    };
    for (const Moment& m : moments) {
        const auto f = m.scene->frame(m.t);
        for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(f.chips[i], m.chips[i], 1e-9) << "t = " << m.t << " chip " << i;
        EXPECT_NEAR(f.second, m.second, 1e-9) << "t = " << m.t;
        EXPECT_NEAR(f.third, m.third, 1e-9) << "t = " << m.t;
    }
    // The press and the busy spell of the widget; the `all` widget shows "ALL".
    EXPECT_NEAR(changed.frame(1.375).widget->press, 1, 1e-9);
    // The busy spell follows the press and is over by 2.0 s, when no chip has begun to light.
    EXPECT_FALSE(changed.frame(1.5).widget->busy);
    EXPECT_TRUE(changed.frame(1.7).widget->busy);
    EXPECT_FALSE(changed.frame(2.0).widget->busy);
    EXPECT_TRUE(all.frame(1).widget->all);
    EXPECT_FALSE(changed.frame(1).widget->all);
}

TEST(CopySceneTest, ThePointerEndsOnTheWidgetOrOnThePanelRowAndFadesOut) {
    using Mode = CopyScene::Mode;
    const CopyScene one{Mode::one};
    expectPoint(CopyScene{Mode::changed}.frame(1.0).pointer, {88.5, 52}, "on the widget");
    // In this mode the pointer goes to a row of the settings panel, as there is no widget to
    // click.
    expectPoint(one.frame(1.1).pointer, {84, 42}, "on the Tint row");
    expectPoint(one.frame(0.3).pointer, {176, 112}, "start");
    EXPECT_EQ(one.frame(0.1).pointerOpacity, 0);
    EXPECT_EQ(one.frame(1).pointerOpacity, 1);
    EXPECT_EQ(one.frame(5.6).pointerOpacity, 0);

    // The middle of the click on the row. Widget and panel are optionals: this mode leaves the
    // widget empty, so code that reads a frame has to test before it dereferences.
    const auto f = one.frame(1.55);
    EXPECT_FALSE(f.widget.has_value());
    EXPECT_EQ(f.chips, (std::array<double, 5>{}));
    ASSERT_TRUE(f.panel.has_value());
    EXPECT_EQ(f.panel->marked, 1);
    EXPECT_EQ(f.panel->rows[1].name, "Tint");
    // Hover and flash add up for a panel row: 0.13 + 0.21 = 0.34.
    EXPECT_NEAR(f.panel->highlight(1), 0.13 + 0.21, 1e-9);  // hovered, and the click flash at its peak
    // The badges keep the half-second distance of the other modes, but come earlier because no
    // chips are lit first.
    EXPECT_NEAR(one.frame(2.3).second, 1, 1e-9);
    EXPECT_NEAR(one.frame(2.8).third, 1, 1e-9);
}

TEST(DragSceneTest, ThePointerHandsOverToTheGripWithoutAJumpAndMovesWithTheWidget) {
    expectPoint(DragScene::frame(0).pointer, {160, 112}, "start");
    // Just before the hand-over at 0.9 s the approach must already be at rest on the grip. The way
    // is 91.5 points across in at most 0.9 s, so at a steady speed the pointer would still be
    // about 1e-5 points short here, far beyond the 1e-9 allowed.
    expectPoint(DragScene::frame(0.8999999).pointer, {68.5, 58}, "approach end");
    expectPoint(DragScene::frame(0.9).pointer, {68.5, 58}, "on the grip");
    expectPoint(DragScene::frame(2.0).pointer, {188.5, 58}, "dropped");
    // The pointer drops at x = 188.5 and the widget is at 210, so the grip lies 21.5 points to the
    // left of widgetX. Change one path and the other has to follow, or the pointer slides off the
    // grip.
    EXPECT_DOUBLE_EQ(DragScene::frame(2.0).widgetX, 210);
    // The widget is drawn 4 percent larger while carried and is back at its own size 0.2 s after
    // the drop.
    EXPECT_NEAR(DragScene::frame(1.5).lift, 1.04, 1e-9);
    EXPECT_DOUBLE_EQ(DragScene::frame(2.2).lift, 1);
    EXPECT_EQ(DragScene::frame(3.6).pointerOpacity, 0);
}

TEST(ExclusionsListSceneTest, OnlyExcludedChipsAreStruckThroughOnceMoreThanHalfLeftOut) {
    // The story's own times, as decimals: each excluded chip is left out over its span, so at the
    // middle it is exactly half way and not yet struck, and a moment later it is.
    struct Leaving {
        std::size_t chip;
        double from, middle, to;
    };
    // Each chip takes 0.4 s to leave and the next starts 0.3 s after it, so neighbouring spans
    // overlap by 0.1 s: the second starts at 2.7 while the first ends at 2.8.
    for (const Leaving& leaving : {Leaving{0, 2.4, 2.6, 2.8}, Leaving{1, 2.7, 2.9, 3.1}, Leaving{2, 3.0, 3.2, 3.4}}) {
        SCOPED_TRACE(ExclusionsListScene::kNotCopied[leaving.chip]);
        const auto at = [&](double t) { return ExclusionsListScene::frame(t).notCopied[leaving.chip]; };
        EXPECT_EQ(at(leaving.from).left, 0);
        // An exact comparison on purpose: the strike needs strictly more than half. A result a
        // rounding error above 0.5 would already strike the chip at the middle and fail the next
        // line.
        EXPECT_EQ(at(leaving.middle).left, 0.5);
        EXPECT_FALSE(at(leaving.middle).struck());
        EXPECT_TRUE(at(leaving.middle + 1e-6).struck());
        EXPECT_EQ(at(leaving.to).left, 1);
    }
    // Lighting up follows the same times: half lit at the middle of each span.
    for (const auto& [chip, middle] : std::vector<std::pair<std::size_t, double>>{{0, 0.65}, {1, 0.9}, {2, 1.15}, {3, 1.4}}) {
        EXPECT_EQ(ExclusionsListScene::frame(middle).copied[chip].lit, 0.5) << ExclusionsListScene::kCopied[chip];
    }
    for (const auto& [chip, middle] : std::vector<std::pair<std::size_t, double>>{{0, 1.95}, {1, 2.15}, {2, 2.35}}) {
        EXPECT_EQ(ExclusionsListScene::frame(middle).notCopied[chip].lit, 0.5) << ExclusionsListScene::kNotCopied[chip];
    }
    EXPECT_FALSE(ExclusionsListScene::frame(2.59).notCopied[0].struck());
    // Goes through the story in tenths of a second to show that a copied chip is not left out even
    // for a moment.
    for (double t = 0; t <= ExclusionsListScene::kDuration; t += 0.1) {
        for (const auto& chip : ExclusionsListScene::frame(t).copied) {
            EXPECT_FALSE(chip.struck());
            EXPECT_EQ(chip.left, 0);
        }
    }
    // The end of the last chip's leaving, 3.0 + 0.4 s, from which on all three are struck.
    const auto end = ExclusionsListScene::frame(3.4);
    for (const auto& chip : end.notCopied) {
        EXPECT_TRUE(chip.struck());
        // A chip left out completely keeps a fifth of its fill, 0.2 * 0.9 = 0.18, and half of its
        // text, 0.5 * 0.85 = 0.425, so the name stays readable under the strike. Its shadow goes
        // altogether.
        EXPECT_NEAR(chip.fillOpacity(), 0.2 * 0.9, 1e-9);  // faded to a fifth
        EXPECT_NEAR(chip.textOpacity(), 0.5 * 0.85, 1e-9);
        EXPECT_EQ(chip.shadowOpacity(), 0);
    }
    EXPECT_NEAR(ExclusionsListScene::frame(1.3).copied[2].lit, 1, 1e-9);  // "Temp" lit 1.0 to 1.3
    EXPECT_EQ(ExclusionsListScene::frame(1.25).copied[3].lit, 0);
}

TEST(MenuExclusionsSceneTest, TheMenuGivesWayToTheExclusionsPanel) {
    // Before the pointer's press has opened anything, neither the menu nor the panel may show.
    const auto before = MenuExclusionsScene::frame(1.19);
    EXPECT_EQ(before.menuLayerOpacity, 0);
    EXPECT_EQ(before.panelOpacity, 0);
    expectPoint(MenuExclusionsScene::frame(1.0).pointer, {44, 70}, "on the widget");
    expectPoint(MenuExclusionsScene::frame(2.6).pointer, {100.04, 62.78}, "on Edit Exclusions…");
    // The end of the change-over: menu and pointer have gone and the panel is fully there. The
    // ripple has run out and the press is released by the same moment.
    const auto after = MenuExclusionsScene::frame(3.55);
    EXPECT_EQ(after.menuOpacity, 0);
    EXPECT_EQ(after.pointerOpacity, 0);
    EXPECT_EQ(after.panelOpacity, 1);
    EXPECT_EQ(WidgetMenuStage::frame(3.55).ripple, 1);
    EXPECT_EQ(WidgetMenuStage::frame(3.55).press, 0);
    EXPECT_NEAR(MenuExclusionsScene::frame(2.8).hover, 1, 1e-9);
    // The flash on the chosen item peaks 0.1 s before the menu has vanished, so the click can be
    // seen.
    EXPECT_NEAR(MenuExclusionsScene::frame(3.45).flash, 1, 1e-9);

    // Exposure and Temperature ticked; Tint keeps an empty check-mark column.
    const auto panel = MenuExclusionsScene::exclusions();
    std::vector<std::optional<double>> ticks;
    for (const auto& item : panel.items) {
        // The panel's items are a variant, and get_if gives null for those that are not rows,
        // which are passed over.
        if (const auto* row = std::get_if<WidgetMenuKit::Row>(&item)) ticks.push_back(row->tick);
    }
    // An empty optional and 0.0 differ: the first row has no check-mark column, while the last has
    // one with no tick in it.
    EXPECT_EQ(ticks, (std::vector<std::optional<double>>{std::nullopt, 1.0, 1.0, 0.0}));
}

TEST(WidgetMenuKitTest, RowsKeepTheirCheckColumnAndShowABackgroundOnlyWhenHoveredOrFlashing) {
    // A tick of 0.0 still reserves the column and moves the title 11 points in, so titles in a
    // list with ticks line up whether ticked or not.
    EXPECT_DOUBLE_EQ(WidgetMenuKit::row("Tint", 0.0).titleInset() - WidgetMenuKit::row("Tint").titleInset(), 11);
    EXPECT_EQ(WidgetMenuKit::row("Tint").background(), 0);
    // Full hover and full flash together give 0.21 for a menu row. The copy scene's panel row
    // reaches 0.34 from the same two, so the two rules must not be mixed up.
    EXPECT_NEAR(WidgetMenuKit::row("Auto exposure", std::nullopt, 1, 1).background(), 0.21, 1e-12);
    const auto menu = AutoExposureScene::menu(0);
    // Worked out, 75 + 11.2 + 8 = 94.2 points.
    EXPECT_DOUBLE_EQ(menu.height(), 5 * 15 + 2 * 5.6 + 8);
    // The pointer's targets, folded through the menu layer's scale and offset, land on their rows.
    auto onRow = [](const WidgetMenuKit::Panel& panel, CanvasPoint panelCentre, const std::string& title,
                    CanvasPoint canvas, double scale, CanvasPoint offset) {
        // Undoes the layer's drawing, where canvas = layer * scale + offset: first the offset is
        // taken off, then the scale is divided out. The two targets below are 78 points apart
        // across the canvas, which is 78 / 0.78 = 100 in the layer.
        const CanvasPoint layer{(canvas.x - offset.x) / scale, (canvas.y - offset.y) / scale};
        const auto centre = panel.rowCentre(title);
        EXPECT_TRUE(centre.has_value()) << title;
        // EXPECT_TRUE records the failure and goes on, so this return keeps the empty optional
        // from being dereferenced.
        if (!centre) return;
        // Half a row height either way is the limit; further off, the pointer would be on the
        // neighbouring row.
        EXPECT_LT(std::abs(layer.y - (panelCentre.y + centre->y)), WidgetMenuKit::kRowHeight / 2) << title;
        EXPECT_LT(std::abs(layer.x - panelCentre.x), panel.width / 2) << title;
    };
    onRow(menu, {100, 62}, "More", {106.88, 76.04}, 0.78, AutoExposureScene::kMenuOffset);
    onRow(AutoExposureScene::submenu(0, 0), {214, 76}, "Auto exposure", {184.88, 69.02}, 0.78,
          AutoExposureScene::kMenuOffset);
}

TEST(AutoExposureSceneTest, TheClickFlashesAndTheResultCountsUp) {
    // The middle of the flash, which is 0 at both 4.3 and 4.6 s.
    const auto click = AutoExposureScene::frame(4.45);
    EXPECT_NEAR(WidgetMenuKit::row("Auto exposure", std::nullopt, click.hoverAuto, click.flash).background(), 0.21, 1e-9);
    EXPECT_EQ(AutoExposureScene::frame(4.3).flash, 0);
    EXPECT_EQ(AutoExposureScene::frame(4.6).flash, 0);

    const auto start = AutoExposureScene::frame(0);
    EXPECT_EQ(start.menusOpacity, 0);
    EXPECT_EQ(start.pointerOpacity, 0);
    EXPECT_EQ(start.resultOpacity, 0);
    // Two opacities are at work: the layer starts fully visible, but the menus in it are at 0, so
    // nothing shows until they open.
    EXPECT_EQ(start.menuLayerOpacity, 1);

    // The count-up starts from the values at 5.8 s and is finished at 7.4 s.
    const auto before = AutoExposureScene::frame(5.8);
    const auto after = AutoExposureScene::frame(7.4);
    const char* finals[] = {"+1.3", "-0.8", "+0.5", "+0.9", "-0.6"};
    const int kinds[] = {0, 1, 2, 0, 1};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(before.cells[i].value, "0.0");
        EXPECT_FALSE(before.cells[i].primaryValue);
        // Each photo starts from its own error in brightness and ends at 0, so the five differ
        // before and match after.
        EXPECT_DOUBLE_EQ(before.cells[i].brightness, AutoExposureScene::kBefore[i]);
        EXPECT_EQ(after.cells[i].value, finals[i]);
        EXPECT_TRUE(after.cells[i].primaryValue);
        EXPECT_EQ(after.cells[i].brightness, 0);
        EXPECT_EQ(after.cells[i].kind, kinds[i]);
        EXPECT_EQ(after.cells[i].badge, 1);
    }
    // Values that round to zero are written without a sign, so neither "+0.0" nor "-0.0" can
    // appear: 0.049 gives "0.0", while 0.05 rounds up to "+0.1". The edit and control scenes do
    // write "+0.0".
    EXPECT_EQ(AutoExposureScene::valueText(0.049), "0.0");
    EXPECT_EQ(AutoExposureScene::valueText(-0.049), "0.0");
    EXPECT_EQ(AutoExposureScene::valueText(0.05), "+0.1");
    EXPECT_EQ(AutoExposureScene::valueText(-0.8), "-0.8");
    // The badges appear 0.1 s apart.
    EXPECT_EQ(AutoExposureScene::frame(5.4).cells[0].badge, 1);
    EXPECT_LT(AutoExposureScene::frame(5.4).cells[1].badge, 1);
    // The still frame shows only the result.
    const auto still = AutoExposureScene::frame(AutoExposureScene::kDuration);
    EXPECT_EQ(still.menuLayerOpacity, 0);
    EXPECT_EQ(still.resultOpacity, 1);
}

TEST(KeyEditorSceneTest, EachFieldRecordsInTurnAndItsKeycapsPopIn) {
    using Content = KeyEditorScene::Field::Content;
    const KeyEditorScene scene;
    // Just before the first click at 0.8 s all three fields still show a dash.
    for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(scene.field(0.79, r).content, Content::dash) << r;
    const auto atStart = scene.field(0.8, 0);
    EXPECT_EQ(atStart.content, Content::dash);
    EXPECT_EQ(atStart.flash, 0);
    // The flash is at its peak 0.15 s after the click begins.
    EXPECT_NEAR(scene.field(0.95, 0).flash, 0.08, 1e-9);
    EXPECT_TRUE(scene.field(1.0, 0).recording());
    EXPECT_EQ(scene.field(1.0, 1).content, Content::dash);
    // The field switches to keys at 1.6 s with the keycap still at opacity 0, so the pop starts
    // from nothing. Testing the content alone does not tell whether a key can be seen.
    const auto recorded = scene.field(1.6, 0);
    ASSERT_EQ(recorded.content, Content::keys);
    ASSERT_EQ(recorded.keys.size(), 1u);
    EXPECT_EQ(recorded.keys[0].opacity, 0);
    EXPECT_EQ(recorded.keys[0].label, "S");
    for (std::size_t r = 0; r < 3; ++r) {
        const auto f = scene.field(5.0, r);
        ASSERT_EQ(f.keys.size(), 1u) << r;
        EXPECT_EQ(f.keys[0].opacity, 1);
        EXPECT_DOUBLE_EQ(f.keys[0].scale, 1);
    }

    // A second key pops 0.4 s after the first.
    const KeyEditorScene two{{{"Exposure", {"⌥", "S"}}}};
    // The first key starts at 1.6 s, so the second starts at 2.0: nothing of it at 1.9 s, all of
    // it at 2.3 s.
    EXPECT_EQ(two.field(1.9, 0).keys[1].opacity, 0);
    EXPECT_EQ(two.field(2.3, 0).keys[1].opacity, 1);
    // Missing rows are drawn empty; rows past the third are not drawn.
    EXPECT_EQ(two.row(2).name, "");
    EXPECT_TRUE(two.field(5.0, 2).keys.empty());
    const KeyEditorScene four{{{"A", {"1"}}, {"B", {"2"}}, {"C", {"3"}}, {"D", {"4"}}}};
    EXPECT_EQ(four.row(2).name, "C");

    // The fields lie 22 points apart, at y = 62, 84 and 106. The pointer stays on the last one,
    // where it fades out.
    expectPoint(KeyEditorScene::cursor(0), {190, 112}, "start");
    expectPoint(KeyEditorScene::cursor(0.7), {224, 62}, "first field");
    expectPoint(KeyEditorScene::cursor(2.2), {224, 84}, "second field");
    expectPoint(KeyEditorScene::cursor(6.6), {224, 106}, "third field");
    EXPECT_EQ(KeyEditorScene::pointerOpacity(6.6), 0);
}

// Compares two lists value by value. A failed ASSERT leaves this helper alone and not the calling
// test, but that is enough to keep the loop from indexing past the shorter list.
void expectValues(const std::vector<double>& actual, const std::vector<double>& expected, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " " << i;
}

TEST(MenuBarSceneTest, TheMenuOpensHighlightsTheFourthItemAndCloses) {
    const MenuBarScene scene;
    const auto click = scene.frame(3.15);
    // The click flash lifts the fourth item to 0.19; at 3.3 s it has sunk back to the 0.07 below.
    expectValues(click.itemBackgrounds, {0, 0, 0, 0.19}, "the click");
    const auto half = scene.frame(1.5);
    EXPECT_NEAR(half.open, 0.5, 1e-9);
    EXPECT_NEAR(half.menuScale, 0.96, 1e-9);
    EXPECT_NEAR(half.iconHighlight, 0.07, 1e-9);
    const auto still = scene.frame(3.3);
    EXPECT_NEAR(still.itemBackgrounds[3], 0.07, 1e-9);
    expectPoint(still.pointer, {196, 78}, "on Show tips");
    const auto end = scene.frame(MenuBarScene::kDuration);
    EXPECT_EQ(end.open, 0);
    EXPECT_EQ(end.pointerOpacity, 0);

    // The story aims at the fourth place whatever the titles are. With three titles no item lights
    // up and the list of backgrounds must not be indexed beyond its end; with five, the fourth
    // lights up and not the last.
    const MenuBarScene three{{"Settings…", "Show / hide widget", "Check for Updates…"}};
    expectValues(three.frame(3.15).itemBackgrounds, {0, 0, 0}, "three titles");
    expectPoint(three.frame(3.15).pointer, {196, 78}, "still moves to the fourth place");
    const MenuBarScene five{{"a", "b", "c", "d", "e"}};
    expectValues(five.frame(3.15).itemBackgrounds, {0, 0, 0, 0.19, 0}, "five titles");
}

TEST(QuickSceneTest, SwingLevelAndThousands) {
    struct Case {
        double t, value;
    };
    // From its start the swing takes 1 s to reach +1, holds to 2.8 s, goes to -0.6 by 4.0 s, holds
    // to 4.4 s and returns to +1 at 5.4 s, where it stays.
    const Case swings[] = {{0, 0}, {1.4, 0}, {2.4, 1}, {2.8, 1}, {4.0, -0.6}, {4.4, -0.6}, {5.4, 1}, {8.5, 1}};
    for (const Case& c : swings) EXPECT_NEAR(QuickScene::swing(c.t, 1.4), c.value, 1e-9) << c.t;
    // One second after a start of 2.5 s, as 2.4 is one second after 1.4.
    EXPECT_NEAR(QuickScene::swing(3.5, 2.5), 1, 1e-9);  // the start moves the whole swing
    // The level falls from 1 past 0 to -0.4, waits and settles at 0, like a hand that turns too
    // far and corrects.
    const Case levels[] = {{0, 1}, {1.4, 1}, {3.0, -0.4}, {3.3, -0.4}, {4.5, 0}, {8.5, 0}};
    for (const Case& c : levels) EXPECT_NEAR(QuickScene::level(c.t), c.value, 1e-9) << c.t;
    EXPECT_EQ(QuickScene::thousands(3666), "3,666");
    EXPECT_EQ(QuickScene::thousands(5400), "5,400");
    EXPECT_EQ(QuickScene::thousands(999), "999");
    EXPECT_EQ(QuickScene::thousands(0), "0");
}

TEST(QuickSceneTest, EachKindShowsItsTimeline) {
    using Kind = QuickScene::Kind;
    const QuickScene exposure{Kind::exposure, std::nullopt};
    const QuickScene whiteBalance{Kind::whiteBalance, std::nullopt};
    const QuickScene crop{Kind::crop, std::nullopt};
    const QuickScene brush{Kind::brush, std::nullopt};
    EXPECT_DOUBLE_EQ(whiteBalance.duration(), 9.6);
    EXPECT_DOUBLE_EQ(crop.duration(), 8.5);

    struct Exposure {
        double t;
        const char* value;
        double brightness, brushSize;
    };
    // All columns follow the same swing: 0.85 times it in EV, 0.16 times it in brightness, and a
    // brush of 30 + 22 times it. At 4.2 s the swing is -0.6, which gives -0.51, -0.096 and 30 -
    // 13.2 = 16.8. Half way, at 1.9 s, 0.425 is written as +0.42.
    const Exposure moments[] = {
        {0, "+0.00 EV", 0, 30}, {1.9, "+0.42 EV", 0.08, 41}, {2.4, "+0.85 EV", 0.16, 52},
        {4.2, "-0.51 EV", -0.096, 16.8}, {8.5, "+0.85 EV", 0.16, 52},
    };
    for (const Exposure& m : moments) {
        EXPECT_EQ(exposure.frame(m.t).exposureValue, m.value) << m.t;
        EXPECT_NEAR(exposure.frame(m.t).photo.brightness, m.brightness, 1e-9) << m.t;
        EXPECT_NEAR(brush.frame(m.t).brushSize, m.brushSize, 1e-9) << m.t;
        EXPECT_NEAR(brush.frame(m.t).featherSize, 1.5 * m.brushSize, 1e-9) << m.t;
        EXPECT_NEAR(brush.frame(m.t).bar.x, exposure.frame(m.t).bar.x, 1e-12) << m.t;
    }

    struct Balance {
        double t;
        const char* temp;
        const char* tint;
        double barAppear, sliderOpacity;
    };
    // Temperature moves first, with Tint still at +21.0. At 2.1 s it is half way: 3,666 + 867 =
    // 4,533. By the end the key's bar has given way to the tint slider.
    const Balance balances[] = {
        {0, "Temp 3,666", "Tint +21.0", 1, 0},       {1.8, "Temp 4,010", "Tint +21.0", 1, 0},
        {2.1, "Temp 4,533", "Tint +21.0", 1, 0},     {9.6, "Temp 5,400", "Tint +38.0", 0, 1},
    };
    for (const Balance& b : balances) {
        const auto f = whiteBalance.frame(b.t);
        EXPECT_EQ(f.tempLabel, b.temp) << b.t;
        EXPECT_EQ(f.tintLabel, b.tint) << b.t;
        EXPECT_NEAR(f.bar.appear, b.barAppear, 1e-9) << b.t;
        EXPECT_NEAR(f.tintSliderOpacity, b.sliderOpacity, 1e-9) << b.t;
    }
    // In the middle of the change-over both controls are partly visible, so the picture has no
    // empty moment between them.
    const auto crossing = whiteBalance.frame(3.85);
    EXPECT_GT(crossing.bar.appear, 0);
    EXPECT_GT(crossing.tintSliderOpacity, 0);
    const auto end = whiteBalance.frame(9.6);
    EXPECT_NEAR(end.photo.warmth, 1.0, 1e-9);
    EXPECT_NEAR(end.photo.tint, 0.5, 1e-9);
    EXPECT_NEAR(end.tempPosition, 0.58, 1e-9);
    EXPECT_NEAR(end.tintPosition, 0.78, 1e-9);
    EXPECT_NEAR(whiteBalance.frame(0).photo.warmth, -0.7, 1e-9);

    // The angle is -5 times the level and the bar's y is the level itself: 1 gives -5 degrees,
    // -0.4 gives +2 and 0 gives a straight photo.
    EXPECT_DOUBLE_EQ(crop.frame(0).cropAngle, -5);
    EXPECT_DOUBLE_EQ(crop.frame(0).bar.y, 1);
    EXPECT_NEAR(crop.frame(3.1).cropAngle, 2, 1e-9);
    EXPECT_NEAR(crop.frame(8.5).cropAngle, 0, 1e-9);
    EXPECT_NEAR(crop.frame(8.5).bar.y, 0, 1e-9);
    // The photo passes through level between these two moments on its way to the overshoot.
    EXPECT_LT(crop.frame(2.43).cropAngle, 0);
    EXPECT_GT(crop.frame(2.45).cropAngle, 0);
    EXPECT_TRUE(crop.frame(1).bar.stacked);
    expectPoint(crop.frame(1).barCentre, {244, 62}, "crop bar");
    expectPoint(whiteBalance.frame(1).barCentre, {144, 96}, "white-balance bar");

    // The key grows between 0.2 and 0.7 s and is pressed between 0.8 and 1.1 s.
    EXPECT_EQ(exposure.frame(0.2).bar.morph, 0);
    EXPECT_EQ(exposure.frame(0.7).bar.morph, 1);
    EXPECT_EQ(exposure.frame(1.1).bar.press, 1);
    EXPECT_TRUE(exposure.frame(1).bar.bare);
}

TEST(ControlSceneTest, EveryBadgeRisesByTheSameAmount) {
    const ControlScene scene;
    const auto start = scene.frame(0);
    EXPECT_EQ(start.bar.appear, 0);
    for (const auto& cell : start.cells) EXPECT_EQ(cell.badgeOpacity, 0);

    // Half way through the rise: a delta of 0.25, half the final 0.5, with the bar in the middle.
    const auto middle = scene.frame(2.6);
    EXPECT_NEAR(middle.delta, 0.25, 1e-12);
    EXPECT_NEAR(middle.bar.x, 0.5, 1e-12);
    // The double nearest to 0.35 lies just below it, so one decimal gives +0.3 and not +0.4.
    EXPECT_EQ((ControlScene{{1.0, 0.1, 2.0}}.frame(2.6).cells[1].badge), "+0.3");  // 0.1 + 0.25, one decimal
    for (const auto& cell : middle.cells) EXPECT_NEAR(cell.brightness, 0.07, 1e-12);

    const auto end = scene.frame(ControlScene::kDuration);
    // Each badge stands 0.5 above its start, so the default scene starts from 0.3, 0.8 and 1.4.
    const char* finals[] = {"+0.8", "+1.3", "+1.9"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(end.cells[i].badge, finals[i]);
        EXPECT_EQ(end.cells[i].badgeOpacity, 1);
        EXPECT_EQ(end.cells[i].badgeScale, 1);
    }
    EXPECT_EQ(end.bar.press, 1);
    EXPECT_EQ(end.bar.x, 1);
    EXPECT_EQ(end.bar.label, "⌃");

    // Shorter lists count the missing values as 0, and negative values start from 0.
    const ControlScene odd{{-2}};
    // The -2 is raised to 0 before the rise is added, so the badge ends at +0.5 and not at -1.5.
    EXPECT_EQ(odd.frame(1.7).cells[0].badge, "+0.0");
    EXPECT_EQ(odd.frame(7.5).cells[0].badge, "+0.5");
    EXPECT_EQ(odd.frame(7.5).cells[2].badge, "+0.5");
    EXPECT_EQ((ControlScene{{}}.frame(0).cells[1].badge), "+0.0");
}

}  // namespace
}  // namespace kestrune
