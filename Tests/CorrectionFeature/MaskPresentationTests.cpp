/*
 * Drives the reading and pressing of Lightroom's Tool Overlay choice against a simulated
 * Lightroom, then the shared controller that hides the overlay for a client's wish and restores it
 * afterwards. The first tests call the menu and pop-up handles directly and give them a new
 * deadline before each search. The later ones submit wishes to the controller, let the run loop
 * settle, and compare the overlay mode with the recovery record kept in the defaults. Simulated
 * time moves only where a test advances it past one of the waits. Lightroom must be running before
 * handles are made, because they are bound to its process.
 */
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "CorrectionFeature/MaskPresentationController.hpp"
#include "CorrectionFeature/NativeMaskVisibility.hpp"
#include "Simulator/SimulatedCorrectionModule.hpp"
#include "Support/PlatformTest.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using Pins = MaskPresentationSnapshot::Pins;
using Overlay = SimulatedLightroomDevelop::ToolOverlay;

class NativeMaskVisibilityTest : public testing::PlatformTest {
protected:
    // Installs only if nothing is installed yet, so a test can install first and change the
    // translations, and they survive this call. The language is set before the launch so that the
    // new process comes up with it.
    void start(const std::string& language = "en") {
        if (!sim().lightroom().isInstalled()) sim().lightroom().install("14.1", {"en", "de"});
        sim().lightroom().setAppleLanguages(std::vector<std::string>{language});
        sim().lightroom().setModule("develop");
        sim().lightroom().start(true);
    }
    // Bound to the pid of the moment: after a quit and a new start, fresh handles are needed.
    NativeMaskVisibility handles() { return NativeMaskVisibility(sim().lightroom().pid()); }
    // Deadlines are absolute uptimes, not durations, so each one has to be worked out again just
    // before the call it limits.
    double later(double seconds) { return sim().clock().uptime() + seconds; }
};

TEST_F(NativeMaskVisibilityTest, ReadsAndSelectsInEnglishAndGerman) {
    for (const char* language : {"en", "de"}) {
        start(language);
        sim().advance(0.6);  // the labels are looked at again
        auto native = handles();
        native.deadline = later(0.1);
        native.discoverCommands();
        EXPECT_TRUE(native.knowsAllItems()) << language;
        sim().lightroom().develop().setToolOverlay(Overlay::selected);
        // One call may end before the search reaches the pop-up, so an empty answer means "not
        // yet" and up to four calls are allowed.
        std::optional<Pins> mode;
        for (int call = 0; call < 4 && !mode; ++call) {
            native.deadline = later(0.12);
            mode = native.popupMode();
        }
        EXPECT_EQ(mode, Pins::selected) << language;
        // The press is checked twice, in the simulated develop state and by reading the pop-up
        // again through the same handles.
        EXPECT_TRUE(native.apply(MaskPresentationSnapshot{Pins::never}, [] { return true; })) << language;
        EXPECT_EQ(sim().lightroom().develop().toolOverlay(), Overlay::never) << language;
        native.deadline = later(0.12);
        EXPECT_EQ(native.popupMode(), Pins::never) << language;
        // The language applies to a new process, so Lightroom has to quit before the next round.
        sim().lightroom().quit();
    }
}

// The search takes at most 250 elements a call and goes on where the last call stopped, however
// many elements lie before the pop-up.
TEST_F(NativeMaskVisibilityTest, ThePopUpDeepInTheWindowIsFoundOverSeveralCalls) {
    struct Case {
        int depth;
        int siblings;
        // Elements before the pop-up divided by 250, rounded up: 60 levels of 7 are 420 and need 2
        // calls, 80 levels of 80 are 6,400 and need 26.
        int fewestCalls;
    };
    // Seven elements a level; then eighty, as many children as the search takes of an element:
    // some 6,400 elements before the pop-up.
    for (const Case& item : {Case{60, 6, 2}, Case{80, 79, 26}}) {
        sim().lightroom().develop().switches().popupDepth = item.depth;
        sim().lightroom().develop().switches().siblingsPerLevel = item.siblings;
        start();
        // The same object serves every call because it holds the place where the search stopped; a
        // new one would begin at the windows again.
        auto native = handles();
        int calls = 0;
        std::optional<Pins> mode;
        // The limit of 100 turns a pop-up that is not found into a failed expectation instead of
        // an endless loop.
        while (!mode && calls < 100) {
            native.deadline = later(0.12);
            mode = native.popupMode();
            ++calls;
        }
        EXPECT_EQ(mode, Pins::autoShow) << item.depth << " levels";
        EXPECT_GE(calls, item.fewestCalls) << item.depth << " levels";
        sim().lightroom().quit();
    }
}

// A search that has seen every element starts again from the windows at the next call: a pop-up
// that came up meanwhile is found.
TEST_F(NativeMaskVisibilityTest, ASearchThatRanOutStartsAgainFromTheWindows) {
    auto& develop = sim().lightroom().develop();
    develop.switches().popupMissing = true;
    start();
    auto native = handles();
    // Up to 20 times 250, or 5,000 elements, can be visited here, and the pop-up must be reported
    // in none of the calls.
    for (int call = 0; call < 20; ++call) {
        native.deadline = later(0.12);
        ASSERT_FALSE(native.popupMode());
    }
    develop.switches().popupMissing = false;
    // The toolbar is built again in the running window, so the pid stays the same and the old
    // handles remain in use.
    develop.buildToolbar(sim().lightroom().mainWindowNode());
    std::optional<Pins> mode;
    for (int call = 0; call < 20 && !mode; ++call) {
        native.deadline = later(0.12);
        mode = native.popupMode();
    }
    EXPECT_EQ(mode, Pins::autoShow);
}

TEST_F(NativeMaskVisibilityTest, OnlyUnderViewAndMissingOrRefusedItems) {
    // With the Tools entry hidden before the launch, the items can only be found under View.
    sim().lightroom().menus().switches().hidden = {"Tools/Tool Overlay"};
    start();
    auto native = handles();
    native.deadline = later(0.1);
    native.discoverCommands();
    EXPECT_TRUE(native.knowsAllItems()) << "found under View";
    // The allowing function answering false: nothing pressed, the handles kept.
    EXPECT_FALSE(native.apply(MaskPresentationSnapshot{Pins::never}, [] { return false; }));
    EXPECT_TRUE(native.knowsAllItems());
    // A default snapshot is refused even though the function allows the press.
    EXPECT_FALSE(native.apply(MaskPresentationSnapshot{}, [] { return true; }));
    // A disabled item: refused, every handle forgotten.
    sim().lightroom().menus().switches().disabled = {"View/Tool Overlay/Never Show"};
    sim().lightroom().menus().applyPressSwitches("View/Tool Overlay/Never Show");
    EXPECT_FALSE(native.apply(MaskPresentationSnapshot{Pins::never}, [] { return true; }));
    EXPECT_FALSE(native.knowsAllItems());
    // Still the mode from the start: none of the three refused calls changed it.
    EXPECT_EQ(sim().lightroom().develop().toolOverlay(), Overlay::autoShow);
}

// The label has no English fall-back in a German Lightroom, so the pop-up cannot be matched. Ten
// calls are made so that an unfinished search is not mistaken for this.
TEST_F(NativeMaskVisibilityTest, AGermanFileWithoutTheTooltipNeverRecognisesThePopUp) {
    sim().lightroom().install("14.1", {"en", "de"});
    sim().lightroom().removeTranslation("de", "AgDevelop/Toolbar/OverlayItem/Tooltip");
    start("de");
    auto native = handles();
    for (int call = 0; call < 10; ++call) {
        native.deadline = later(0.12);
        EXPECT_FALSE(native.popupMode());
    }
}

class MaskPresentationControllerTest : public NativeMaskVisibilityTest {
protected:
    MaskPresentationControllerTest() {
        // Creates the shared tracker before Lightroom is launched, since hiding depends on
        // Lightroom being in front.
        FrontmostTracker::shared();
        start();
        module = SimulatedCorrectionModule::forLightroom(SimulatedCorrectionModule::Mode::exposure, sim().lightroom(),
                                                         sim().home().pluginExchange(), sim().clock());
        module->start(sim().runLoop());
    }
    // Built from the module's and the photo's present values at each call, so a wish made after
    // either changes is a different one.
    MaskPresentationController::Context wish() {
        return {module->folder(), sim().lightroom().develop().current().owner, module->generation()};
    }
    // The raw JSON text, or nothing when the key is absent, which is how a finished restore shows.
    std::optional<std::string> record() {
        auto data = defaults().data(MaskPresentationController::kRecoveryKey);
        if (!data) return std::nullopt;
        return std::string(data->begin(), data->end());
    }
    MaskPresentationController& controller() { return MaskPresentationController::shared(); }
    Overlay overlay() { return sim().lightroom().develop().toolOverlay(); }
    std::unique_ptr<SimulatedCorrectionModule> module;
    const Uuid exposure = Uuid::random();
    const Uuid whiteBalance = Uuid::random();
};

TEST_F(MaskPresentationControllerTest, HidesForAWishAndRestoresAfterTheSettleTime) {
    sim().lightroom().develop().setToolOverlay(Overlay::selected);
    // The record must exist before Lightroom's mode changes.
    std::optional<std::string> recordAtPress;
    auto item = sim().lightroom().menus().item("Tools/Tool Overlay/Never Show");
    ASSERT_TRUE(item);
    // This replaces the item's own action, so it has to set the mode itself after noting the
    // record.
    item->setAction(AXAction::press, [&] {
        recordAtPress = record();
        sim().lightroom().develop().setToolOverlay(Overlay::never);
    });
    controller().update(exposure, wish());
    sim().settle();
    EXPECT_EQ(overlay(), Overlay::never);
    EXPECT_EQ(recordAtPress, R"({"pins":"selected"})");
    EXPECT_EQ(record(), R"({"pins":"selected"})");
    // The wish ends: a restore waits 0.35 s after the hiding press.
    controller().update(exposure, std::nullopt);
    sim().settle();
    EXPECT_EQ(overlay(), Overlay::never);
    // 0.4 s is past both the 0.35 s settle time and the 0.3 s in which an unchanged wish is held
    // back, so the next update gets through and restores.
    sim().advance(0.4);
    controller().update(exposure, std::nullopt);
    sim().settle();
    EXPECT_EQ(overlay(), Overlay::selected);
    EXPECT_EQ(record(), std::nullopt);
}

TEST_F(MaskPresentationControllerTest, ClientsDoNotEndEachOthersWishes) {
    controller().update(exposure, wish());
    sim().settle();
    ASSERT_EQ(overlay(), Overlay::never);
    // White balance has no wish: that does not end exposure's.
    sim().advance(0.5);
    controller().update(whiteBalance, std::nullopt);
    sim().settle();
    EXPECT_EQ(overlay(), Overlay::never);
    // Nothing is settled after this call: finishing has its effect before it returns.
    controller().finish(whiteBalance);
    EXPECT_EQ(overlay(), Overlay::never);
    // Exposure finishing restores at once, without waiting.
    controller().finish(exposure);
    EXPECT_EQ(overlay(), Overlay::autoShow);
    EXPECT_EQ(record(), std::nullopt);
}

TEST_F(MaskPresentationControllerTest, AnUnchangedWishIsHandedOnAgainAfter0_3Seconds) {
    controller().update(exposure, std::nullopt);  // the first submission of a run always goes
    sim().settle();
    // Lightroom is behind: nothing is hidden; the same wish within 0.3 s is not handed on.
    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
    controller().update(exposure, wish());
    sim().settle();
    EXPECT_EQ(overlay(), Overlay::autoShow);
    sim().lightroom().bringForward();
    // Exactly 0.3 s is not enough yet; the further 0.01 s below takes the same wish over the
    // limit.
    sim().advance(0.3);
    controller().update(exposure, wish());
    sim().settle();
    EXPECT_EQ(overlay(), Overlay::autoShow);
    sim().advance(0.01);
    controller().update(exposure, wish());
    sim().settle();
    EXPECT_EQ(overlay(), Overlay::never);
}

TEST_F(MaskPresentationControllerTest, TheUsersOwnChoicesStand) {
    // "Never Show" already: nothing pressed, no record.
    sim().lightroom().develop().setToolOverlay(Overlay::never);
    // The selections are counted because pressing "Never Show" again would leave the mode looking
    // the same.
    const auto selections = sim().lightroom().develop().overlaySelections().size();
    controller().update(exposure, wish());
    sim().settle();
    EXPECT_EQ(sim().lightroom().develop().overlaySelections().size(), selections);
    EXPECT_EQ(record(), std::nullopt);
    controller().finish(exposure);
    // The user picks "Always Show" while it is hidden: the restore keeps it and ends the lease.
    sim().lightroom().develop().setToolOverlay(Overlay::autoShow);
    controller().update(exposure, wish());
    sim().settle();
    ASSERT_EQ(overlay(), Overlay::never);
    sim().lightroom().develop().setToolOverlay(Overlay::always);
    controller().finish(exposure);
    EXPECT_EQ(overlay(), Overlay::always);
    EXPECT_EQ(record(), std::nullopt);
}

TEST_F(MaskPresentationControllerTest, LightroomQuittingKeepsTheRecordForItsNextRun) {
    sim().lightroom().develop().setToolOverlay(Overlay::selected);
    controller().update(exposure, wish());
    sim().settle();
    ASSERT_EQ(overlay(), Overlay::never);
    sim().lightroom().quit();
    // With the process gone there is nothing to restore, so the record must outlive the end of the
    // wish.
    controller().finish(exposure);
    EXPECT_EQ(record(), R"({"pins":"selected"})");
    sim().lightroom().start(true);
    sim().advance(0.5);
    // An update without a wish is enough for the new process to get the recorded mode back, after
    // which the record is removed.
    controller().update(exposure, std::nullopt);
    sim().settle();
    EXPECT_EQ(overlay(), Overlay::selected);
    EXPECT_EQ(record(), std::nullopt);
}

TEST_F(MaskPresentationControllerTest, ARecoveryRecordThatDoesNotDecodeCountsAsNone) {
    const std::string bad = R"({"pins":"Auto"})";
    defaults().set(MaskPresentationController::kRecoveryKey, PlistValue(PlistValue::Data(bad.begin(), bad.end())));
    // In this mode a restore would have something to press, so an unchanged count shows that the
    // record was not acted on.
    sim().lightroom().develop().setToolOverlay(Overlay::never);
    const auto selections = sim().lightroom().develop().overlaySelections().size();
    controller().update(exposure, std::nullopt);
    sim().settle();
    EXPECT_EQ(sim().lightroom().develop().overlaySelections().size(), selections);
}

}  // namespace
}  // namespace kestrune
