#include "ObservationTest.hpp"

#include "Kestrune/Observation/LightroomDevelopModule.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"

#include <thread>

namespace kestrune {
namespace {

constexpr const char* kGeneration = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
constexpr double kNow = 1'800'000'000.0;

std::string record(const std::string& module, const std::string& time = "1799999999",
                   const std::string& generation = kGeneration) {
    return "develop-module-v1\n" + generation + "\n" + time + "\n" + module;
}

TEST(DevelopModuleSnapshotTest, ValidatesEveryLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string generation;
        std::optional<std::string> module;
    };
    const Case cases[] = {
        {"develop", record("develop"), kGeneration, "develop"},
        {"another module", record("library"), kGeneration, "library"},
        {"32 letters", record(std::string(32, 'a')), kGeneration, std::string(32, 'a')},
        {"exactly 4 s old", record("develop", "1799999996"), kGeneration, "develop"},
        {"older than 4 s", record("develop", "1799999995.999"), kGeneration, std::nullopt},
        {"ahead of the wall clock", record("develop", "1800000000.001"), kGeneration, std::nullopt},
        {"final line break", record("develop") + "\n", kGeneration, std::nullopt},
        {"33 letters", record(std::string(33, 'a')), kGeneration, std::nullopt},
        {"empty module", record(""), kGeneration, std::nullopt},
        {"upper-case letter", record("Develop"), kGeneration, std::nullopt},
        {"digit", record("develop2"), kGeneration, std::nullopt},
        {"space", record("de velop"), kGeneration, std::nullopt},
        {"hyphen", record("de-velop"), kGeneration, std::nullopt},
        {"non-ASCII letter", record("développer"), kGeneration, std::nullopt},
        {"other tag", "develop-module-v2\n" + std::string(kGeneration) + "\n1799999999\ndevelop", kGeneration,
         std::nullopt},
        {"another run", record("develop", "1799999999", "00000000-0000-0000-0000-000000000000"), kGeneration,
         std::nullopt},
        {"generation not a UUID", record("develop", "1799999999", "run-7"), "run-7", std::nullopt},
        {"time not a number", record("develop", "now"), kGeneration, std::nullopt},
    };
    for (const auto& c : cases) {
        auto snapshot = DevelopModuleSnapshot::parse(c.text, c.generation, kNow);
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
    sim().advance(0.3);
    EXPECT_EQ(availability(), Availability::unknown);

    plugin().switches(Record::module).silent = false;
    plugin().switches(Record::module).malformed = true;
    sim().advance(0.6);
    EXPECT_EQ(availability(), Availability::unknown);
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
    sim().session().terminateApplication(second);
    EXPECT_EQ(availability(), Availability::develop);
}

TEST_F(LightroomDevelopModuleTest, EmptyOrUnreadableGeneration) {
    writeExchange(LightroomPlugin::kGenerationFile, "");
    EXPECT_EQ(LightroomDevelopModule::generation(exchange()), "");
    writeExchange(LightroomPlugin::kGenerationFile, "\xFF\xFE");
    EXPECT_EQ(LightroomDevelopModule::generation(exchange()), std::nullopt);
}

TEST_F(LightroomDevelopModuleTest, RefusesToRunOffTheMainThread) {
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
