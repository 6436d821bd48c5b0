/*
 * Runs the telemetry service against a loopback HTTPS server, with the simulated platform
 * supplying time and files and a real client supplying the network. The fixture owns the server,
 * points the service at it and hands the platform a factory for the client. One test lets the
 * sampler pick up a sync error from the plug-in's file; the other crashes a child process and has
 * the service collect its report at start. Both then pump until the upload ends and compare what
 * the server received with the journal and the emptied outbox.
 */
#include "Kestrune/Telemetry/TelemetryService.hpp"
#include "Support/BuildPaths.hpp"

#include "Platform/CurlHttpsClient.hpp"
#include "Support/LoopbackHttpsServer.hpp"
#include "Support/PumpUntil.hpp"
#include "TelemetryBench.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace kestrune {
namespace {

using nlohmann::json;
using testing::LoopbackHttpsServer;

// The whole road on the real HTTPS client: the plug-in's file, the sampler, the outbox and a loopback
// endpoint that acknowledges what it receives.
class TelemetryEndToEndTest : public ::testing::Test {
protected:
    TelemetryEndToEndTest()
        : server_([](const LoopbackHttpsServer::Request& request) {
              // With exceptions turned off, a malformed body parses to a discarded value, which is
              // no object and so is answered with 400 instead of throwing on the server's side.
              auto body = json::parse(request.body, nullptr, false);
              if (request.path != "/v1/events" || !body.is_object()) return LoopbackHttpsServer::Response{400};
              return LoopbackHttpsServer::Response{201, json{{"id", body["id"]}}.dump()};
          }) {}

    SimulatedPlatform::Options options() {
        SimulatedPlatform::Options options;
        auto authority = server_.authority();
        // The authority is captured by value because the factory is called after this function and
        // its local have gone.
        options.makeHttpsClient = [authority](RunLoop& loop) {
            return std::make_unique<CurlHttpsClient>(loop, CurlHttpsClient::Options{authority});
        };
        return options;
    }
    // The endpoint and configuration are put in place before the service is handed out, so callers
    // must run this before start().
    TelemetryService& prepare(testing::TelemetryBench& bench) {
        bench.allowAutomatic(true);
        bench.endpoint = server_.url("/v1/events");
        bench.installConfiguration();
        return bench.service();
    }

    // As a fixture member the server outlives the platform and bench, which are locals of each
    // test body.
    LoopbackHttpsServer server_;
};

TEST_F(TelemetryEndToEndTest, ASyncFailureTravelsFromThePluginsFileToTheEndpointAndOutOfTheOutbox) {
    SimulatedPlatform sim(options());
    testing::TelemetryBench bench(sim);
    TelemetryService& service = prepare(bench);
    bench.startLightroom();
    service.start();
    // This first second gives the sampler a look at the plug-in without an error, so the error
    // written next is a change.
    sim.advance(1);
    bench.plugin.trackedState().error = "Could not apply the settings to 3 photos";
    bench.plugin.writeNow();
    sim.advance(1);  // the tick records "sync_error" and posts it
    // The transfer uses real sockets, so advancing simulated time alone cannot finish it.
    ASSERT_TRUE(testing::pumpUntil(sim, [&] { return !service.uploading(); }));
    EXPECT_TRUE(service.outbox().events.empty());
    EXPECT_TRUE(sim.logged("Diagnostic delivery completed: true"));

    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    auto event = TelemetryEvent::decode(requests[0].body);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->code, TelemetryCode::syncError);
    EXPECT_EQ(event->id, service.journal().events.back().id);
    EXPECT_EQ(event->breadcrumbs.back(), TelemetryCrumb::syncError);
    EXPECT_EQ(event->osMajor, 14);
    EXPECT_EQ(event->osMinor, 5);
    // The error text itself never leaves the process.
    EXPECT_EQ(requests[0].body.find("Could not apply"), std::string::npos);
    EXPECT_TRUE(bench.readStore("outbox.json")["events"].empty());
}

TEST_F(TelemetryEndToEndTest, ARealCrashOfTheProbeBecomesOneNativeCrashEventAtTheNextStart) {
    SimulatedPlatform sim(options());
    testing::TelemetryBench bench(sim);
    auto folder = sim.home().caches() / "com.kestrune.app" / "CrashReports";
    Files::createDirectory(folder, 0700);

    std::string program = kestrune::testing::crashProbeProgram();
    std::string folderText = folder.string();
    std::string mode = "segv";
    // posix_spawn takes mutable, null-terminated arguments, hence the named strings: their buffers
    // must stay valid through the call.
    char* argv[] = {program.data(), folderText.data(), mode.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Keeps whatever the dying child prints to stderr out of the test output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The child must be gone before the service starts, or start() could look for the report too
    // early.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Death by a signal and a non-zero exit both count as a crash; a normal exit with 0 stops the
    // test.
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    TelemetryService& service = prepare(bench);
    service.start();
    // No time has been advanced yet: start() itself turns the report into the event.
    ASSERT_EQ(bench.journalCodes(), std::vector<std::string>{"native_crash"});
    const TelemetryEvent& crash = service.journal().events[0];
    EXPECT_EQ(crash.appVersion, "2.3.4");  // the version the crashed run noted
    ASSERT_TRUE(crash.crash);
    EXPECT_EQ(crash.crash->signal, TelemetryCrash::Signal::sigsegv);
    EXPECT_TRUE(std::any_of(crash.crash->frames.begin(), crash.crash->frames.end(),
                            [](const auto& frame) { return frame.image == TelemetryCrash::Frame::Image::kestrune; }));

    EXPECT_EQ(bench.outboxCodes(), std::vector<std::string>{"native_crash"});
    sim.advance(1);
    EXPECT_TRUE(service.uploading());
    ASSERT_TRUE(testing::pumpUntil(sim, [&] { return !service.uploading(); }));
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(json::parse(server_.requests()[0].body)["code"], "native_crash");
    EXPECT_TRUE(service.outbox().events.empty());

    // The report was taken: the next start finds none.
    EXPECT_FALSE(std::filesystem::exists(folder / CrashReporter::kPendingReportName));
}

}  // namespace
}  // namespace kestrune
