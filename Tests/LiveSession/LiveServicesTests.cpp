// The live session's own services: the services program started as the session starts it, answering
// each service as the application's own code reads the answers, its signed update feed, its keys
// kept across starts and trusted for it alone; the application installed in the session's
// Applications folder with those services configured in its bundle, where the application's own
// readers find them, with the build's modules and helper; and the announcement and version texts
// those rest on.
#include "AnalyticsCore/AnalyticsConfiguration.hpp"
#include "AnalyticsCore/AnalyticsTransport.hpp"
#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Kestrune/Support/FeedbackDestination.hpp"
#include "Kestrune/Support/ReportAttachmentLoader.hpp"
#include "Kestrune/Telemetry/TelemetryService.hpp"
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "LiveSession/LiveInstallation.hpp"
#include "LiveSession/LivePlatform.hpp"
#include "LiveSession/LiveServices.hpp"
#include "LiveSession/Services/Server/LocalUpdateFeed.hpp"
#include "LiveSession/LinkedBundle.hpp"
#include "LiveSession/XvfbSupport.hpp"
#include "Platform/ArchiveTool.hpp"
#include "Platform/Base64.hpp"
#include "Platform/BundleModules.hpp"
#include "Platform/CurlHttpsClient.hpp"
#include "Platform/Files.hpp"
#include "Platform/HttpsClientProcess.hpp"
#include "Platform/HttpsUpdateBackend.hpp"
#include "Platform/PlistValue.hpp"
#include "Platform/ScreenCapture.hpp"
#include "Platform/UpdateFeed.hpp"
#include "Platform/UpdateSignature.hpp"
#include "Platform/Uuid.hpp"
#include "Simulator/SimulatedPlatform.hpp"
#include "Support/BuildPaths.hpp"
#include "Support/HeicPictures.hpp"
#include "Support/PumpUntil.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <fstream>
#include <sstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// The services run from the build's own bundle, not from the installed copy, whose executable is
// just a launcher script.
fs::path servicesProgram() { return fs::path(testing::builtBundle()) / "Contents" / "MacOS" / LiveServices::kProgramName; }

// A file that cannot be read gives empty text, so a comparison with non-empty expected text fails
// in the ordinary way and callers need not unwrap an optional. The limit passed is 64 MiB.
std::string contents(const fs::path& file) { return Files::readRegularFile(file, 64u * 1024u * 1024u).value_or(""); }

// The mask drops the file type and keeps the nine permission bits. A failed stat gives 0, which
// matches none of the modes expected here (0600, 0700, 0755), so a missing file fails the check as
// well.
mode_t modeOf(const fs::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? (status.st_mode & 0777) : 0;
}

// The built application installed in the Applications folder of `folder`, for the home `folder`/home.
std::optional<fs::path> installBuild(const fs::path& folder, std::string& problem) {
    return LiveInstallation::prepare(Bundle(testing::builtBundle()), folder / "Applications", folder / "home", problem);
}

// The application's global service hosts go back to the build's when the test ends.
struct HostsRestored {
    // A destructor does this so that it also happens when a fatal assertion leaves the test early.
    // The overrides are static and would otherwise reach the next test in the same process.
    ~HostsRestored() {
        FeedbackDestination::overrideHost(std::nullopt);
        KestruneUpdater::overrideUpdateHost(std::nullopt);
    }
};

// A simulated session's folder with the built application installed in it, and its services
// started by the program the session starts: in a folder of a plain name, and in one whose name is
// not UTF-8 (Latin-1 "René", as an older system names a home).
class LiveServicesTest : public ::testing::TestWithParam<std::string> {
protected:
    // The installation comes first because the services are started for the installed bundle. A
    // fatal failure here makes GoogleTest skip the test's body, so the tests may use installed_
    // and services_ without checking them.
    void SetUp() override {
        std::string problem;
        auto prepared = installBuild(folder_.path(), problem);
        ASSERT_TRUE(prepared) << problem;
        installed_ = *prepared;
        startServices();
    }

    // Kept apart from SetUp so that a test can end the services and start them again in the same
    // folder. It returns nothing because the ASSERT macros need a void function. Once it succeeds
    // the announcement is there, which announced() relies on.
    void startServices() {
        std::string problem;
        services_ = LiveServices::start(servicesProgram(), servicesFolder(), installed_, problem);
        ASSERT_TRUE(services_) << problem;
        ASSERT_TRUE(services_->announcement(10)) << services_->problem();
    }

    // The same path for each start within a test, which is what lets a second start find the first
    // one's keys.
    fs::path servicesFolder() const { return folder_.path() / "Services"; }
    // Dereferences without a check: it may be called only after startServices() succeeded and not
    // between a reset of services_ and the next start. The limit of 0 asks for the announcement
    // already taken. The reference points into services_, so copy what must outlive it.
    const ServicesAnnouncement& announced() { return *services_->announcement(0); }

    // The real HTTPS client over the virtual main loop, trusting the services' authority for
    // `origin` (theirs by default).
    std::unique_ptr<CurlHttpsClient> client(std::optional<std::string> origin = std::nullopt) {
        // The certificate file and the origin are set together: the authority counts for that one
        // origin. A test passes another origin to see that the same authority is then of no use
        // for the services' address.
        CurlHttpsClient::Options trust;
        trust.trustedCertificates = services_->authority();
        trust.trustedOrigin = origin.value_or(announced().origin());
        return std::make_unique<CurlHttpsClient>(sim_.runLoop(), trust);
    }

    // Makes the asynchronous client look synchronous: it sends, then pumps the simulated loop
    // until the completion has filled the result. Since each exchange ends before the next begins,
    // a test's requests reach the services in the order written.
    HttpsResult exchange(HttpsClient& https, const std::string& method, const std::string& url, std::string body = {}) {
        HttpsRequest request;
        request.method = method;
        request.url = url;
        request.body = std::move(body);
        // 256 MiB, because the update archive is fetched through this helper too and has to fit in
        // one body.
        request.maximumBodySize = 256u * 1024u * 1024u;
        std::optional<HttpsResult> result;
        https.send(request, [&](HttpsResult r) { result = std::move(r); });
        EXPECT_TRUE(testing::pumpUntil(sim_, [&] { return result.has_value(); }));
        // If no completion came, the expectation above has already failed the test. Returning a
        // failed result instead of dereferencing an empty optional lets the caller go on to its
        // own checks.
        return result.value_or(HttpsResult::failed(HttpsFailure::connectionLost, "no completion"));
    }

    // Members are destroyed in reverse order of declaration, so the services end first and their
    // folder is removed last. Keep the folder first and the services last when adding members.
    testing::TemporaryFolder folder_{GetParam()};
    SimulatedPlatform sim_;
    fs::path installed_;
    std::unique_ptr<LiveServices> services_;
};

TEST_P(LiveServicesTest, AnswersEachServiceAsTheApplicationReadsItsAnswersAndRecordsEveryRequest) {
    auto https = client();
    const std::string origin = announced().origin();
    // The delivery check is given this identifier along with the answer, so the same one must be
    // in the posted body.
    const Uuid event = Uuid::random();

    // The answers are judged by the application's own functions rather than by status alone, so a
    // change in either the services' answers or the application's reading of them shows up here.
    const auto feedback = exchange(*https, "POST", origin + "/v1/feedback", R"({"kind":"Idea","message":"More"})");
    EXPECT_EQ(FeedbackDestination::outcome(feedback), FeedbackDestination::Outcome::sent) << feedback.detail;
    const auto report = exchange(*https, "POST", origin + "/v1/report", R"({"message":"It froze"})");
    EXPECT_EQ(FeedbackDestination::outcome(report), FeedbackDestination::Outcome::sent) << report.detail;

    const auto delivered = exchange(*https, "POST", origin + "/v1/events", R"({"id":")" + event.string() + R"("})");
    EXPECT_EQ(TelemetryService::delivery(delivered, origin + "/v1/events", event), TelemetryService::Delivery::delivered)
        << delivered.detail;
    // An event without an id must count as rejected. The services answer it with status 400, as
    // the record at the end of this test shows.
    const auto anonymous = exchange(*https, "POST", origin + "/v1/events", R"({"code":"x"})");
    EXPECT_EQ(TelemetryService::delivery(anonymous, origin + "/v1/events", event), TelemetryService::Delivery::rejected);

    const auto batch = exchange(*https, "POST", origin + "/batch/", R"({"api_key":"phc_x","batch":[]})");
    ASSERT_TRUE(batch.response) << batch.detail;
    EXPECT_TRUE(AnalyticsTransport::accepts(batch.response->status, batch.response->body)) << batch.response->body;

    // A path the services do not know still gets a proper HTTP answer and is recorded like the
    // others.
    const auto unknown = exchange(*https, "GET", origin + "/v1/other");
    ASSERT_TRUE(unknown.response);
    EXPECT_EQ(unknown.response->status, 404);

    // Every request is on record, with what was posted, in a file only its owner reads.
    const auto received = servicesFolder() / ServicesAnnouncement::kReceived;
    EXPECT_EQ(modeOf(received), 0600u);
    // The record holds one JSON object per line. A line that is not JSON makes parse throw, which
    // fails the test.
    std::istringstream lines(contents(received));
    std::vector<std::string> seen;
    for (std::string line; std::getline(lines, line);) {
        auto json = nlohmann::json::parse(line);
        seen.push_back(json["method"].get<std::string>() + " " + json["path"].get<std::string>() + " " +
                       std::to_string(json["status"].get<int>()));
        // The body is kept as a string holding the exact text posted, not as nested JSON, hence
        // the comparison with a raw string.
        if (json["path"] == "/v1/report") {
            EXPECT_EQ(json["body"], R"({"message":"It froze"})");
        }
    }
    // Comparing the whole list checks the order and also that nothing else was recorded: starting
    // the services and waiting for their announcement leaves no entry of its own.
    EXPECT_EQ(seen, (std::vector<std::string>{"POST /v1/feedback 200", "POST /v1/report 200", "POST /v1/events 200",
                                               "POST /v1/events 400", "POST /batch/ 200", "GET /v1/other 404"}));
}

TEST_P(LiveServicesTest, FeedOffersTheInstalledBuildAndOnRequestANewerOneSignedAndReallyArchived) {
    auto https = client();
    const auto installedBuild = LocalUpdateFeed::buildOf(installed_);
    ASSERT_TRUE(installedBuild);

    // Fetches a feed and parses it with the application's reader. It returns a value, so it can
    // use only the non-fatal EXPECT macros. After a failure it gives an empty feed, and the
    // caller's check on the number of items stops the test.
    auto feedOf = [&](const std::string& path) {
        const auto answer = exchange(*https, "GET", announced().origin() + path);
        EXPECT_TRUE(answer.response) << answer.detail;
        std::string why;
        auto feed = answer.response ? UpdateFeed::parse(answer.response->body, &why) : std::nullopt;
        EXPECT_TRUE(feed) << why;
        return feed.value_or(UpdateFeed{});
    };
    // Only the installed build: the application is up to date.
    const auto current = feedOf("/appcast.xml");
    ASSERT_EQ(current.items.size(), 1u);
    EXPECT_EQ(current.items[0].version, installedBuild->version);
    EXPECT_EQ(current.items[0].displayVersion, installedBuild->shortVersion);

    // An empty file of this name in the services' folder is the request for a newer build. The
    // running services act on it at the next fetch of the feed, with no restart.
    ASSERT_TRUE(Files::writeAtomically(servicesFolder() / ServicesAnnouncement::kOfferNewerBuild, ""));
    // Both the ordinary and the testing feed must offer the newer build, so the whole path from
    // feed to unpacked archive is walked for each.
    for (const char* path : {"/appcast.xml", "/testing/appcast.xml"}) {
        SCOPED_TRACE(path);
        const auto offered = feedOf(path);
        ASSERT_EQ(offered.items.size(), 2u);
        // The application's own selection picks the item, given the simulated system's version and
        // the standard comparison, so an item that it would pass over fails here even though it is
        // in the feed.
        const auto newest = UpdateFeed::newest(offered.items, {}, std::nullopt,
                                                 sim_.platform().screenCapture.operatingSystemVersion().dotted(),
                                                 StandardVersionComparator());
        ASSERT_TRUE(newest);
        // The successor counts up both version texts: a build 100 with short version 1.0.0 is
        // followed by 101 with 1.0.1.
        const auto expected = LocalUpdateFeed::successor(*installedBuild);
        EXPECT_EQ(newest->version, expected.version);
        EXPECT_EQ(newest->displayVersion, expected.shortVersion);

        // The archive has exactly the announced length and the announced signature by the key the
        // services announced; a changed byte breaks it.
        const auto download = exchange(*https, "GET", newest->url);
        ASSERT_TRUE(download.response) << download.detail;
        ASSERT_EQ(download.response->status, 200);
        const std::string& bytes = download.response->body;
        EXPECT_EQ(bytes.size(), newest->length);
        const auto key = Base64::decode(announced().updatePublicKey);
        // Both optionals are dereferenced below, so the test has to stop here if the key is not
        // valid Base64 or the item carries no signature.
        ASSERT_TRUE(key && newest->edSignature);
        EXPECT_EQ(UpdateSignature::verify(*key, *newest->edSignature, bytes), UpdateSignature::Verdict::valid);
        // Flips the lowest bit of the middle byte. The length stays as announced, so it is the
        // signature that has to notice the change.
        std::string tampered = bytes;
        tampered[tampered.size() / 2] ^= 0x01;
        EXPECT_EQ(UpdateSignature::verify(*key, *newest->edSignature, tampered), UpdateSignature::Verdict::invalid);

        // A real zip of "Kestrune.app": the installed application with the newer versions.
        testing::TemporaryFolder unpacked("kestrune-live-archive");
        ASSERT_TRUE(Files::writeAtomically(unpacked.path() / "update.zip", bytes));
        const auto staging = unpacked.path() / "staging";
        ASSERT_TRUE(Files::createDirectory(staging));
        ZipArchiveTool tool;
        // Extracts with the application's own archive tool, so this also shows that the tool can
        // read what the services packed.
        ASSERT_TRUE(tool.run({"-x", "-k", (unpacked.path() / "update.zip").string(), staging.string()}).succeeded());
        const Bundle staged(staging / "Kestrune.app");
        EXPECT_EQ(staged.buildVersion(), expected.version);
        EXPECT_EQ(staged.shortVersion(), expected.shortVersion);
        EXPECT_EQ(staged.bundleIdentifier(), Bundle(installed_).bundleIdentifier());
        // The executable is the same as the installed one, so the newer build differs in its
        // version texts while its program stays as it was.
        EXPECT_EQ(contents(staged.executablePath()), contents(Bundle(installed_).executablePath()));
        EXPECT_TRUE(fs::is_regular_file(staged.resourcesPath() / "Kestrune.lrplugin" / "Info.lua"))
            << "the archive lacks the bundle's resources";
    }
}

TEST_P(LiveServicesTest, KeepsItsKeysAcrossStartsEndsWithItsOwnerAndIsTrustedOnlyForItsOwnAddress) {
    // The private keys are among these files, so their owner alone may read them, and the folder
    // around them is closed to others too.
    for (const char* name : {"authority.pem", "server.pem", "server-key.pem", "update-signing-key.pem"}) {
        EXPECT_EQ(modeOf(servicesFolder() / name), 0600u) << name;
    }
    EXPECT_EQ(modeOf(servicesFolder()), 0700u);
    // Both values are copied, not held by reference, because resetting services_ below destroys
    // the announcement they come from.
    const auto key = announced().updatePublicKey;
    const auto authority = contents(services_->authority());
    const pid_t first = services_->pid();

    services_.reset();
    // Signal 0 sends nothing and just asks whether the process exists. A child that ended but was
    // not yet waited for would still count as existing, so ESRCH shows that it was reaped too.
    // Nothing may come between this call and the look at errno.
    EXPECT_EQ(::kill(first, 0), -1) << "the services still run after the session ended them";
    EXPECT_EQ(errno, ESRCH);

    startServices();
    EXPECT_EQ(announced().updatePublicKey, key) << "a second start made a new signing key";
    EXPECT_EQ(contents(services_->authority()), authority) << "a second start made a new certificate";
    // A new client is made because each start announces its own address. A successful exchange
    // shows that the kept server certificate still works with the kept authority.
    auto https = client();
    const auto answer = exchange(*https, "GET", announced().origin() + "/appcast.xml");
    EXPECT_TRUE(answer.response) << answer.detail;

    // The same authority stands for no other address: there the system's certificates decide,
    // and they do not know the services' certificate.
    auto elsewhere = client("https://localhost:" + announced().host.substr(announced().host.find(':') + 1));
    const auto refused = exchange(*elsewhere, "GET", announced().origin() + "/appcast.xml");
    EXPECT_FALSE(refused.response);
    // The kind of failure matters: a connection that could not be made at all would also leave no
    // response, but it would say nothing about trust.
    EXPECT_EQ(refused.failure, HttpsFailure::secureConnection) << refused.detail;
}

// Each test of the fixture runs once for each folder name. The hex escape stands at the end of its
// literal because it would take any hex digits that followed it as part of itself.
INSTANTIATE_TEST_SUITE_P(Folders, LiveServicesTest,
                         ::testing::Values("kestrune-live-services", "kestrune-live-services-Ren\xE9"));

// The services start beside the application's start: they are handed over before they answer,
// at an address that takes connections from the start on, and their announcement is taken when it
// is first asked for.
TEST(LiveServicesStart, HandsTheServicesOverBeforeTheyAnswerAndTakesTheAnnouncementWhenAsked) {
    testing::TemporaryFolder folder("kestrune-live-late");
    std::string problem;
    const auto installed = installBuild(folder.path(), problem);
    ASSERT_TRUE(installed) << problem;
    // The services program, once this test lets it go on.
    const auto release = folder.path() / "release";
    const auto program = folder.path() / "late-services";
    // The script waits for the release file, then replaces itself by the services program with
    // exec. The process id and the open descriptors therefore stay those the session started with,
    // and "$@" passes the arguments on unchanged. The paths stand in single quotes, so they must
    // not contain one themselves.
    ASSERT_TRUE(Files::writeAtomically(program,
                                       "#!/bin/sh\nwhile [ ! -e '" + release.string() + "' ]; do sleep 0.02; done\nexec '" +
                                           servicesProgram().string() + "' \"$@\"\n",
                                       0755));
    const auto servicesFolder = folder.path() / "Services";
    auto services = LiveServices::start(program, servicesFolder, *installed, problem);
    ASSERT_TRUE(services) << problem;
    // The folder's absence shows that start() returned without waiting for the program, which is
    // still in its loop.
    EXPECT_FALSE(fs::exists(servicesFolder)) << "the services ran before they were let go on";
    // A connection made now waits for them.
    const int early = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(early, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // host() is an address and a port joined by a colon, so the digits after the colon are the
    // port. It must go into the structure in network byte order.
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(services->host().substr(services->host().find(':') + 1))));
    EXPECT_EQ(::connect(early, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(early);

    ASSERT_TRUE(Files::writeAtomically(release, ""));
    // Only now can the program run on and announce itself, so this call does the waiting that
    // start() did not.
    const auto& announced = services->announcement(10);
    ASSERT_TRUE(announced) << services->problem();
    EXPECT_EQ(announced->host, services->host()) << "the services answer elsewhere than the session said";
    EXPECT_EQ(modeOf(services->authority()), 0600u);
    // Asking again with a limit of 0 gives the announcement already taken, without waiting.
    EXPECT_EQ(services->announcement(0)->host, announced->host);
}

TEST(LiveServicesStart, SaysWhyWhenTheProgramIsMissingEndsOrSaysNonsense) {
    testing::TemporaryFolder folder("kestrune-live-start");
    const auto write = [&](const std::string& name, const std::string& script) {
        EXPECT_TRUE(Files::writeAtomically(folder.path() / name, script, 0755));
        return folder.path() / name;
    };
    // The second program ends without a word. The third stays alive after its line, so its words
    // and not its end must be the reason given; they name a host that is not the loopback address
    // and lack the key.
    const struct {
        fs::path program;
        std::string problem;
    } cases[] = {
        {folder.path() / "absent", "is missing"},
        {write("ends", "#!/bin/sh\nexit 3\n"), "ended before they answered"},
        {write("babbles", "#!/bin/sh\necho '{\"host\":\"example.com:1\"}'\nexec sleep 30\n"), "answered with nonsense"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.filename().string());
        std::string problem;
        auto services = LiveServices::start(c.program, folder.path() / "Services", folder.path(), problem);
        // A failure may show at once, with no object returned, or only when the announcement is
        // asked for. Both ways lead to one text, which is then searched for the expected words.
        if (services) {
            EXPECT_FALSE(services->announcement(10));
            problem = services->problem();
        }
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

// ---- The installed application and its configuration

TEST(LiveInstallation, InstallsTheBuildKeepsTheVersionOfANewerInstalledBuildAndAlwaysTakesTheBuildsResources) {
    const Bundle build(testing::builtBundle());
    // Only a newer installed version is kept; an equal one gives way to the build's. Versions
    // compare as numbers: putting "1" before the build's version makes it larger, as 1100 is to
    // 100, while "99" is expected to be older than the build.
    const struct {
        std::optional<std::string> installedVersion;  // none: nothing installed yet
        bool kept;
    } cases[] = {{std::nullopt, false}, {"99", false}, {build.buildVersion(), false}, {"1" + build.buildVersion(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installedVersion.value_or("nothing installed"));
        testing::TemporaryFolder folder("kestrune-live-install");
        const auto applications = folder.path() / "Applications";
        // The quotes and spaces in the name go through prepare() into the launcher script, which
        // is compared below.
        const auto home = folder.path() / "home with 'quotes'";
        const auto marker = applications / "Kestrune.app" / "Contents" / "Resources" / "from-an-update";
        // Lays out just enough of an earlier installation: an Info.plist that differs from the
        // build's in its version, and a resource the build does not have. The marker lies in
        // Contents/Resources, so two steps up from it is Contents.
        if (c.installedVersion) {
            auto info = build.infoDictionary();
            info["CFBundleVersion"] = PlistValue(*c.installedVersion);
            ASSERT_TRUE(Files::createDirectory(marker.parent_path()));
            ASSERT_TRUE(Files::writeAtomically(marker.parent_path().parent_path() / "Info.plist", PlistValue(info).toXml()));
            ASSERT_TRUE(Files::writeAtomically(marker, "kept"));
        }
        std::string problem;
        const auto installed = LiveInstallation::prepare(build, applications, home, problem);
        ASSERT_TRUE(installed) << problem;
        EXPECT_EQ(*installed, applications / "Kestrune.app");
        const Bundle bundle(*installed);
        EXPECT_EQ(bundle.buildVersion(), c.kept ? *c.installedVersion : build.buildVersion());
        EXPECT_EQ(bundle.bundleIdentifier(), build.bundleIdentifier());
        // The build's resources in every case, nothing else.
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_EQ(contents(bundle.resourcesPath() / "Kestrune.lrplugin" / "Info.lua"),
                  contents(build.resourcesPath() / "Kestrune.lrplugin" / "Info.lua"));
        // The installed executable is the launcher script in every case, also where the newer
        // version number is kept, so the program that runs is the build's.
        EXPECT_EQ(contents(bundle.executablePath()), LiveInstallation::launcherScript(build.executablePath(), home));
        EXPECT_EQ(modeOf(bundle.executablePath()), 0755u);
    }
}

// The application as installed finds its modules and helper where every bundle keeps them: it
// reads a HEIC picture attached to a report, and each module and the HTTPS helper are there.
TEST(LiveInstallation, TheInstalledApplicationReadsHeicPicturesAndHasEveryModuleAndHelper) {
    testing::TemporaryFolder folder("kestrune-live-modules");
    std::string problem;
    const auto installed = installBuild(folder.path(), problem);
    ASSERT_TRUE(installed) << problem;
    // The platform's main bundle is the installed application, not the build, so the modules are
    // looked up in what prepare() laid out.
    SimulatedPlatform::Options options;
    options.bundle = *installed;
    SimulatedPlatform sim(options);

    const auto heic = folder.path() / "IMG_0044.HEIC";
    ASSERT_TRUE(testing::writeHalvesHeic(heic, 96, 64));
    const auto loaded = ReportAttachmentLoader::load(heic);
    ASSERT_TRUE(std::holds_alternative<ReportAttachment>(loaded)) << "the installed application cannot read it";
    const auto& attachment = std::get<ReportAttachment>(loaded);
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(reinterpret_cast<const uchar*>(attachment.data.data()),
                                     static_cast<int>(attachment.data.size()), "JPEG"));
    ASSERT_EQ(picture.size(), QSize(96, 64));
    // The picture is 96 wide with red on the left and blue on the right. Columns 10 and 85 lie
    // well away from the border at 48, and the loose bound of 180 allows for what JPEG compression
    // does to the colours.
    EXPECT_GT(QColor(picture.pixel(10, 32)).red(), 180);
    EXPECT_GT(QColor(picture.pixel(85, 32)).blue(), 180);

    // Each module file with the function looked up in it. Finding the function shows that the
    // module loads, which the mere presence of the file would not.
    const std::pair<const char*, const char*> modules[] = {{"KestruneHeif.so", "kestrune_read_heif"},
                                                           {"KestruneCrypto.so", "kestrune_verify_ed25519"},
                                                           {"KestruneArchive.so", "kestrune_archive_run"}};
    for (const auto& [name, entry] : modules) {
        std::string why;
        EXPECT_NE(BundleModules::entry(name, entry, [&](const std::string& words) { why = words; }), nullptr)
            << name << ": " << why;
    }
    EXPECT_EQ(::access(Bundle(*installed).helperPath(HttpsClientProcess::kHelperName).c_str(), X_OK), 0);
}

TEST(LiveInstallation, LauncherStartsTheBuildsProgramForTheSessionsHomeWithItsArguments) {
    testing::TemporaryFolder folder("kestrune-live-launcher");
    const auto program = folder.path() / "program";
    // Writes the home it was given and its arguments, joined by spaces, into a file beside itself,
    // so the test can read afterwards how it was started.
    ASSERT_TRUE(Files::writeAtomically(program, "#!/bin/sh\necho \"$KESTRUNE_HOME|$*\" > \"$(dirname \"$0\")/ran\"\n", 0755));
    const auto home = folder.path() / "the home";
    const auto launcher = folder.path() / "launcher";
    ASSERT_TRUE(Files::writeAtomically(launcher, LiveInstallation::launcherScript(program, home), 0755));
    ASSERT_EQ(std::system(("'" + launcher.string() + "' --background 'two words'").c_str()), 0);
    // The space in the home's name has to survive the launcher's quoting. The quotes around 'two
    // words' are removed by the shell that runs the command, so they do not appear in the output.
    EXPECT_EQ(contents(folder.path() / "ran"), home.string() + "|--background two words\n");
}

// The built application from a bundle that lacks its cryptography module (PlugIns/
// KestruneCrypto.so), its other files linked from the build's: it checks at launch, the session's
// services offer the next build, and as updates download by themselves it goes on to the archive,
// which it refuses as an update that could not be checked, not as one wrongly signed nor as a
// valid one: the installed build stays.
TEST(LiveUpdate, ABundleWithoutItsCryptographyModuleRefusesTheUpdateAsNotChecked) {
    using namespace xvfb;
    const testing::TemporaryFolder folder("kestrune-without-crypto");
    const fs::path built = testing::builtBundle();
    const fs::path bundle = folder.path() / "Build" / "Kestrune.app";
    // An empty optional for a path leaves that file out of the linked bundle. The two checks after
    // it make sure that the archive module is there and the cryptography module is not, since the
    // test means nothing otherwise.
    ASSERT_TRUE(testing::linkBuiltBundle(bundle, {{"Contents/PlugIns/KestruneCrypto.so", std::nullopt}}));
    ASSERT_TRUE(fs::exists(bundle / "Contents/PlugIns/KestruneArchive.so"));
    ASSERT_FALSE(fs::exists(bundle / "Contents/PlugIns/KestruneCrypto.so"));

    const fs::path home = folder.path() / "home";
    const fs::path services = ServicesAnnouncement::folderOf(LivePlatform::sessionFolder(home));
    fs::create_directories(home / "Library/Preferences");
    fs::create_directories(services);
    // Both files must be in place before the application starts: this preference lets the update
    // download without anyone agreeing to it, and the request file below makes the very first feed
    // offer a newer build.
    ASSERT_TRUE(Files::writeAtomically(home / "Library/Preferences/com.kestrune.app.plist",
                                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                       "<key>" + std::string(UpdateFrameworkKeys::kAutomaticallyUpdate) + "</key><true/>"
                                       "</dict></plist>\n"));
    ASSERT_TRUE(Files::writeAtomically(services / ServicesAnnouncement::kOfferNewerBuild, ""));

    Child application;
    // The application runs without a display or its Lightroom window. The two KESTRUNE_ variables
    // are set empty so that values from the tester's own environment do not decide the home or
    // Lightroom.
    ASSERT_TRUE(spawn(application,
                      {(bundle / "Contents/MacOS/kestrune").string(), "--background", "--no-lightroom-window", "--home",
                       home.string()},
                      environmentWith({"QT_QPA_PLATFORM=offscreen", "KESTRUNE_HOME=", "KESTRUNE_LIGHTROOM="})));
    // The cycle ends either way: refused, or (were the archive let through) installed.
    const auto said = [&](const std::string& text) { return application.errText.find(text) != std::string::npos; };
    waitUntil(90, [&] {
        // This text is not expected to come. The short wait is there to let the application's
        // output be collected, which the three searches after it look through.
        application.waitFor("\x01never\x01", 0.05);
        return said(HttpsUpdateBackend::kUncheckedMessage) || said("Update cycle aborted: ") || said("Installed update ");
    });
    // The loop may have ended on the beginning of the abort line, so this leaves a moment for the
    // message that follows it.
    application.waitFor(HttpsUpdateBackend::kUncheckedMessage, 1);
    ::kill(application.pid, SIGTERM);
    application.wait(20);
    // An instance an install started again ends too.
    if (const auto lock = Files::readRegularFile(home / "Library/Application Support/Kestrune/Kestrune.lock", 64)) {
        // The lock file begins with the process id as decimal digits. An id of 0 or below is
        // skipped because kill() would signal a whole group of processes, and the application's
        // own is skipped because it has already been waited for.
        const long pid = std::atol(lock->c_str());
        if (pid > 0 && pid != application.pid) ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
    ASSERT_TRUE(said("Update cycle aborted: ")) << application.errText;
    // The reason must follow the prefix directly. An abort for another reason, such as a failed
    // download, has the same prefix and would not do.
    EXPECT_NE(application.errText.find(std::string("Update cycle aborted: ") + HttpsUpdateBackend::kUncheckedMessage),
              std::string::npos)
        << application.errText;
    EXPECT_EQ(application.errText.find("The update's signature is not valid."), std::string::npos) << application.errText;
    // Looks at the copy installed in the session's folder, which is what an update would replace,
    // and compares it with the build's version.
    const auto installed =
        LocalUpdateFeed::buildOf(LivePlatform::sessionFolder(home) / "Applications" / LiveInstallation::kBundleName);
    const auto build = LocalUpdateFeed::buildOf(Bundle(built).bundlePath());
    ASSERT_TRUE(installed && build);
    EXPECT_EQ(installed->version, build->version) << "the installed build stays";
}


// A session's installed application configured for its services, read by the application's own
// code on a platform whose main bundle it is.
class LiveConfigurationTest : public ::testing::Test {
protected:
    // Returns a value, so it reports a failure without stopping the test, and then gives the
    // folder itself as the path.
    static fs::path install(const fs::path& into) {
        std::string problem;
        auto installed = LiveInstallation::prepare(Bundle(testing::builtBundle()), into, into / "home", problem);
        EXPECT_TRUE(installed) << problem;
        return installed.value_or(into);
    }
    // No services run in these tests. The address and the 32-byte key merely have the form that a
    // real announcement must have, and each call gives the same values.
    static ServicesAnnouncement announcement() {
        return {"127.0.0.1:45678", Base64::encode(std::string(32, '\x07'))};
    }
    testing::TemporaryFolder folder_{"kestrune-live-configuration"};
    HostsRestored restored_;
};

// The services' address is known before they run, their signing key once they announce it: until
// then every service but the updates is configured, and the bundle carries no update settings.
TEST_F(LiveConfigurationTest, TheApplicationFindsEveryServiceConfiguredInItsInstalledBundle) {
    const auto installed = install(folder_.path());
    const auto services = announcement();
    ASSERT_TRUE(LiveInstallation::configure(installed, services.host));
    {
        // The inner scope ends this platform before the bundle is configured again, so the second
        // one starts from the bundle as it then is.
        SimulatedPlatform::Options options;
        options.bundle = installed;
        SimulatedPlatform sim(options);
        // The bundle holds the configuration on disk, while this sets the hosts that the running
        // process uses. The fixture's restored_ puts them back.
        LiveInstallation::useHosts(services.host);
        EXPECT_EQ(FeedbackDestination::endpoint(), "https://127.0.0.1:45678/v1/feedback");
        EXPECT_EQ(TelemetryService::shared().endpoint(), "https://127.0.0.1:45678/v1/events");
        EXPECT_TRUE(AnalyticsService::shared().configured());
        EXPECT_FALSE(KestruneUpdater::shared().configured());
        EXPECT_FALSE(sim.platform().mainBundle.infoString(UpdateFrameworkKeys::kFeedURL));
        EXPECT_FALSE(sim.platform().mainBundle.infoString(UpdateFrameworkKeys::kPublicKey));
    }

    // Configuring the same bundle again, now with the key, adds the feed address and the public
    // key. The other services must keep the addresses they had.
    ASSERT_TRUE(LiveInstallation::configure(installed, services.host, services.updatePublicKey));
    SimulatedPlatform::Options options;
    options.bundle = installed;
    SimulatedPlatform sim(options);
    LiveInstallation::useHosts(services.host);

    EXPECT_TRUE(KestruneUpdater::shared().configured());
    EXPECT_EQ(sim.platform().mainBundle.infoString(UpdateFrameworkKeys::kFeedURL),
              "https://127.0.0.1:45678/appcast.xml");
    EXPECT_EQ(sim.platform().mainBundle.infoString(UpdateFrameworkKeys::kPublicKey), services.updatePublicKey);
    EXPECT_EQ(FeedbackDestination::endpoint(), "https://127.0.0.1:45678/v1/feedback");
    EXPECT_EQ(FeedbackDestination::reportEndpoint(), "https://127.0.0.1:45678/v1/report");
    EXPECT_EQ(TelemetryService::shared().endpoint(), "https://127.0.0.1:45678/v1/events");
    EXPECT_TRUE(AnalyticsService::shared().configured());
}

TEST_F(LiveConfigurationTest, ABetaBuildReadsTheTestingFeedAndWithoutServicesNothingIsConfigured) {
    const auto installed = install(folder_.path());
    {
        // The release channel has to be in the Info.plist before configure() runs, because that is
        // when the feed's address is chosen and written.
        auto info = Bundle(installed).infoDictionary();
        info[KestruneUpdater::kReleaseChannelKey] = PlistValue("beta");
        ASSERT_TRUE(Files::writeAtomically(installed / "Contents" / "Info.plist", PlistValue(info).toXml()));
    }
    ASSERT_TRUE(LiveInstallation::configure(installed, announcement().host, announcement().updatePublicKey));
    EXPECT_EQ(Bundle(installed).infoString(UpdateFrameworkKeys::kFeedURL), "https://127.0.0.1:45678/testing/appcast.xml");

    // Services that did not start leave nothing of an earlier start's configuration behind.
    ASSERT_TRUE(LiveInstallation::configure(installed, std::nullopt));
    SimulatedPlatform::Options options;
    options.bundle = installed;
    SimulatedPlatform sim(options);
    LiveInstallation::useHosts(std::nullopt);
    EXPECT_FALSE(KestruneUpdater::shared().configured());
    EXPECT_FALSE(sim.platform().mainBundle.infoString(UpdateFrameworkKeys::kPublicKey));
    EXPECT_FALSE(TelemetryService::shared().endpoint());
    EXPECT_FALSE(AnalyticsService::shared().configured());
    // The file itself must be gone, not just ignored: an application started later from this
    // bundle would read it again.
    EXPECT_FALSE(fs::exists(installed / "Contents" / "Resources" / "KestruneTelemetry.json"));
}

// ---- What the services and the session agree on

TEST(ServicesAnnouncement, ReadsOnlyALineThatNamesTheLoopbackServerAndAWholeKey) {
    // 32 bytes is the length of an Ed25519 public key; below, a key of 31 bytes is refused though
    // its Base64 is valid.
    const std::string key = Base64::encode(std::string(32, 'k'));
    const ServicesAnnouncement valid{"127.0.0.1:4431", key};
    const auto parsed = ServicesAnnouncement::parse(valid.line());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->host, valid.host);
    EXPECT_EQ(parsed->updatePublicKey, key);
    EXPECT_EQ(parsed->origin(), "https://127.0.0.1:4431");

    // Builds lines that are correct JSON with both fields, so that each refusal comes from the one
    // value that is wrong.
    const auto line = [&](const std::string& host, const std::string& publicKey) {
        return nlohmann::json{{"host", host}, {"updatePublicKey", publicKey}}.dump();
    };
    // The ports cover the edges: missing, empty, 0, a leading zero, 65536 as one above the
    // highest, and trailing characters. The rest are a key that is too short or not Base64, a
    // missing field, a number where text belongs, and lines that are not JSON.
    const std::string refused[] = {
        line("example.com:4431", key),
        line("127.0.0.1", key),
        line("127.0.0.1:", key),
        line("127.0.0.1:0", key),
        line("127.0.0.1:04431", key),
        line("127.0.0.1:65536", key),
        line("127.0.0.1:44a", key),
        line("127.0.0.1:4431/x", key),
        line("127.0.0.1:4431", Base64::encode(std::string(31, 'k'))),
        line("127.0.0.1:4431", "not base64!"),
        R"({"host":"127.0.0.1:4431"})",
        R"({"host":4431,"updatePublicKey":")" + key + R"("})",
        "listening on 4431",
        "",
    };
    for (const auto& text : refused) EXPECT_FALSE(ServicesAnnouncement::parse(text)) << text;
}

TEST(LocalUpdateFeed, TheNextBuildCountsUpTheLastRunOfDigits) {
    // The last run of digits need not end the text: 2.0beta becomes 2.1beta. A carry may lengthen
    // it, as 1.0.9 becomes 1.0.10, and text without digits gets ".1" appended. The twenty nines do
    // not fit in 64 bits, so the counting must not go through a built-in integer.
    const std::pair<const char*, const char*> cases[] = {
        {"100", "101"},       {"1.0.9", "1.0.10"}, {"199", "200"},   {"9", "10"},
        {"1.2.3b4", "1.2.3b5"}, {"2.0beta", "2.1beta"}, {"beta", "beta.1"}, {"", ".1"},
        {"99999999999999999999", "100000000000000000000"},
    };
    for (const auto& [version, next] : cases) EXPECT_EQ(LocalUpdateFeed::incremented(version), next) << version;
    // Version and short version each count up, while the minimum system version is carried over
    // unchanged.
    const LocalUpdateFeed::Build build{"100", "1.0.0", "13.0"};
    EXPECT_EQ(LocalUpdateFeed::successor(build), (LocalUpdateFeed::Build{"101", "1.0.1", "13.0"}));
}

TEST(LocalUpdateFeed, WritesTheFeedAsTheFrameworksGeneratorDoesAndTheReaderTakesIt) {
    // The second item holds what XML must escape, quotes and ampersands in a title and in an
    // address, and has no minimum system version.
    const std::vector<LocalUpdateFeed::Item> items{
        {{"100", "1.0.0", "13.0"}, "https://127.0.0.1:1/downloads/Kestrune-100.zip", 1234, "c2lnbmF0dXJl"},
        {{"101", "1.0.1 \"R&D\"", ""}, "https://127.0.0.1:1/downloads/Kestrune-101.zip?a=1&b=2", 99, "c2ln"},
    };
    const auto xml = LocalUpdateFeed::xml(items);
    // These look for the exact spelling of the Sparkle elements, which reading the feed back would
    // not prove if writer and reader shared a mistake.
    EXPECT_NE(xml.find("<sparkle:version>100</sparkle:version>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<sparkle:shortVersionString>1.0.0</sparkle:shortVersionString>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<sparkle:minimumSystemVersion>13.0</sparkle:minimumSystemVersion>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("sparkle:edSignature=\"c2lnbmF0dXJl\""), std::string::npos) << xml;
    std::string why;
    const auto feed = UpdateFeed::parse(xml, &why);
    ASSERT_TRUE(feed) << why << "\n" << xml;
    ASSERT_EQ(feed->items.size(), 2u);
    EXPECT_EQ(feed->items[0].version, "100");
    EXPECT_EQ(feed->items[0].length, 1234u);
    EXPECT_EQ(feed->items[0].edSignature, "c2lnbmF0dXJl");
    // The quotes and the ampersand come back as they went in, so what the writer escaped the
    // reader undid exactly once.
    EXPECT_EQ(feed->items[1].displayVersion, "1.0.1 \"R&D\"");
    EXPECT_EQ(feed->items[1].url, "https://127.0.0.1:1/downloads/Kestrune-101.zip?a=1&b=2");
}

}  // namespace
}  // namespace kestrune
