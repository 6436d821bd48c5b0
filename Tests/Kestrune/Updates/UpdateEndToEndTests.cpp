// The whole road of an update over the real framework: a signed feed and archive on a loopback
// HTTPS server, an update found while Lightroom runs, the question, Lightroom's quit, the install,
// and the relaunched application reopening Lightroom after its plug-in check.
#include "Kestrune/Connection/PluginInstaller.hpp"
#include "Kestrune/Connection/PluginUpdateCoordinator.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "Kestrune/Updates/UpdateLightroomReturn.hpp"
#include "Platform/CurlHttpsClient.hpp"
#include "Platform/HttpsUpdateBackend.hpp"
#include "Support/DialogAnswers.hpp"
#include "Support/LoopbackHttpsServer.hpp"
#include "Support/PumpUntil.hpp"
#include "Support/UpdateFixtures.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackHttpsServer;
using Role = ShortcutDialog::Button::Role;

// Answers a found update with "Install" and records what the framework showed.
struct InstallingDriver final : UpdateUserDriver {
    // Kept so that a failed wait can print the framework's last error, and so that the test can
    // assert there was none.
    std::vector<std::string> errors;
    void showFoundUpdate(const UpdateFeedItem&, const std::string&, std::function<void(UpdateChoice)> reply) override {
        // Replies at once, inside the call, so the only question that can hold up the install is
        // the one about Lightroom.
        reply(UpdateChoice::install);
    }
    void showInformationalUpdate(const UpdateFeedItem&, const std::string&, std::function<void(UpdateChoice)> reply) override {
        reply(UpdateChoice::dismiss);
    }
    void showProgress(const Progress&) override {}
    void showUpToDate(const std::string&) override {}
    void showError(const std::string& message) override { errors.push_back(message); }
    void dismiss() override {}
    void bringToFront() override {}
};

class UpdateEndToEndTest : public ::testing::Test {
protected:
    UpdateEndToEndTest()
        : server_([this](const LoopbackHttpsServer::Request& request) {
              // The server may answer on its own thread while the test fills the routes, so both
              // sides take the same lock.
              std::lock_guard lock(mutex_);
              auto found = routes_.find(request.path);
              return found == routes_.end() ? LoopbackHttpsServer::Response{404} : found->second;
          }),
          host_("127.0.0.1:" + std::to_string(server_.port())) {
        SimulatedPlatform::Options options;
        options.bundle = bundle_.path();
        const auto authority = server_.authority();
        // The authority is copied into the factory, which may be called later than this
        // constructor. With it the client accepts the certificate of the loopback server.
        options.makeHttpsClient = [authority](RunLoop& loop) {
            return std::make_unique<CurlHttpsClient>(loop, CurlHttpsClient::Options{authority});
        };
        // The driver is shared with the framework, so the test can go on reading the errors it
        // collects.
        options.makeUpdateFramework = [this]() -> std::unique_ptr<UpdateFramework> {
            return std::make_unique<FeedUpdateFramework>(std::make_shared<HttpsUpdateBackend>(), driver_);
        };
        sim_ = std::make_unique<SimulatedPlatform>(options);
        answers_ = std::make_unique<DialogAnswers>(sim_->session().modalRuns());
    }
    ~UpdateEndToEndTest() override {
        // The dialog answers refer to the simulated session, so they go before the platform that
        // owns it. The platform in turn goes before the server, the bundle copy and the host
        // setting that it was using.
        answers_.reset();
        sim_.reset();
    }

    testing::BuiltBundleCopy bundle_;
    // The order of these members matters. The handler of server_ uses the lock and the routes, so
    // they are built before it and destroyed after it; host_ needs the port, so it follows the
    // server.
    std::mutex mutex_;
    std::map<std::string, LoopbackHttpsServer::Response> routes_;
    LoopbackHttpsServer server_;
    testing::ScopedUpdateHost host_;
    std::shared_ptr<InstallingDriver> driver_ = std::make_shared<InstallingDriver>();
    std::unique_ptr<SimulatedPlatform> sim_;
    std::unique_ptr<DialogAnswers> answers_;
    testing::TestSigningKey key_;
};

TEST_F(UpdateEndToEndTest, AnUpdateWaitsForLightroomInstallsAndReopensIt) {
    auto& sim = *sim_;
    auto& platform = sim.platform();
    testing::configureUpdates(sim, key_.publicKeyBase64());
    sim.lightroom().install();
    ASSERT_TRUE(PluginInstaller::bundled().install(std::string("14.1"), [] { return false; }).ok());
    // Lightroom has to run before the updater starts, or the update would install without a
    // question. The returned process is kept to show later that this very one ended.
    auto lightroom = sim.lightroom().start();

    // The next build: the same application with the next build number (its display version unchanged).
    const std::string build = std::to_string(std::stoi(platform.mainBundle.buildVersion()) + 1);
    const auto next = bundle_.another("next");
    {
        // Only the build number changes, for example from 200 to 201. The list must be written
        // before the folder is zipped below, or the archive would carry the old build.
        const Bundle bundle(next);
        auto info = bundle.infoDictionary();
        info["CFBundleVersion"] = build;
        Files::writeAtomically(next / "Contents" / "Info.plist", PlistValue(info).toXml());
    }
    const auto archive = testing::zipBytes(next, bundle_.folder());
    testing::FeedEntry entry;
    entry.version = build;
    entry.displayVersion = platform.mainBundle.shortVersion();
    entry.url = server_.url("/Kestrune-2.zip");
    // Length and signature are both taken from the bytes that the server hands out; an archive
    // changed after this point would no longer match its feed entry.
    entry.length = std::to_string(archive.size());
    entry.signature = key_.sign(archive);
    {
        // The routes must be in place before the updater starts, because its first check already
        // asks for the feed and would get a 404.
        std::lock_guard lock(mutex_);
        routes_["/appcast.xml"] = {200, testing::feedXml({entry})};
        routes_["/Kestrune-2.zip"] = {200, archive};
    }

    // Set before the updater starts, so that an answer is ready as soon as the question comes up.
    answers_->answer = [](const ShortcutDialog&) { return Role::confirm; };
    auto& updater = KestruneUpdater::shared();
    updater.start();  // checks at launch
    // Waits for the question itself, which shows that the update was found and then held because
    // Lightroom runs. On failure the updater's message and the last framework error are printed.
    ASSERT_TRUE(testing::pumpUntil(sim, [&] { return !answers_->presented.empty(); }, 20))
        << updater.message.get() << " / " << (driver_->errors.empty() ? "" : driver_->errors.back());
    EXPECT_EQ(answers_->presented[0].title, "Finish updating Kestrune?");
    // The recorded launch is the relaunch, the last step of the install, so the checks below can
    // look at finished results.
    ASSERT_TRUE(testing::pumpUntil(sim, [&] { return !sim.processes().launches().empty(); }));
    EXPECT_TRUE(lightroom->isTerminated()) << "Lightroom was asked to quit and did";
    EXPECT_TRUE(driver_->errors.empty());
    EXPECT_EQ(answers_->presented.size(), 1u) << "asked once";
    EXPECT_TRUE(sim.session().terminationRequested()) << "quits for the relaunch";
    // Read afresh from disk, since the platform's own bundle object keeps the old information
    // until it is reloaded below.
    EXPECT_EQ(Bundle(platform.mainBundle.bundlePath()).buildVersion(), build);
    // The record is all that the relaunched application has to go by, so the second half of the
    // test cannot go on without it.
    ASSERT_TRUE(sim.defaults().contains(UpdateLightroomReturn::kKey));

    // The relaunched application: its plug-in check, then the return.
    platform.mainBundle.reload();
    // If Lightroom were still running here, finding it running at the end would say nothing about
    // the return.
    ASSERT_FALSE(sim.lightroom().isRunning());
    // The plug-in check comes first, because the return leaves Lightroom closed while the
    // correction module is not ready.
    PluginUpdateCoordinator::shared().start();
    UpdateLightroomReturn::shared().resumeAfterPluginUpdate();
    EXPECT_TRUE(sim.lightroom().isRunning()) << "Lightroom opens again";
    EXPECT_FALSE(sim.defaults().contains(UpdateLightroomReturn::kKey));
}

}  // namespace
}  // namespace kestrune
