/*
 * Checks the pure step from an Input of settings and connection state to the values the quick
 * panel draws. Each test fills only the fields it needs, calls QuickPanelModel::make and compares
 * the result, so no window or running shell is involved. Fields left alone keep their defaults,
 * and some expectations rest on those defaults.
 */
#include "Kestrune/App/QuickPanelModel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

using Level = FirstRunGuidance::Level;
using Issue = ConnectionSnapshot::Issue;
using BadgeKind = QuickPanelModel::Badge::Kind;

// Opacity is one minus the stored transparency, with the transparency held between 0 and 0.7. So
// 0.3 gives 0.7, both 0.7 and 1.0 give 0.3, and -1 gives 1.0. A value that is not finite cannot be
// clamped sensibly and is treated as 0.04, which gives 0.96.
TEST(QuickPanelModelTest, TheBackgroundShowsThroughByTheClampedTransparency) {
    struct Case {
        double stored;
        double opacity;
    };
    const Case cases[] = {{0.04, 0.96}, {0.3, 0.7}, {1.0, 0.3}, {0.7, 0.3}, {-1, 1.0}, {0, 1.0},
                          {std::nan(""), 0.96}, {std::numeric_limits<double>::infinity(), 0.96}};
    for (const auto& c : cases) {
        QuickPanelModel::Input input;
        input.transparency = c.stored;
        EXPECT_DOUBLE_EQ(QuickPanelModel::make(input).backgroundOpacity, c.opacity) << c.stored;
    }
    // A default Input counts as dark, so only the light case sets the flag. The last check relies
    // on that default.
    QuickPanelModel::Input light;
    light.darkBackground = false;
    auto model = QuickPanelModel::make(light);
    EXPECT_FALSE(model.darkScheme);
    EXPECT_DOUBLE_EQ(model.backgroundWhite, 0.9);
    EXPECT_DOUBLE_EQ(QuickPanelModel::make({}).backgroundWhite, 0.12);
}

// The error flag only colours a text that exists. Without a status there is no line at all, rather
// than an empty one.
TEST(QuickPanelModelTest, TheStatusLineAppearsOnlyWithATextAndIsRedForErrors) {
    QuickPanelModel::Input input;
    EXPECT_FALSE(QuickPanelModel::make(input).statusLine);
    input.status = "Copied 3 settings";
    EXPECT_EQ(QuickPanelModel::make(input).statusLine, (QuickPanelModel::StatusLine{"Copied 3 settings", false}));
    input.statusIsError = true;
    EXPECT_TRUE(QuickPanelModel::make(input).statusLine->error);
}

// Each row pairs an issue and a guidance level with the expected badge. Waiting for the plug-in is
// decided first: the working level shows the clock, while the other levels tried show that it does
// not respond. Otherwise action and attention give the general guidance badge, and the remaining
// rows give none.
TEST(QuickPanelModelTest, TheBadgeIsChosenFromTheFirstRowThatHolds) {
    struct Case {
        std::optional<Issue> issue;
        Level level;
        // Without a kind no badge is expected, and the symbol and sizes of that row are not
        // compared.
        std::optional<BadgeKind> kind;
        const char* symbol;
        double symbolSize, diameter, inset;
    };
    const Case cases[] = {
        {Issue::waitingForPlugin, Level::working, BadgeKind::pluginStarting, "clock.fill", 13, 18, 1},
        {Issue::waitingForPlugin, Level::action, BadgeKind::pluginNotResponding, "exclamationmark.circle.fill", 15, 18, 1},
        {Issue::waitingForPlugin, Level::idle, BadgeKind::pluginNotResponding, "exclamationmark.circle.fill", 15, 18, 1},
        {Issue::lightroomClosed, Level::action, BadgeKind::guidance, "exclamationmark.circle.fill", 13, 15, 2},
        {std::nullopt, Level::attention, BadgeKind::guidance, "exclamationmark.circle.fill", 13, 15, 2},
        {Issue::lightroomClosed, Level::idle, std::nullopt, "", 0, 0, 0},
        {Issue::ready, Level::ready, std::nullopt, "", 0, 0, 0},
        {std::nullopt, Level::working, std::nullopt, "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        QuickPanelModel::Input input;
        input.issue = c.issue;
        input.guidance.level = c.level;
        input.guidance.title = "Guidance title";
        auto badge = QuickPanelModel::make(input).badge;
        // Presence is asserted first, so the dereferences below are reached only when both the
        // badge and the expected kind exist.
        ASSERT_EQ(badge.has_value(), c.kind.has_value()) << static_cast<int>(c.level);
        if (!badge) continue;
        EXPECT_EQ(badge->kind, *c.kind);
        EXPECT_EQ(badge->symbol, c.symbol);
        EXPECT_EQ(badge->symbolPointSize, c.symbolSize);
        EXPECT_EQ(badge->diameter, c.diameter);
        EXPECT_EQ(badge->inset, c.inset);
        EXPECT_EQ(badge->toolTip, "Guidance title");
        // The two plug-in badges carry a plug-in state as well; the guidance badge has only the
        // title as its tooltip.
        EXPECT_EQ(badge->pluginState.has_value(), *c.kind != BadgeKind::guidance);
    }
}

// The fade transparency has no effect until the group is faded; then the opacity is 1 - 0.6 = 0.4.
TEST(QuickPanelModelTest, FadingDrawsTheGroupLighterAndAnimatesUnlessMotionIsReduced) {
    QuickPanelModel::Input input;
    input.fadeTransparency = 0.6;
    EXPECT_DOUBLE_EQ(QuickPanelModel::make(input).groupOpacity, 1);
    input.faded = true;
    auto faded = QuickPanelModel::make(input);
    EXPECT_DOUBLE_EQ(faded.groupOpacity, 0.4);
    EXPECT_DOUBLE_EQ(faded.fadeOutDuration, 0.15);
    EXPECT_DOUBLE_EQ(faded.fadeInDuration, 0.08);
    // The input is still faded here. Reduced motion only sets both durations to zero, so the
    // change happens at once.
    input.reduceMotion = true;
    auto still = QuickPanelModel::make(input);
    EXPECT_EQ(still.fadeOutDuration, 0);
    EXPECT_EQ(still.fadeInDuration, 0);
}

}  // namespace
}  // namespace kestrune
