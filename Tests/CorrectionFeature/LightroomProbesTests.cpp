#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "CorrectionFeature/LightroomLabels.hpp"
#include "CorrectionFeature/QuorInputFocus.hpp"
#include "CorrectionFeature/QuorNativeReadiness.hpp"
#include "Simulator/SimulatedCorrectionModule.hpp"
#include "Support/PlatformTest.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using Focus = QuorInputFocus::State;
using Readiness = QuorNativeReadiness::State;

class LightroomProbesTest : public testing::PlatformTest {
protected:
    LightroomProbesTest() {
        FrontmostTracker::shared();
        sim().lightroom().install("14.1", {"en", "de"});
        sim().lightroom().setModule("develop");
        sim().lightroom().start(true);
        module = SimulatedCorrectionModule::forLightroom(SimulatedCorrectionModule::Mode::exposure, sim().lightroom(),
                                                         sim().home().pluginExchange(), sim().clock());
        module->start(sim().runLoop());
        readiness = QuorNativeReadiness::make(false, false);
        readiness->didSample = [this](const QuorNativeReadiness::Sample& sample) { samples.push_back(sample); };
    }
    Focus focus(LightroomFocus where, int depth = 0) {
        sim().lightroom().setFocus(where, depth);
        return QuorInputFocus::read(sim().lightroom().pid(), sim().clock().uptime() + QuorInputFocus::kBudget);
    }
    // One readiness request for the module's current photo, answered.
    std::optional<Readiness> sample() {
        sim().advance(0.05);
        const auto before = samples.size();
        readiness->request(sim().lightroom().develop().current().owner, module->generation());
        sim().settle();
        if (samples.size() == before) return std::nullopt;
        return samples.back().state;
    }
    // Samples until discovery has had its turns (it spreads over several samples).
    Readiness settledSample() {
        std::optional<Readiness> state;
        for (int i = 0; i < 20; ++i) state = sample();
        return state.value_or(Readiness::unknown);
    }
    std::unique_ptr<SimulatedCorrectionModule> module;
    std::shared_ptr<QuorNativeReadiness> readiness;
    std::vector<QuorNativeReadiness::Sample> samples;
};

TEST_F(LightroomProbesTest, FocusStates) {
    EXPECT_EQ(focus(LightroomFocus::canvas), Focus::allowed);
    EXPECT_EQ(focus(LightroomFocus::textField), Focus::blocked);
    EXPECT_EQ(focus(LightroomFocus::comboBox), Focus::blocked);
    EXPECT_EQ(focus(LightroomFocus::sheet), Focus::blocked);
    EXPECT_EQ(focus(LightroomFocus::dialog), Focus::blocked);  // the subrole is checked before the window role
    EXPECT_EQ(focus(LightroomFocus::menu), Focus::blocked);
    EXPECT_EQ(focus(LightroomFocus::nested, 10), Focus::allowed);
    EXPECT_EQ(focus(LightroomFocus::nested, 13), Focus::unknown);  // more than 12 elements without a window
    EXPECT_EQ(focus(LightroomFocus::unreadableRole), Focus::unknown);
    EXPECT_EQ(focus(LightroomFocus::none), Focus::unknown);
}

TEST_F(LightroomProbesTest, FocusRequestsTooSoonOrInFlightAreDropped) {
    auto probe = QuorInputFocus::make();
    std::vector<QuorInputFocus::Sample> delivered;
    probe->didSample = [&](const QuorInputFocus::Sample& sample) { delivered.push_back(sample); };
    const int pid = sim().lightroom().pid();
    probe->request(pid);
    probe->request(pid);  // in flight
    sim().settle();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].state, Focus::allowed);
    EXPECT_EQ(delivered[0].pid, pid);
    sim().advance(0.05);
    probe->request(pid);  // 0.05 s after the accepted one
    sim().settle();
    EXPECT_EQ(delivered.size(), 1u);
    sim().advance(0.03);
    probe->request(pid);
    sim().settle();
    EXPECT_EQ(delivered.size(), 2u);
    // Nothing is delivered once the probe is gone.
    sim().advance(0.1);
    probe->request(pid);
    probe.reset();
    sim().settle();
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(LightroomProbesTest, ReadinessFollowsTheResetButton) {
    EXPECT_EQ(settledSample(), Readiness::enabled);
    sim().lightroom().setPhotoEditable(false);
    EXPECT_EQ(sample(), Readiness::disabled);
    sim().lightroom().setPhotoEditable(true);
    EXPECT_EQ(sample(), Readiness::enabled);
    // A rebuilt panel invalidates the button: unknown, then found again.
    sim().lightroom().rebuildResetButton();
    EXPECT_EQ(sample(), Readiness::unknown);
    EXPECT_EQ(settledSample(), Readiness::enabled);
    // The state is logged only when it changes: enabled, disabled, enabled, unknown, enabled, although
    // every settled sample said enabled.
    int lines = 0;
    for (const auto& record : sim().logRecords()) lines += record.message == "native-readiness=enabled" ? 1 : 0;
    EXPECT_EQ(lines, 3);
}

TEST_F(LightroomProbesTest, ReadinessAsksOnlyForTheModulesPhotoAndRun) {
    EXPECT_EQ(settledSample(), Readiness::enabled);
    sim().accessibility().resetCounters();
    sim().advance(0.05);
    readiness->request("9999", module->generation());
    sim().settle();
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.back().state, Readiness::unknown);
    EXPECT_EQ(samples.back().owner, "9999");
    EXPECT_EQ(sim().accessibility().messageCount(), 0) << "Lightroom is not read for another photo";
    module->switches().phase = "error";
    sim().advance(0.1);
    EXPECT_EQ(sample(), Readiness::unknown);
}

TEST_F(LightroomProbesTest, ReadinessNeedsLightroomInFrontAndAnOwner) {
    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
    EXPECT_EQ(sample(), std::nullopt);
    sim().lightroom().bringForward();
    sim().advance(0.05);
    readiness->request("", module->generation());
    sim().settle();
    EXPECT_TRUE(samples.empty());
}

TEST_F(LightroomProbesTest, ANewLightroomProcessForgetsTheButton) {
    EXPECT_EQ(settledSample(), Readiness::enabled);
    // Found before, then unreadable: unknown.
    sim().lightroom().setResetNeighbour(std::nullopt);
    sim().lightroom().rebuildResetButton();
    EXPECT_EQ(settledSample(), Readiness::unknown);
    // A new process was never seen with a button: unsupported until it is found.
    sim().lightroom().restart(true);
    EXPECT_EQ(settledSample(), Readiness::unsupported);
    sim().lightroom().setResetNeighbour(std::string("Sync"));
    sim().lightroom().rebuildResetButton();
    EXPECT_EQ(settledSample(), Readiness::enabled);
}

TEST_F(LightroomProbesTest, AButtonWithoutNeighbourOrWithoutItsLabelNeverCounts) {
    sim().lightroom().setResetNeighbour(std::nullopt);
    sim().lightroom().rebuildResetButton();
    EXPECT_EQ(settledSample(), Readiness::unsupported);
}

TEST_F(LightroomProbesTest, GermanLightroomWithoutTheResetLabel) {
    sim().lightroom().quit();
    sim().lightroom().removeTranslation("de", "AgDevelop/Panel/ResetButton");
    sim().lightroom().setAppleLanguages(std::vector<std::string>{"de"});
    sim().lightroom().start(true);
    EXPECT_EQ(settledSample(), Readiness::unsupported);
}

// Each request goes with the labels of the Lightroom that runs now: after a restart in another
// language the button is found by its title in that language.
TEST_F(LightroomProbesTest, ReadinessReadsTheLanguageOfTheLightroomThatRunsNow) {
    EXPECT_EQ(settledSample(), Readiness::enabled);
    for (const char* language : {"de", "en"}) {
        sim().lightroom().quit();
        sim().lightroom().setAppleLanguages(std::vector<std::string>{language});
        sim().lightroom().start(true);
        sim().advance(0.6);
        EXPECT_EQ(settledSample(), Readiness::enabled) << language;
    }
}

TEST_F(LightroomProbesTest, OwnWindowsCoverPointsButTheHoldPanelDoesNot) {
    // A hold's full-screen click-through panel lies over Lightroom: discovery still finds the button.
    ASSERT_TRUE(ForegroundCursorHold::shared().begin(Point{700, 400}, sim().lightroom().application()));
    EXPECT_EQ(settledSample(), Readiness::enabled);
    ForegroundCursorHold::shared().end("released");
    // An own window that takes the mouse over the lower right hides every point from the hit test.
    sim().lightroom().rebuildResetButton();
    const Rect frame = sim().lightroom().mainWindowFrame();
    sim().windowServer().addOwnWindow(OwnWindow{0, Rect(frame.maxX() - 600, frame.maxY() - 200, 600, 200), 3, false, true, 1.0, "cover", true, false, 1, ""});
    sim().accessibility().resetCounters();
    EXPECT_EQ(settledSample(), Readiness::unknown);
    EXPECT_EQ(sim().accessibility().hitTestCount(), 0);
}

TEST(CorrectionLightroomLabels, ParseAndNormalize) {
    auto table = correction::LightroomLabels::parse(
        "\"$$$/A/B=x=y\"\n  \t\"$$$/Quote=say \\\"hi\\\"\"\r\n\"$$$/A/B=later\"\n\"$$$/NoClose=open\n; comment\n\"$$$/Empty=\"");
    EXPECT_EQ(table.at("A/B"), "later");
    EXPECT_EQ(table.at("Quote"), "say \"hi\"");
    EXPECT_EQ(table.at("Empty"), "");
    EXPECT_FALSE(table.count("NoClose"));
    EXPECT_EQ(correction::LightroomLabels::normalize("  Re\u200Bset\u00A0 :  "), "reset");
    EXPECT_EQ(correction::LightroomLabels::normalize("RESET\uFF1A"), "reset");
    EXPECT_EQ(correction::LightroomLabels::normalize("Tool  \n Overlay:"), "tool overlay");
    correction::LightroomLabels german;
    german.language = "de";
    german.translations["AgDevelop/Panel/ResetButton"] = "Zur\u00FCcksetzen";
    EXPECT_TRUE(german.matches("zur\u00FCcksetzen:", "AgDevelop/Panel/ResetButton", "Reset"));
    EXPECT_FALSE(german.matches("Reset", "AgDevelop/Panel/ResetButton", "Reset"));
    EXPECT_FALSE(german.label("AgDevelop/Panel/SynchronizeButton", "Sync"));  // no English fall-back
    correction::LightroomLabels english;
    EXPECT_TRUE(english.matches("Tool &Overlay", "AgDevelop/Menu/View/ToolOverlay", "Tool Overlay", true));
}

class CorrectionLightroomLabelsTest : public testing::PlatformTest {};

TEST_F(CorrectionLightroomLabelsTest, WithoutLightroomNothingMatches) {
    auto labels = correction::LightroomLabels::current();
    EXPECT_EQ(labels.language, "unavailable");
    EXPECT_FALSE(labels.label("AgDevelop/Panel/ResetButton", "Reset"));
}

TEST_F(CorrectionLightroomLabelsTest, CurrentFollowsLightroomsProcessAndLanguage) {
    auto& lightroom = sim().lightroom();
    lightroom.install("14.1", {"en", "de", "en-GB"});
    lightroom.setAppleLanguages(std::vector<std::string>{"de"});
    // Not running: read from the installed bundle.
    auto installed = correction::LightroomLabels::current();
    EXPECT_EQ(installed.language, "de");
    EXPECT_EQ(installed.label("AgDevelop/Panel/ResetButton", "Reset"), "Zur\u00FCcksetzen");
    // Still no process: the labels stand, whatever the preferences say now.
    lightroom.setAppleLanguages(std::vector<std::string>{"en-GB"});
    sim().advance(0.6);
    EXPECT_EQ(correction::LightroomLabels::current().language, "de");
    // Lightroom starts: within 0.5 s of the last look nothing changes, afterwards the new process is read.
    lightroom.start(true);
    EXPECT_EQ(correction::LightroomLabels::current().language, "de");
    sim().advance(0.6);
    EXPECT_EQ(correction::LightroomLabels::current().language, "en-GB");  // only exactly "en" skips the file
    lightroom.quit();
    lightroom.setAppleLanguages(std::vector<std::string>{"en"});
    lightroom.start(true);
    sim().advance(0.6);
    auto english = correction::LightroomLabels::current();
    EXPECT_EQ(english.language, "en");
    EXPECT_TRUE(english.translations.empty());
    EXPECT_EQ(english.label("AgDevelop/Panel/ResetButton", "Reset"), "Reset");

    // A wall clock set back makes the next look due rather than an hour away.
    lightroom.quit();
    lightroom.setAppleLanguages(std::vector<std::string>{"de"});
    lightroom.start(true);
    sim().clock().setNow(sim().clock().now() - 3600);
    sim().advance(0.6);
    EXPECT_EQ(correction::LightroomLabels::current().language, "de");
}

}  // namespace
}  // namespace kestrune
