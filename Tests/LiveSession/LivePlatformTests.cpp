#include "LiveSession/LivePlatform.hpp"

#include "AnalyticsCore/AnalyticsConfiguration.hpp"
#include "Kestrune/Support/FeedbackDestination.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "Platform/Files.hpp"
#include "Platform/UpdateFramework.hpp"
#include "Support/BuildPaths.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

// The application's start connects to the session's services, which started beside it: their
// settings are in the main bundle as the application reads it, and an exchange through the
// platform's HTTPS client (the installed bundle's helper) reaches them and trusts them.
TEST(LivePlatformServicesTest, TheStartFindsTheServicesThatStartedBesideItConfiguredAndTrusted) {
    const testing::TemporaryFolder temporary("kestrune-live-platform");
    const LivePlatform::Options options{std::filesystem::path(testing::builtBundle()) / "Contents" / "MacOS" / "kestrune",
                                        {"--home", (temporary.path() / "home").string()}};
    std::string problem;
    auto services = LivePlatform::startServices(options, problem);
    ASSERT_TRUE(services) << problem;
    LivePlatform live(options, std::move(services), problem);
    Platform::install(&live.platform());
    struct Restored {
        ~Restored() {
            FeedbackDestination::overrideHost(std::nullopt);
            KestruneUpdater::overrideUpdateHost(std::nullopt);
            AnalyticsConfiguration::overrideBuiltInOrigin(std::nullopt);
            Platform::install(nullptr);
        }
    } restored;

    const auto& announced = live.connectServices();
    ASSERT_TRUE(announced) << live.servicesProblem();
    EXPECT_EQ(live.platform().mainBundle.infoString(UpdateFrameworkKeys::kFeedURL), announced->origin() + "/appcast.xml");
    EXPECT_TRUE(KestruneUpdater::shared().configured());
    EXPECT_EQ(FeedbackDestination::endpoint(), announced->origin() + "/v1/feedback");

    HttpsRequest request;
    request.url = announced->origin() + "/appcast.xml";
    std::optional<HttpsResult> result;
    auto task = live.platform().https.send(request, [&](HttpsResult answer) { result = std::move(answer); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!result && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->response) << result->detail;
    EXPECT_EQ(result->response->status, 200);
}

}  // namespace
}  // namespace kestrune
