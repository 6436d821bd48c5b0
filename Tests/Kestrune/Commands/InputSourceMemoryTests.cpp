/*
 * Checks how the keyboard input source used in Lightroom is remembered and brought back. A change
 * of source becomes a candidate, and once it has held for 0.8 s with Lightroom in front it is
 * written to the defaults. When Lightroom comes forward or the Space changes, a restore is pending
 * until a timer tick can select the stored source. The first test drives the memory alone with
 * times it passes in; the others run the controller on the simulated clock.
 */
#include "Kestrune/Commands/EnglishInputSourceController.hpp"
#include "Kestrune/Commands/InputSourceMemory.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Support/PlatformTest.hpp"

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

using testing::PlatformTest;
using Sources = SimulatedKeyboardInputSources;

TEST(InputSourceMemoryTest, ACandidateCountsOnceItHeldForEightTenthsOfASecond) {
    InputSourceMemory memory;
    memory.sourceChanged("", 10);
    // Every comparison with a NaN is false and infinity is never reached, so a candidate with such
    // a time could not mature. Neither may become one.
    memory.sourceChanged("x", std::numeric_limits<double>::quiet_NaN());
    memory.sourceChanged("x", std::numeric_limits<double>::infinity());
    EXPECT_FALSE(memory.candidate);

    memory.sourceChanged("x", 10);
    // Had the empty id restarted the wait, the time would be 11.3; it stays 10 + 0.8 = 10.8.
    memory.sourceChanged("", 10.5);  // an empty id leaves the candidate
    ASSERT_TRUE(memory.candidate);
    EXPECT_EQ(*memory.candidate, (InputSourceMemory::Candidate{"x", 10.8}));
    EXPECT_FALSE(memory.matured(std::string("x"), 10.7));
    EXPECT_FALSE(memory.matured(std::string("x"), std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(memory.candidate) << "kept before its time";
    // The end of the wait is included, and the candidate is handed out once and then cleared.
    EXPECT_EQ(memory.matured(std::string("x"), 10.8), "x");
    EXPECT_FALSE(memory.candidate);

    memory.sourceChanged("x", 20);
    EXPECT_FALSE(memory.matured(std::string("y"), 21)) << "no longer selected";
    EXPECT_FALSE(memory.candidate) << "used up all the same";
    memory.sourceChanged("x", 30);
    // With no current source known there is nothing to confirm the candidate, so it is not handed
    // out.
    EXPECT_FALSE(memory.matured(std::nullopt, 31));
}

class EnglishInputSourceControllerTest : public PlatformTest {
protected:
    EnglishInputSourceControllerTest() {
        // The result is unused: the call makes sure the tracker exists before Lightroom starts.
        FrontmostTracker::shared();
        // A source has to be enabled to be restored. Dvorak is left disabled for the test that
        // needs a stored source which cannot be selected.
        sources().setEnabled(Sources::kGerman, true);
        sources().setEnabled(Sources::kRussian, true);
        sim().lightroom().install();
        sim().lightroom().start(true);
        defaults().set(EnglishInputSourceController::kEnabledKey, true);
    }
    Sources& sources() { return sim().keyboardInputSources(); }
    EnglishInputSourceController& controller() { return EnglishInputSourceController::shared(); }
    std::optional<std::string> stored() { return defaults().string(EnglishInputSourceController::kStoredSourceKey); }
    void activateFinder() { sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier)); }
    void activateLightroom() { sim().lightroom().bringForward(); }
};

TEST_F(EnglishInputSourceControllerTest, RemembersTheSourceSettledOnInLightroom) {
    controller().start();
    // A second start must not add a second timer, which the count below proves.
    controller().start();
    EXPECT_EQ(sim().runLoop().pendingTimerCount(), 1u);
    sim().advance(0.25);
    EXPECT_EQ(stored(), Sources::kUS) << "nothing stored yet: the first restore adopts the source in use";
    EXPECT_FALSE(controller().pending());

    sources().select(Sources::kGerman);
    sim().advance(0.5);
    sources().select(Sources::kRussian);  // within 0.8 s: only this one counts
    // Russian has held for 0.75 s here and 1.0 s after the next step, on either side of 0.8. Had
    // German stayed the candidate, it would have matured 0.3 s after the switch and been stored by
    // now.
    sim().advance(0.75);
    EXPECT_EQ(stored(), Sources::kUS);
    sim().advance(0.25);
    EXPECT_EQ(stored(), Sources::kRussian);

    sources().select(Sources::kGerman);
    sim().advance(0.5);
    activateFinder();  // left within 0.8 s: nothing stored
    sim().advance(1.0);
    EXPECT_EQ(stored(), Sources::kRussian);
    // Adopting or remembering a source only writes the default; it never asks the system to select
    // one.
    EXPECT_EQ(sources().selectionRequests(), 0);
}

TEST_F(EnglishInputSourceControllerTest, RestoresTheStoredSourceWhenLightroomReturns) {
    defaults().set(EnglishInputSourceController::kStoredSourceKey, std::string(Sources::kGerman));
    controller().start();
    sim().advance(0.5);
    EXPECT_EQ(sources().selectedSourceID(), Sources::kGerman);
    EXPECT_EQ(sources().selectionRequests(), 1);

    activateFinder();
    sources().select(Sources::kRussian);  // chosen in another application: never remembered
    sim().advance(1.0);
    EXPECT_EQ(sources().selectedSourceID(), Sources::kRussian) << "nothing is selected while another application is in front";
    activateLightroom();
    sim().advance(0.3);
    EXPECT_EQ(sources().selectedSourceID(), Sources::kRussian) << "waits 0.4 s after the activation";
    // 0.3 + 0.2 = 0.5 s since the activation, past the 0.4 s wait.
    sim().advance(0.2);
    EXPECT_EQ(sources().selectedSourceID(), Sources::kGerman);
    sim().advance(1.5);
    EXPECT_EQ(stored(), Sources::kGerman) << "the selection's own notice is not remembered";

    // A Space change while Lightroom stays in front restores the same way.
    sources().select(Sources::kUS);
    sim().session().changeActiveSpace();
    sim().advance(0.5);
    EXPECT_EQ(sources().selectedSourceID(), Sources::kGerman);
    // One request each for the start, the return to Lightroom and the Space change. The ticks in
    // between add none.
    EXPECT_EQ(sources().selectionRequests(), 3);
}

TEST_F(EnglishInputSourceControllerTest, WaitsWhileTheFocusHoldsKeysOrTheListCannotBeHad) {
    defaults().set(EnglishInputSourceController::kStoredSourceKey, std::string(Sources::kGerman));
    sim().lightroom().setFocus(LightroomFocus::textField);
    controller().start();
    sim().advance(1.0);
    EXPECT_EQ(sources().selectedSourceID(), Sources::kUS);
    // The restore is put off and not given up, so later ticks try again without a new activation.
    EXPECT_TRUE(controller().pending());
    sim().lightroom().setFocus(LightroomFocus::canvas);
    sources().setListFails(true);
    sim().advance(1.0);
    EXPECT_TRUE(controller().pending());
    sources().setListFails(false);
    // One tick is enough once both obstacles are gone.
    sim().advance(0.25);
    EXPECT_EQ(sources().selectedSourceID(), Sources::kGerman);
}

TEST_F(EnglishInputSourceControllerTest, AStoredSourceThatIsGoneEndsTheRestoreWithoutSwitching) {
    defaults().set(EnglishInputSourceController::kStoredSourceKey, std::string(Sources::kDvorak));  // installed, not enabled
    controller().start();
    sim().advance(0.25);
    // Unlike a list that cannot be had, a list without the stored source is a final answer. The
    // restore ends, and the stored choice is kept.
    EXPECT_FALSE(controller().pending());
    EXPECT_EQ(sources().selectedSourceID(), Sources::kUS);
    EXPECT_EQ(stored(), Sources::kDvorak);
}

TEST_F(EnglishInputSourceControllerTest, AStoredValueThatIsNoTextReadsAsAbsent) {
    defaults().set(EnglishInputSourceController::kStoredSourceKey, std::int64_t{42});
    controller().start();
    sim().advance(0.25);
    // The number 42 is treated as nothing stored, so the source in use is adopted and written over
    // it without a selection.
    EXPECT_EQ(stored(), Sources::kUS);
    EXPECT_EQ(sources().selectionRequests(), 0);
}

TEST_F(EnglishInputSourceControllerTest, NothingHappensWhileSwitchedOffOrWhileAMenuTracks) {
    defaults().set(EnglishInputSourceController::kEnabledKey, false);
    defaults().set(EnglishInputSourceController::kStoredSourceKey, std::string(Sources::kGerman));
    controller().start();
    sources().select(Sources::kRussian);
    // Two seconds are well past the 0.8 s, so only the switch keeps Russian from being remembered.
    sim().advance(2.0);
    EXPECT_EQ(stored(), Sources::kGerman);
    EXPECT_EQ(sources().selectedSourceID(), Sources::kRussian);

    // Menu tracking begins before the feature is switched on, so no tick can slip in between and
    // restore early.
    sim().runLoop().setMenuTracking(true);
    defaults().set(EnglishInputSourceController::kEnabledKey, true);
    sim().advance(1.0);
    EXPECT_EQ(sources().selectedSourceID(), Sources::kRussian) << "the timer runs in the default mode only";
    sim().runLoop().setMenuTracking(false);
    sim().advance(0.25);
    EXPECT_EQ(sources().selectedSourceID(), Sources::kGerman) << "switched on: the next tick restores";
}

}  // namespace
}  // namespace kestrune
