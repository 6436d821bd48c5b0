/*
 * Runs a simulated correction module against a simulated Lightroom and plays the application's
 * part with a real ScrubGesture. The two sides meet only in files: the module writes status
 * records to its folder, the gesture's packets go into a "request" file beside them, and both use
 * the simulator's clock. Nothing moves until the tests advance that clock. The switches then make
 * the module misbehave, to check which records a reader refuses.
 */
#include "CorrectionCore/ScrubGesture.hpp"
#include "CorrectionCore/ScrubStatus.hpp"
#include "Platform/Files.hpp"
#include "Simulator/SimulatedCorrectionModule.hpp"
#include "Support/PlatformTest.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrune {
namespace {

using Mode = SimulatedCorrectionModule::Mode;

class SimulatedCorrectionModuleTest : public testing::PlatformTest {
protected:
    // Lightroom is installed, in Develop and running before the module is made for it. The module
    // then works on the simulated run loop, so its later writes need the clock to advance.
    SimulatedCorrectionModuleTest() {
        sim().lightroom().install();
        sim().lightroom().setModule("develop");
        sim().lightroom().start(true);
        module = SimulatedCorrectionModule::forLightroom(Mode::exposure, sim().lightroom(), sim().home().pluginExchange(), sim().clock());
        module->start(sim().runLoop());
    }
    std::optional<ScrubStatus> status() { return ScrubStatus::read(module->folder(), sim().clock().now()); }
    // Writes the gesture's packet atomically, so the module cannot read half of it, then gives the
    // module 0.06 seconds to take it up.
    void request(ScrubGesture& gesture) {
        auto packet = gesture.packet(sim().clock().now(), false, false);
        ASSERT_TRUE(packet);
        ASSERT_TRUE(Files::writeAtomically(module->folder() / "request", *packet));
        sim().advance(0.06);
    }
    std::unique_ptr<SimulatedCorrectionModule> module;
};

TEST_F(SimulatedCorrectionModuleTest, WritesFreshRecordsOfItsRun) {
    auto record = status();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->generation, module->generation());
    EXPECT_EQ(record->phase, "ready");
    EXPECT_EQ(record->owner, "4711");
    EXPECT_EQ(record->catalogScope, "99");
    sim().advance(2);
    EXPECT_TRUE(status()) << "rewritten on its cadence";
    std::filesystem::remove_all(module->folder());
    sim().advance(0.12);
    EXPECT_TRUE(status()) << "a folder taken away is made again, with the run's generation";
    sim().lightroom().setModule("library");
    sim().advance(0.1);
    EXPECT_EQ(status()->message, "Open Develop");
    EXPECT_EQ(status()->owner, "-");
}

TEST_F(SimulatedCorrectionModuleTest, TakesASessionAppliesTotalsAndAcknowledgesPauses) {
    ScrubGesture gesture;
    ASSERT_TRUE(gesture.begin(*status(), sim().clock().now()));
    request(gesture);
    // The gesture becomes active only when it sees its request answered in the status record;
    // sending the packet is not enough.
    ASSERT_TRUE(gesture.observe(status(), sim().clock().now()));
    EXPECT_EQ(gesture.phase(), ScrubGesture::Phase::active);
    gesture.move(100, 200);
    request(gesture);
    EXPECT_DOUBLE_EQ(sim().lightroom().develop().current().exposure, 0.5);
    gesture.pauseMotion();
    request(gesture);
    // Motion may resume only after the gesture has observed a record that acknowledges the pause.
    ASSERT_TRUE(gesture.observe(status(), sim().clock().now()));
    EXPECT_EQ(status()->phase, "paused");
    EXPECT_TRUE(gesture.resumeMotion());
    // The packet built with true here ends the session; afterwards the record is ready again and
    // names no session.
    auto end = gesture.packet(sim().clock().now(), true, false);
    ASSERT_TRUE(Files::writeAtomically(module->folder() / "request", *end));
    sim().advance(0.06);
    EXPECT_EQ(status()->phase, "ready");
    EXPECT_EQ(status()->session, "-");
}

TEST_F(SimulatedCorrectionModuleTest, Switches) {
    // A negative delay means that pauses are never acknowledged.
    module->switches().acknowledgementDelay = -1;
    ScrubGesture gesture;
    ASSERT_TRUE(gesture.begin(*status(), sim().clock().now()));
    request(gesture);
    gesture.observe(status(), sim().clock().now());
    gesture.pauseMotion();
    request(gesture);
    request(gesture);
    gesture.observe(status(), sim().clock().now());
    EXPECT_FALSE(gesture.resumeMotion()) << "never acknowledged";

    struct Case {
        const char* name;
        std::function<void(SimulatedCorrectionModule::Switches&)> set;
    };
    const Case unreadable[] = {
        {"stale", [](auto& s) { s.staleBy = 1; }},
        {"ahead", [](auto& s) { s.staleBy = -1; }},
        {"malformed", [](auto& s) { s.malformed = true; }},
        {"oversized", [](auto& s) { s.oversized = true; }},
        {"generation with a line break", [](auto& s) { s.generationLineBreak = true; }},
    };
    for (const auto& c : unreadable) {
        // Clears the previous case first, so that each record has one fault alone. The advance
        // below lets the module write a record with it.
        module->switches() = {};
        c.set(module->switches());
        sim().advance(0.1);
        EXPECT_FALSE(status()) << c.name;
    }
    module->switches() = {};
    // Unlike the cases above, a record that reports an error is well formed: it is read, and the
    // phase carries the news.
    module->switches().phase = "error";
    sim().advance(0.1);
    EXPECT_EQ(status()->phase, "error");
    module->switches() = {};
    const auto before = module->generation();
    // A restarted module takes a new generation, which is how a reader tells its records from
    // those of the run before.
    module->restart();
    sim().advance(0.1);
    EXPECT_NE(status()->generation, before);
}

}  // namespace
}  // namespace kestrune
