/*
 * Runs whole update cycles against a local HTTPS server and checks what was shown, downloaded,
 * installed and launched. The fixture writes the feed address and public key into the simulated
 * application's Info.plist, then serves whatever feed and archive a test puts in its route table.
 * A cycle starts with a user's check and ends when the recorder, which is both delegate and user
 * driver, hears that it finished. Recorder, routes and installed bundle last for a whole test, so
 * one that runs several cycles must reset what it compares.
 */
#include "Platform/CurlHttpsClient.hpp"
#include "Platform/FeedUpdater.hpp"
#include "Platform/HttpsUpdateBackend.hpp"
#include "Support/LoopbackHttpsServer.hpp"
#include "Support/PublisherFeeds.hpp"
#include "Support/PumpUntil.hpp"
#include "Support/UpdateFeedFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using testing::FeedEntry;
using testing::LoopbackHttpsServer;

// What the framework showed and the delegate heard, in order.
struct Recorder final : UpdaterDelegate, UpdateUserDriver {
    // Holds delegate calls and error windows together, so comparing the whole list also shows that
    // no error window appeared.
    std::vector<std::string> events;
    std::vector<std::string> shown;  // what the person saw: the found-update and up-to-date windows
    // Left empty, the delegate names no feed and the address in Info.plist applies.
    std::optional<std::string> feed;
    std::shared_ptr<VersionComparator> comparator;
    // Empty both before a cycle ends and after one that ended without error, which is why
    // cycleEnded is kept apart.
    std::optional<UpdateError> finished;
    bool cycleEnded = false;

    std::optional<std::string> feedURL(Updater&) override { return feed; }
    std::shared_ptr<VersionComparator> versionComparator(Updater&) override { return comparator; }
    void didFindValidUpdate(Updater&, const UpdateFeedItem& item) override { events.push_back("found " + item.version); }
    void didNotFindUpdate(Updater&) override { events.push_back("none"); }
    void didAbort(Updater&, const UpdateError& error) override { events.push_back("abort " + std::to_string(error.code)); }
    void didFinishCycle(Updater&, const std::optional<UpdateError>& error) override {
        finished = error;
        cycleEnded = true;
    }
    void showFoundUpdate(const UpdateFeedItem& item, const std::string& installed,
                         std::function<void(UpdateChoice)> reply) override {
        // The windows are recorded with the display version and didFindValidUpdate with the build,
        // so one release can appear as "found 3.0 over 1.0.0" here and as "found 3" in events.
        shown.push_back("found " + item.displayVersion + " over " + installed);
        reply(UpdateChoice::install);
    }
    // Answered with an install, which an informational release never takes.
    void showInformationalUpdate(const UpdateFeedItem& item, const std::string& installed,
                                 std::function<void(UpdateChoice)> reply) override {
        shown.push_back("informational " + item.displayVersion + " over " + installed + " at " + item.infoURL);
        reply(UpdateChoice::install);
    }
    void showProgress(const Progress&) override {}
    void showUpToDate(const std::string& installed) override { shown.push_back("up to date " + installed); }
    void showError(const std::string& message) override { events.push_back("error window: " + message); }
    void dismiss() override {}
    void bringToFront() override {}
};

// Compares as the channel switch does: the installed build against itself counts as older.
struct SameBuildIsNewer final : VersionComparator {
    VersionOrder compare(const std::string& a, const std::string& b) const override {
        // Comparing "1" with "1" gives ascending, so the same build passes as an update; "1" with
        // "2" goes to the standard comparison.
        return a == b ? VersionOrder::ascending : StandardVersionComparator().compare(a, b);
    }
};

// The real framework against an HTTPS server on the loopback interface; the installed application
// is the simulated platform's bundle (build "1"), the feed offers build "2".
class HttpsUpdateBackendTest : public ::testing::Test {
public:  // the cases' arrangements reach the fixture through a reference
    using Response = LoopbackHttpsServer::Response;

    // The order matters: the server must exist before its address goes into Info.plist, and the
    // platform must exist before its bundle can be edited. A path without a route is answered with
    // 404.
    HttpsUpdateBackendTest()
        : server_([this](const LoopbackHttpsServer::Request& request) {
              // The handler and the tests both reach the route table, so each access takes this
              // lock.
              std::lock_guard lock(mutex_);
              auto found = routes_.find(request.path);
              return found == routes_.end() ? Response{404} : found->second;
          }) {
        SimulatedPlatform::Options options;
        const auto authority = server_.authority();
        // The client is given the server's own certificate authority, so that its certificate can
        // be verified; the lambda keeps a copy.
        options.makeHttpsClient = [authority](RunLoop& loop) {
            return std::make_unique<CurlHttpsClient>(loop, CurlHttpsClient::Options{authority});
        };
        options.makeUpdateFramework = [this]() -> std::unique_ptr<UpdateFramework> {
            auto framework = std::make_unique<FeedUpdateFramework>(std::make_shared<HttpsUpdateBackend>(), nullptr);
            // Only an observing pointer: ownership leaves with the return. The end of this
            // constructor uses it, so the factory must have run by then.
            framework_ = framework.get();
            return framework;
        };
        sim_ = std::make_unique<SimulatedPlatform>(options);
        auto& bundle = sim_->platform().mainBundle;
        auto info = bundle.infoDictionary();
        info[UpdateFrameworkKeys::kFeedURL] = server_.url("/appcast.xml");
        info[UpdateFrameworkKeys::kPublicKey] = key_.publicKeyBase64();
        Files::writeAtomically(bundle.bundlePath() / "Contents" / "Info.plist", PlistValue(info).toXml());
        // The bundle has to read the file again, or it would go on without the feed address and
        // key just written.
        bundle.reload();
        // Taken after the edit, so the reference for bundleUntouched includes the feed address and
        // key.
        installedInfo_ = *Files::readRegularFile(bundle.bundlePath() / "Contents" / "Info.plist", 1 << 20);
        scratch_ = sim_->root() / "scratch";
        fs::create_directories(scratch_);
        recorder_ = std::make_shared<Recorder>();
        // The pointer shares ownership with recorder_ but points at its user driver base, so the
        // recorder lives as long as either holder.
        framework_->setUserDriver(std::shared_ptr<UpdateUserDriver>(recorder_, recorder_.get()));
    }

    // Replaces an earlier answer for the same path, which lets a case call serveArchive first and
    // then put other bytes in its place.
    void route(const std::string& path, Response response) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(response);
    }
    // An archive of a "Kestrune.app" with this identifier and build, served at "/Kestrune.zip".
    std::string serveArchive(const std::string& identifier = "com.kestrune.app", const std::string& build = "2") {
        // Clears the bundle of an earlier call, so that none of its files end up in the new
        // archive.
        fs::remove_all(scratch_ / "app");
        const auto bundle = testing::makeAppBundle(scratch_ / "app", identifier, build);
        const auto bytes = testing::zipBytes(bundle, scratch_);
        route("/Kestrune.zip", Response{200, bytes});
        return bytes;
    }
    // Describes the given bytes truthfully, with their real length and a signature by the key in
    // Info.plist. It serves nothing itself: the caller must see that the same bytes are routed,
    // and a refusal case spoils one field afterwards.
    FeedEntry entryFor(const std::string& bytes, const std::string& version = "2") {
        FeedEntry entry;
        entry.version = version;
        entry.url = server_.url("/Kestrune.zip");
        entry.length = std::to_string(bytes.size());
        entry.signature = key_.sign(bytes);
        return entry;
    }
    void serveFeed(const std::vector<FeedEntry>& entries) { route("/appcast.xml", Response{200, testing::feedXml(entries)}); }

    // Runs one user-initiated cycle to its end.
    void runCycle() {
        // Each call makes a new controller on the same framework. Before a second call the test
        // must clear recorder_->cycleEnded, or the wait below is met by the cycle before.
        auto controller = framework_->makeController(*recorder_);
        // start returns an error if there is one. A failed assertion leaves only this helper, and
        // the calling test goes on.
        ASSERT_FALSE(controller->updater().start());
        controller->checkForUpdates(nullptr);
        ASSERT_TRUE(testing::pumpUntil(*sim_, [&] { return recorder_->cycleEnded; }));
        // Keeps the controller beyond this call, so a test can change its settings and start a
        // background check.
        controller_ = controller;
    }
    // Compares only the bytes of Info.plist, which is enough to notice another build in its place.
    // A file that cannot be read counts as changed.
    bool bundleUntouched() {
        auto& bundle = sim_->platform().mainBundle;
        return Files::readRegularFile(bundle.bundlePath() / "Contents" / "Info.plist", 1 << 20) == installedInfo_;
    }
    // A folder that was never created counts as empty, since some cycles fail before anything is
    // downloaded.
    bool workFolderEmpty() {
        std::error_code error;
        const auto folder = HttpsUpdateBackend::workFolder();
        return !fs::exists(folder, error) || fs::is_empty(folder, error);
    }
    // Gives nothing for a cycle without error, but also before any cycle has ended, so it means
    // something only after runCycle.
    std::optional<int> errorCode() const {
        if (!recorder_->finished) return std::nullopt;
        return recorder_->finished->code;
    }

    // Members are destroyed in reverse order: the controller goes before the recorder and the
    // platform, and the server before the routes and mutex its handler uses.
    testing::TestSigningKey key_;
    std::mutex mutex_;
    std::map<std::string, Response> routes_;
    LoopbackHttpsServer server_;
    std::unique_ptr<SimulatedPlatform> sim_;
    FeedUpdateFramework* framework_ = nullptr;
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<UpdaterController> controller_;
    std::string installedInfo_;
    fs::path scratch_;
};

// The straight path through a cycle: a release with the right length, signature, identifier and
// build replaces "1" with "2", is launched once, and the running application is asked to quit.
TEST_F(HttpsUpdateBackendTest, InstallsASignedNewerBuildAndStartsIt) {
    const auto bytes = serveArchive();
    serveFeed({entryFor(bytes)});
    runCycle();
    EXPECT_EQ(errorCode(), std::nullopt);
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"found 2"}));
    auto& platform = sim_->platform();
    // A new Bundle reads the folder as it is now, while the platform's own object was loaded
    // before the install.
    const Bundle installed(platform.mainBundle.bundlePath());
    EXPECT_EQ(installed.buildVersion(), "2");
    const auto launches = sim_->processes().launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].executable, installed.executablePath().string());
    EXPECT_TRUE(sim_->session().terminationRequested()) << "quits for the relaunch";
    EXPECT_FALSE(fs::exists(platform.mainBundle.bundlePath().string() + ".previous")) << "the backup is gone";
    EXPECT_TRUE(workFolderEmpty());
    // Holds only if the folder still exists, so the cycle empties the work folder but leaves it in
    // place.
    EXPECT_EQ(Files::permissions(HttpsUpdateBackend::workFolder()), std::optional<mode_t>(0700));
}

// Each case spoils one thing about the feed or archive and names the error code the cycle must end
// with. After every one, the installed Info.plist is unchanged, the work folder is empty and
// nothing was launched.
TEST_F(HttpsUpdateBackendTest, RefusesEveryUpdateThatIsNotExactlyWhatWasSigned) {
    struct Case {
        const char* name;
        std::function<void(HttpsUpdateBackendTest&)> arrange;
        int code;
    };
    const testing::TestSigningKey other;
    // The code tells which check refused the update. Cases about the archive's content therefore
    // keep a correct length and signature, so that the refusal comes from the later check.
    const Case cases[] = {
        {"no signature", [](auto& t) { auto e = t.entryFor(t.serveArchive()); e.signature = std::nullopt; t.serveFeed({e}); },
         UpdateErrors::signatureInvalid},
        {"a damaged signature", [](auto& t) {
             auto e = t.entryFor(t.serveArchive());
             // The right size, 64 bytes, and valid base64, so only the verification itself can
             // refuse it.
             e.signature = Base64::encode(std::string(64, '\x01'));
             t.serveFeed({e});
         }, UpdateErrors::signatureInvalid},
        {"an empty signature", [](auto& t) { auto e = t.entryFor(t.serveArchive()); e.signature = ""; t.serveFeed({e}); },
         UpdateErrors::signatureInvalid},
        {"a signature of 63 bytes", [](auto& t) {
             auto e = t.entryFor(t.serveArchive());
             // Decodes the good signature, drops its last byte and encodes it again; the text is
             // still valid base64, just one byte short.
             e.signature = Base64::encode(Base64::decode(*e.signature)->substr(0, 63));
             t.serveFeed({e});
         }, UpdateErrors::signatureInvalid},
        {"a signature of 65 bytes", [](auto& t) {
             auto e = t.entryFor(t.serveArchive());
             // The first 64 bytes are still the good signature, so a check that ignored the extra
             // byte would accept it.
             e.signature = Base64::encode(*Base64::decode(*e.signature) + '\0');
             t.serveFeed({e});
         }, UpdateErrors::signatureInvalid},
        {"a signature that is not base64", [](auto& t) {
             auto e = t.entryFor(t.serveArchive());
             // The exclamation mark is outside the base64 alphabet, and replacing a character
             // keeps the text's length the same.
             e.signature = "!" + e.signature->substr(1);
             t.serveFeed({e});
         }, UpdateErrors::signatureInvalid},
        {"a signature with a line break", [](auto& t) {
             auto e = t.entryFor(t.serveArchive());
             // 64 bytes make 88 base64 characters, so the break falls in the middle. It is written
             // as an XML character reference for a line feed. A decoder that skips white space
             // would get the good signature back.
             e.signature = e.signature->substr(0, 44) + "&#10;" + e.signature->substr(44);
             t.serveFeed({e});
         }, UpdateErrors::signatureInvalid},
        {"another key", [&other](auto& t) {
             const auto bytes = t.serveArchive();
             auto e = t.entryFor(bytes);
             // A well-formed signature over exactly these bytes; only the key differs from the one
             // in Info.plist.
             e.signature = other.sign(bytes);
             t.serveFeed({e});
         }, UpdateErrors::signatureInvalid},
        {"a longer announced length", [](auto& t) {
             const auto bytes = t.serveArchive();
             auto e = t.entryFor(bytes);
             // The signature still fits the bytes served, so only the length can give the refusal.
             e.length = std::to_string(bytes.size() + 1);
             t.serveFeed({e});
         }, UpdateErrors::downloadFailed},
        {"a shorter announced length", [](auto& t) {
             const auto bytes = t.serveArchive();
             auto e = t.entryFor(bytes);
             e.length = std::to_string(bytes.size() - 1);
             t.serveFeed({e});
         }, UpdateErrors::downloadFailed},
        {"a truncated download", [](auto& t) {
             const auto bytes = t.serveArchive();
             auto e = t.entryFor(bytes);
             // The entry was made from all the bytes, so the feed goes on announcing the full
             // length while half of it arrives.
             t.route("/Kestrune.zip", Response{200, bytes.substr(0, bytes.size() / 2)});
             t.serveFeed({e});
         }, UpdateErrors::downloadFailed},
        {"another application", [](auto& t) { t.serveFeed({t.entryFor(t.serveArchive("com.example.other"))}); },
         UpdateErrors::bundleInvalid},
        {"another version than announced", [](auto& t) { t.serveFeed({t.entryFor(t.serveArchive("com.kestrune.app", "3"))}); },
         UpdateErrors::bundleInvalid},
        {"signed bytes that are not a zip archive", [](auto& t) {
             const std::string image = "koly" + std::string(508, '\0');  // a disk image's trailer
             t.route("/Kestrune.zip", Response{200, image});
             // The entry is signed over these 512 bytes, so length and signature pass and the
             // format is what is refused.
             auto e = t.entryFor(image);
             e.type = "application/octet-stream";
             t.serveFeed({e});
         }, UpdateErrors::archiveInvalid},
        {"a zip archive behind other bytes", [](auto& t) {
             // Zip readers usually find the directory from the end of the file, so many would open
             // this despite the script in front. The entry is made from the joined bytes, which
             // leaves the start of the file as the only fault.
             const auto bytes = "#!/bin/sh\nexit 0\n" + t.serveArchive();
             t.route("/Kestrune.zip", Response{200, bytes});
             auto e = t.entryFor(bytes);
             e.type = "application/octet-stream";
             t.serveFeed({e});
         }, UpdateErrors::archiveInvalid},
        {"a damaged archive", [](auto& t) {
             // Begins with the signature of a zip entry, so a look at the first four bytes alone
             // would let it through.
             const std::string garbage = "PK\x03\x04 not really a zip archive";
             t.route("/Kestrune.zip", Response{200, garbage});
             t.serveFeed({t.entryFor(garbage)});
         }, UpdateErrors::archiveInvalid},
        {"a feed over http", [](auto& t) {
             t.serveFeed({t.entryFor(t.serveArchive())});
             // The delegate's address takes the place of the one in Info.plist, on the same port
             // but without TLS.
             t.recorder_->feed = "http://127.0.0.1:" + std::to_string(t.server_.port()) + "/appcast.xml";
         }, UpdateErrors::feedFailed},
        {"a redirected feed", [](auto& t) {
             t.route("/appcast.xml", Response{302, "", {{"Location", t.server_.url("/other.xml")}}});
         }, UpdateErrors::feedFailed},
        {"a redirected archive", [](auto& t) {
             const auto bytes = t.serveArchive();
             t.route("/Kestrune.zip", Response{301, "", {{"Location", t.server_.url("/elsewhere.zip")}}});
             t.serveFeed({t.entryFor(bytes)});
         }, UpdateErrors::downloadFailed},
        {"a feed over 1 MiB", [](auto& t) {
             // The feed itself is well formed and white space after the root element is allowed in
             // XML, so size alone is at fault: 1048576 spaces plus the feed.
             t.route("/appcast.xml", Response{200, testing::feedXml({FeedEntry{}}) + std::string(1 << 20, ' ')});
         }, UpdateErrors::feedFailed},
        {"a malformed feed", [](auto& t) { t.route("/appcast.xml", Response{200, "<rss version=\"2.0\"><channel>"}); },
         UpdateErrors::feedInvalid},
        {"a missing feed", [](auto&) {}, UpdateErrors::feedFailed},
    };
    for (const auto& c : cases) {
        // All cases share one fixture, so the end mark, the error and the feed address of the case
        // before must go, and the routes with them. With no routes left, the last case gets its
        // 404 by arranging nothing.
        recorder_->cycleEnded = false;
        recorder_->finished.reset();
        recorder_->feed.reset();
        {
            std::lock_guard lock(mutex_);
            routes_.clear();
        }
        c.arrange(*this);
        runCycle();
        EXPECT_EQ(errorCode(), std::optional<int>(c.code)) << c.name;
        EXPECT_TRUE(bundleUntouched()) << c.name;
        EXPECT_TRUE(workFolderEmpty()) << c.name;
        // The launches of all cases add up here, so a single one would also fail every case after
        // it.
        EXPECT_TRUE(sim_->processes().launches().empty()) << c.name;
    }
}

// Looks at the version rule in two places: in a whole cycle, where the comparison decides whether
// the feed offers anything, and in prepare, called directly with a release that the feed check
// would have dropped.
TEST_F(HttpsUpdateBackendTest, TheStagedBuildMustBeNewerUnderTheComparisonInForce) {
    // The installed build is offered again: not newer by the standard comparison (nothing found),
    // newer while the channel switch's comparison is in force.
    auto bytes = serveArchive("com.kestrune.app", "1");
    serveFeed({entryFor(bytes, "1")});
    runCycle();
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"none"}));
    // The delegate hands this to the updater, so "1" over "1" now counts as newer and the same
    // build is installed and launched.
    recorder_->comparator = std::make_shared<SameBuildIsNewer>();
    recorder_->cycleEnded = false;
    recorder_->events.clear();
    runCycle();
    EXPECT_EQ(errorCode(), std::nullopt);
    EXPECT_EQ(Bundle(sim_->platform().mainBundle.bundlePath()).buildVersion(), "1");
    EXPECT_EQ(sim_->processes().launches().size(), 1u);

    // The installed build itself, or an older one, that a feed names as newer is refused when it
    // is staged, whatever the framework checked before.
    HttpsUpdateBackend backend;
    // Filled by hand instead of parsed from a feed; length and signature are right for each
    // archive, which leaves the build as the reason for refusal.
    UpdateFeedItem item;
    item.url = server_.url("/Kestrune.zip");
    // The outer optional says whether the callback came and the inner one holds its error. A
    // single optional could not tell success from still waiting.
    std::optional<std::optional<UpdateError>> outcome;
    // Build "1" is installed at this point, so the two rounds cover an equal and an older build.
    for (const char* build : {"1", "0"}) {
        bytes = serveArchive("com.kestrune.app", build);
        item.version = build;
        item.length = bytes.size();
        item.edSignature = key_.sign(bytes);
        outcome.reset();
        backend.prepare(item, std::make_shared<StandardVersionComparator>(), [&](std::optional<UpdateError> e) { outcome = e; });
        ASSERT_TRUE(testing::pumpUntil(*sim_, [&] { return outcome.has_value(); })) << build;
        ASSERT_TRUE(*outcome) << build;
        EXPECT_EQ((*outcome)->code, UpdateErrors::bundleInvalid) << build;
        EXPECT_FALSE(backend.staged()) << build;
        EXPECT_TRUE(workFolderEmpty()) << build;
    }

    // An earlier beta is older than a later one, whatever its text: refused on 1.8.3beta11.
    auto& bundle = sim_->platform().mainBundle;
    auto info = bundle.infoDictionary();
    // By number beta2 comes before beta11, but as text it sorts after it, because "2" is greater
    // than "1". A text comparison would take the older beta for an update.
    info["CFBundleVersion"] = "1.8.3beta11";
    Files::writeAtomically(bundle.bundlePath() / "Contents" / "Info.plist", PlistValue(info).toXml());
    bundle.reload();
    bytes = serveArchive("com.kestrune.app", "1.8.3beta2");
    item.version = "1.8.3beta2";
    item.length = bytes.size();
    item.edSignature = key_.sign(bytes);
    outcome.reset();
    backend.prepare(item, std::make_shared<StandardVersionComparator>(), [&](std::optional<UpdateError> e) { outcome = e; });
    ASSERT_TRUE(testing::pumpUntil(*sim_, [&] { return outcome.has_value(); }));
    ASSERT_TRUE(*outcome);
    EXPECT_EQ((*outcome)->code, UpdateErrors::bundleInvalid);
    EXPECT_FALSE(backend.staged());
}

// Goes through feeds of several shapes, each with an installed build, a system version and the
// expected outcome: an informational window, an install or nothing newer. Windows, installed
// build, launches, requested paths and log must all agree with it.
TEST_F(HttpsUpdateBackendTest, OffersAndInstallsTheNewestReleaseAPublishersFeedHoldsForThisSystem) {
    auto& bundle = sim_->platform().mainBundle;
    // Kept from before the first install, because a shape that installs replaces the bundle and
    // with it the feed address and key. Each round starts from this copy.
    const auto original = bundle.infoDictionary();
    for (const auto& shape : testing::publisherFeedShapes()) {
        // The installed build of the shape, with the framework's configuration.
        auto info = original;
        info["CFBundleVersion"] = shape.installedBuild;
        info["CFBundleShortVersionString"] = shape.installedBuild;
        Files::writeAtomically(bundle.bundlePath() / "Contents" / "Info.plist", PlistValue(info).toXml());
        bundle.reload();
        // The system version that a feed item's requirements are held against is set through the
        // screen capture object.
        sim_->screenCapture().setOperatingSystemVersion(shape.system);
        {
            std::lock_guard lock(mutex_);
            routes_.clear();
        }
        // The release is part of the path, so the request list shows which archive was fetched.
        const std::string archivePath = "/Kestrune-" + shape.release + ".zip";
        fs::remove_all(scratch_ / "app");
        const auto bytes =
            testing::zipBytes(testing::makeAppBundle(scratch_ / "app", "com.kestrune.app", shape.release, shape.releaseDisplay),
                              scratch_);
        route(archivePath, Response{200, bytes});
        // Address, length and signature belong to the archive just routed, so the release the
        // shape's feed carries can really be installed.
        const testing::ServedRelease release{shape.release, shape.releaseDisplay, server_.url(archivePath),
                                             std::to_string(bytes.size()), key_.sign(bytes)};
        route("/appcast.xml", Response{200, shape.feed(release)});
        // Launches, requests and log records pile up over the rounds, so each round measures from
        // the counts taken here.
        const auto launchesBefore = sim_->processes().launches().size();
        const auto requestsBefore = server_.requests().size();
        const auto logBefore = sim_->logRecords().size();
        recorder_->cycleEnded = false;
        recorder_->finished.reset();
        recorder_->shown.clear();

        runCycle();

        EXPECT_EQ(errorCode(), std::nullopt) << shape.name;
        std::vector<std::string> asked;
        const auto requests = server_.requests();
        for (auto i = requestsBefore; i < requests.size(); ++i) asked.push_back(requests[i].path);
        // Asked first, because an informational shape also has an offered version and would
        // otherwise be taken for an install.
        if (shape.informational) {
            ASSERT_EQ(recorder_->shown.size(), 1u) << shape.name;
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix. The page address after "at" is left open.
            EXPECT_EQ(recorder_->shown[0].rfind("informational " + *shape.offered + " over " + shape.installedBuild + " at ", 0), 0u)
                << shape.name << ": " << recorder_->shown[0];
            EXPECT_EQ(Bundle(bundle.bundlePath()).buildVersion(), shape.installedBuild) << shape.name;
            EXPECT_EQ(sim_->processes().launches().size(), launchesBefore) << shape.name;
            EXPECT_EQ(asked, (std::vector<std::string>{"/appcast.xml"})) << shape.name;
        } else if (shape.offered) {
            EXPECT_EQ(recorder_->shown, (std::vector<std::string>{"found " + *shape.offered + " over " + shape.installedBuild}))
                << shape.name;
            EXPECT_EQ(Bundle(bundle.bundlePath()).buildVersion(), shape.release) << shape.name;
            EXPECT_EQ(sim_->processes().launches().size(), launchesBefore + 1) << shape.name;
            // The exact list, in order: the feed, then one archive. Fetching any other item's
            // archive would add a path and fail.
            EXPECT_EQ(asked, (std::vector<std::string>{"/appcast.xml", archivePath})) << shape.name << ": only the release is fetched";
        } else {
            EXPECT_EQ(recorder_->shown, (std::vector<std::string>{"up to date " + shape.installedBuild})) << shape.name;
            EXPECT_EQ(Bundle(bundle.bundlePath()).buildVersion(), shape.installedBuild) << shape.name;
            EXPECT_EQ(sim_->processes().launches().size(), launchesBefore) << shape.name;
            EXPECT_EQ(asked, (std::vector<std::string>{"/appcast.xml"})) << shape.name;
        }
        EXPECT_TRUE(workFolderEmpty()) << shape.name;
        // The log says why each left-out item was left out.
        const auto records = sim_->logRecords();
        // Starts at the records of this round, so an equal message from an earlier shape cannot
        // satisfy it. Only the label is compared, not the reason.
        for (const auto& label : shape.skipped) {
            const auto prefix = "Feed item " + label + " skipped: ";
            EXPECT_TRUE(std::any_of(records.begin() + static_cast<std::ptrdiff_t>(logBefore), records.end(),
                                    [&](const LogRecord& r) { return r.message.rfind(prefix, 0) == 0; }))
                << shape.name << ": " << label;
        }
    }
    // Checks one message in full, with its reason and the system version, over the log of all
    // rounds.
    EXPECT_TRUE(sim_->logged("Feed item 300 skipped: it does not run on this system (13.6.1)"));
}

// The folder downloads go into is its owner's alone, also when it was there with a looser mode.
TEST_F(HttpsUpdateBackendTest, AnExistingDownloadFolderIsMadeTheOwnersAlone) {
    const auto folder = HttpsUpdateBackend::workFolder();
    ASSERT_TRUE(Files::createDirectory(folder));
    // Replacing the mode outright does not depend on the process's umask, which could have
    // narrowed it at creation. The next line makes sure the folder really starts out open to
    // everyone.
    fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
    ASSERT_EQ(Files::permissions(folder), std::optional<mode_t>(0777));
    serveFeed({entryFor(serveArchive())});
    runCycle();
    EXPECT_EQ(errorCode(), std::nullopt);
    EXPECT_EQ(Files::permissions(folder), std::optional<mode_t>(0700));
}

// A release that is informational for the installed build is shown with its page and never
// downloaded, whatever the answer and also where updates download by themselves; an older
// release is not offered in its stead. For a build it does not name it is an ordinary release.
TEST_F(HttpsUpdateBackendTest, AnInformationalReleaseIsShownToTheBuildsItNamesAndNeverDownloaded) {
    const auto bytes = serveArchive("com.kestrune.app", "3");
    // Serves releases 3 and 2, with 3 marked informational for builds below the given one. Both
    // entries point at the same archive, which holds build 3.
    const auto serveInformational = [&](const std::string& below) {
        auto newer = entryFor(bytes, "3");
        newer.displayVersion = "3.0";
        auto older = entryFor(bytes, "2");
        older.displayVersion = "2.0";
        auto xml = testing::feedXml({newer, older});
        // 29 is the length of the text searched for. The first match is the newer entry, as it is
        // passed first; if the text were missing, replace would throw.
        xml.replace(xml.find("<item><title>Kestrune</title>"), 29,
                    "<item><title>Kestrune</title><link>https://kestrune.test/3</link><sparkle:informationalUpdate>"
                    "<sparkle:belowVersion>" + below + "</sparkle:belowVersion></sparkle:informationalUpdate>");
        route("/appcast.xml", Response{200, xml});
    };
    // Counts over the whole test, so the 0 after two cycles covers both, and the 1 at the end
    // belongs to the third.
    const auto downloads = [&] {
        const auto requests = server_.requests();
        return std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/Kestrune.zip"; });
    };
    // The installed build is 1, which is below 5, so release 3 is informational for it.
    serveInformational("5");
    runCycle();
    EXPECT_EQ(errorCode(), std::nullopt);
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"found 3"}));
    EXPECT_EQ(recorder_->shown, (std::vector<std::string>{"informational 3.0 over 1.0.0 at https://kestrune.test/3"}));

    recorder_->cycleEnded = false;
    recorder_->shown.clear();
    // Uses the controller runCycle left behind. With automatic downloads on, a background check is
    // where a silent download would be most likely.
    controller_->updater().setAutomaticallyDownloadsUpdates(true);
    controller_->updater().checkForUpdatesInBackground();
    ASSERT_TRUE(testing::pumpUntil(*sim_, [&] { return recorder_->cycleEnded; }));
    EXPECT_EQ(recorder_->shown, (std::vector<std::string>{"informational 3.0 over 1.0.0 at https://kestrune.test/3"}));
    EXPECT_EQ(downloads(), 0);
    EXPECT_TRUE(bundleUntouched());
    EXPECT_TRUE(sim_->processes().launches().empty());

    // Build 1 is not below 1, so the same release is now an ordinary one and is downloaded and
    // installed.
    serveInformational("1");
    recorder_->cycleEnded = false;
    recorder_->shown.clear();
    runCycle();
    EXPECT_EQ(errorCode(), std::nullopt);
    EXPECT_EQ(recorder_->shown, (std::vector<std::string>{"found 3.0 over 1.0.0"}));
    EXPECT_EQ(Bundle(sim_->platform().mainBundle.bundlePath()).buildVersion(), "3");
    EXPECT_EQ(downloads(), 1);
}

// The update itself is in order and only the launch is made to fail. The cycle must then end with
// installFailed, the old Info.plist in place and no request to quit, so the running application
// stays usable.
TEST_F(HttpsUpdateBackendTest, AFailedStartPutsTheInstalledBundleBack) {
    const auto bytes = serveArchive();
    serveFeed({entryFor(bytes)});
    sim_->processes().succeed = false;
    runCycle();
    EXPECT_EQ(errorCode(), std::optional<int>(UpdateErrors::installFailed));
    EXPECT_TRUE(bundleUntouched());
    EXPECT_TRUE(workFolderEmpty());
    EXPECT_FALSE(sim_->session().terminationRequested());
}

}  // namespace
}  // namespace kestrune
