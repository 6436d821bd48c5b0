/*
 * Exercises the reading of the plug-in's develop-module record in two layers. The table test hands
 * texts straight to the parser with a fixed clock, while the fixture tests let a simulated plug-in
 * write its files and ask which availability results. There the order matters: Lightroom starts,
 * the plug-in's switches are set, and simulated time then advances so that a new record can be
 * written before the next question.
 */
#include "ObservationTest.hpp"

#include "Kestrune/Observation/LightroomDevelopModule.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"

#include <thread>

namespace kestrune {
namespace {

constexpr const char* kModuleGeneration = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
constexpr double kModuleNow = 1'800'000'000.0;

// The defaults are valid against kModuleNow, being one second old, so a case changes only the part
// it is about. No line break follows the module, since a final one makes the record invalid.
std::string moduleRecord(const std::string& module, const std::string& time = "1799999999",
                         const std::string& generation = kModuleGeneration) {
    return "develop-module-v1\n" + generation + "\n" + time + "\n" + module;
}

TEST(DevelopModuleSnapshotTest, ValidatesEveryLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string generation;
        std::optional<std::string> module;
    };
    // The age limit is inclusive: 1800000000 - 1799999996 is exactly 4 s and passes, 4.001 s does
    // not, and a time 0.001 s ahead is refused too. In the run-7 case the expected generation is
    // the same text, so equality holds and only the missing UUID form can cause the refusal.
    const Case cases[] = {
        {"develop", moduleRecord("develop"), kModuleGeneration, "develop"},
        {"another module", moduleRecord("library"), kModuleGeneration, "library"},
        {"32 letters", moduleRecord(std::string(32, 'a')), kModuleGeneration, std::string(32, 'a')},
        {"exactly 4 s old", moduleRecord("develop", "1799999996"), kModuleGeneration, "develop"},
        {"older than 4 s", moduleRecord("develop", "1799999995.999"), kModuleGeneration, std::nullopt},
        {"ahead of the wall clock", moduleRecord("develop", "1800000000.001"), kModuleGeneration, std::nullopt},
        {"final line break", moduleRecord("develop") + "\n", kModuleGeneration, std::nullopt},
        {"33 letters", moduleRecord(std::string(33, 'a')), kModuleGeneration, std::nullopt},
        {"empty module", moduleRecord(""), kModuleGeneration, std::nullopt},
        {"upper-case letter", moduleRecord("Develop"), kModuleGeneration, std::nullopt},
        {"digit", moduleRecord("develop2"), kModuleGeneration, std::nullopt},
        {"space", moduleRecord("de velop"), kModuleGeneration, std::nullopt},
        {"hyphen", moduleRecord("de-velop"), kModuleGeneration, std::nullopt},
        {"non-ASCII letter", moduleRecord("développer"), kModuleGeneration, std::nullopt},
        {"other tag", "develop-module-v2\n" + std::string(kModuleGeneration) + "\n1799999999\ndevelop", kModuleGeneration,
         std::nullopt},
        {"another run", moduleRecord("develop", "1799999999", "00000000-0000-0000-0000-000000000000"), kModuleGeneration,
         std::nullopt},
        {"generation not a UUID", moduleRecord("develop", "1799999999", "run-7"), "run-7", std::nullopt},
        {"time not a number", moduleRecord("develop", "now"), kModuleGeneration, std::nullopt},
    };
    for (const auto& c : cases) {
        auto snapshot = DevelopModuleSnapshot::parse(c.text, c.generation, kModuleNow);
        EXPECT_EQ(snapshot ? std::optional(snapshot->module) : std::nullopt, c.module) << c.name;
    }
}

class LightroomDevelopModuleTest : public testing::ObservationTest {
protected:
    using Availability = LightroomDevelopModule::Availability;
    Availability availability() { return LightroomDevelopModule::currentAvailability(); }
};

TEST_F(LightroomDevelopModuleTest, FollowsLightroomAndThePlugin) {
    EXPECT_EQ(availability(), Availability::lightroomNotRunning);
    lightroom().start();
    EXPECT_EQ(availability(), Availability::unknown) << "no records yet";

    lightroom().setModule("develop");
    // With a line break at the end of the generation file, the equality below holds only if the
    // reader trims it.
    plugin().switches(Record::generation).trailingLineBreak = true;
    plugin().start(0.5);
    EXPECT_EQ(LightroomDevelopModule::generation(exchange()), plugin().generation());
    EXPECT_EQ(availability(), Availability::develop);
    lightroom().setModule("library");
    sim().advance(0.6);
    EXPECT_EQ(availability(), Availability::otherModule);

    // The last module record was written 0.5 s after the start.
    plugin().switches(Record::module).silent = true;
    sim().advance(3.8);
    EXPECT_EQ(availability(), Availability::otherModule) << "the last record is 3.9 s old";
    // 3.9 s plus 0.3 s makes the record 4.2 s old, past the 4 s limit, so its unchanged content no
    // longer counts.
    sim().advance(0.3);
    EXPECT_EQ(availability(), Availability::unknown);

    plugin().switches(Record::module).silent = false;
    plugin().switches(Record::module).malformed = true;
    sim().advance(0.6);
    EXPECT_EQ(availability(), Availability::unknown);
    // The module record is repaired before the generation is spoiled, so this second unknown can
    // come only from the generation.
    plugin().switches(Record::module).malformed = false;
    plugin().switches(Record::generation).malformed = true;
    sim().advance(0.6);
    EXPECT_EQ(availability(), Availability::unknown);

    lightroom().quit();
    EXPECT_EQ(availability(), Availability::lightroomNotRunning);
}

TEST_F(LightroomDevelopModuleTest, OneOfTwoLightroomProcessesQuitting) {
    lightroom().start();
    auto second = sim().session().launchApplication(std::string(SimulatedLightroom::kBundleIdentifier), "Lightroom", false);
    lightroom().setModule("develop");
    plugin().start(0.5);
    // One process still runs, so the end of the other must not be taken for Lightroom having quit.
    sim().session().terminateApplication(second);
    EXPECT_EQ(availability(), Availability::develop);
}

TEST_F(LightroomDevelopModuleTest, EmptyOrUnreadableGeneration) {
    writeExchange(LightroomPlugin::kGenerationFile, "");
    // An empty file gives an empty text, while bytes that are not UTF-8 give no value at all.
    EXPECT_EQ(LightroomDevelopModule::generation(exchange()), "");
    writeExchange(LightroomPlugin::kGenerationFile, "\xFF\xFE");
    EXPECT_EQ(LightroomDevelopModule::generation(exchange()), std::nullopt);
}

TEST_F(LightroomDevelopModuleTest, RefusesToRunOffTheMainThread) {
    // The threadsafe style runs the test binary afresh for the dying process instead of merely
    // forking, which suits a statement that starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread worker([] { LightroomDevelopModule::currentAvailability(); });
            worker.join();
        },
        "off the main thread");
}

}  // namespace
}  // namespace kestrune
