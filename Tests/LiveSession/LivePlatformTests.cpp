#include "LiveSession/LivePlatform.hpp"

#include "AnalyticsCore/AnalyticsConfiguration.hpp"
#include "Kestrune/Support/FeedbackDestination.hpp"
#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Kestrune/Telemetry/TelemetryService.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "LiveSession/LinkedBundle.hpp"
#include "Platform/Files.hpp"
#include "Platform/UpdateFramework.hpp"
#include "Support/BuildPaths.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace kestrune {
namespace {

TEST(LivePlatformOpenToolTest, OpenStartsTheBundlesExecutableAgainWithTheSameHome) {
    const testing::TemporaryFolder temporary("kestrune-open");
    const std::filesystem::path& folder = temporary.path();
    auto bundle = folder / "It's Kestrune.app";
    auto seen = folder / "seen";
    Files::createDirectory(bundle / "Contents" / "MacOS");
    Files::writeAtomically(bundle / "Contents" / "MacOS" / "kestrune",
                           "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + seen.string() + "'\n", 0755);
    auto tool = folder / "open";
    Files::writeAtomically(tool, LivePlatform::openToolScript("kestrune", folder / "the user's home"), 0755);
    std::string command = "'" + tool.string() + "' -n '" + folder.string() + "/It'\\''s Kestrune.app'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Files::readRegularFile(seen, 1000), "--home\n" + (folder / "the user's home").string() + "\n");
}

// The live platform of a session whose home is in a temporary folder, started as the application
// starts it: its services first (the program beside `executable`), then the platform, installed.
class LivePlatformServicesTest : public ::testing::Test {
protected:
    void start(const std::filesystem::path& executable) {
        const LivePlatform::Options options{executable, {"--home", home().string()}};
        std::string problem;
        auto services = LivePlatform::startServices(options, problem);
        ASSERT_TRUE(services) << problem;
        live_ = std::make_unique<LivePlatform>(options, std::move(services), problem);
        Platform::install(&live_->platform());
    }
    ~LivePlatformServicesTest() override {
        FeedbackDestination::overrideHost(std::nullopt);
        KestruneUpdater::overrideUpdateHost(std::nullopt);
        AnalyticsConfiguration::overrideBuiltInOrigin(std::nullopt);
        Platform::install(nullptr);
    }
    std::filesystem::path home() const { return temporary_.path() / "home"; }
    std::filesystem::path servicesFolder() const {
        return ServicesAnnouncement::folderOf(LivePlatform::sessionFolder(home()));
    }
    // Runs the main loop until `done`, for half a minute at most.
    static bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return done();
    }

    const testing::TemporaryFolder temporary_{"kestrune-live-platform"};
    std::unique_ptr<LivePlatform> live_;
};

// The application's start connects to the session's services without waiting for them: before the
// services run, their address is the one the application's services are pointed at, and only the
// update settings (which name the signing key the services make) wait for their announcement;
// then the updater is configured too, at the same address.
TEST_F(LivePlatformServicesTest, TheStartIsConnectedToTheServicesBeforeTheyAnswer) {
    const auto release = temporary_.path() / "release";
    const auto bundle = temporary_.path() / "Build" / "Kestrune.app";
    const auto program = std::filesystem::path(testing::builtBundle()) / "Contents" / "MacOS" / LiveServices::kProgramName;
    ASSERT_TRUE(testing::linkBuiltBundle(
        bundle, {{std::filesystem::path("Contents/MacOS") / LiveServices::kProgramName,
                  "#!/bin/sh\nwhile [ ! -e '" + release.string() + "' ]; do sleep 0.02; done\nexec '" + program.string() +
                      "' \"$@\"\n"}}));
    start(bundle / "Contents" / "MacOS" / "kestrune");

    live_->connectServices();
    EXPECT_FALSE(std::filesystem::exists(servicesFolder())) << "the services ran before they were let go on";
    const auto feedback = FeedbackDestination::endpoint();
    ASSERT_TRUE(feedback);
    EXPECT_EQ(feedback->rfind("https://127.0.0.1:", 0), 0u) << *feedback;
    EXPECT_TRUE(TelemetryService::shared().endpoint());
    EXPECT_TRUE(AnalyticsService::shared().configured());
    EXPECT_FALSE(KestruneUpdater::shared().configured());

    ASSERT_TRUE(Files::writeAtomically(release, ""));
    const auto& announced = live_->awaitServices();
    ASSERT_TRUE(announced) << live_->servicesProblem();
    EXPECT_EQ(*feedback, announced->origin() + "/v1/feedback");
    EXPECT_EQ(TelemetryService::shared().endpoint(), announced->origin() + "/v1/events");
    EXPECT_EQ(live_->platform().mainBundle.infoString(UpdateFrameworkKeys::kFeedURL), announced->origin() + "/appcast.xml");
    EXPECT_TRUE(KestruneUpdater::shared().configured());
}

// The updater's start, as the session runs the shell's services, waits for the services' key: it
// starts configured, and its check at launch reaches them through the platform's HTTPS client (the
// installed bundle's helper), which trusts them.
TEST_F(LivePlatformServicesTest, TheUpdaterStartsWithTheServicesKeyAndItsCheckAtLaunchReachesThem) {
    start(std::filesystem::path(testing::builtBundle()) / "Contents" / "MacOS" / "kestrune");
    live_->connectServices();
    auto shell = live_->shellServices();
    shell.startUpdater();
    EXPECT_TRUE(KestruneUpdater::shared().configured());
    EXPECT_TRUE(KestruneUpdater::shared().controller);
    const auto received = servicesFolder() / ServicesAnnouncement::kReceived;
    EXPECT_TRUE(pumpUntil([&] {
        return Files::readRegularFile(received, 1u << 20).value_or("").find(R"("path":"/appcast.xml","status":200)") !=
               std::string::npos;
    })) << Files::readRegularFile(received, 1u << 20).value_or("nothing received");
}

}  // namespace
}  // namespace kestrune
