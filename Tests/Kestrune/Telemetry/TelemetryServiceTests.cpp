/*
 * Checks the telemetry service on a simulated platform, from its stores on disk to the context it
 * attaches to events. Most tests prepare files first, then call start(), which loads the stores,
 * takes a pending crash report and begins sampling. After that they record events, advance the
 * simulated clock or call sample() directly, and compare the service's memory with the files and
 * log records. The order matters, because stores and crash reports are picked up at start. A last
 * group builds on the connection check's fixture to follow how its findings reach the context.
 */
#include "Kestrune/Telemetry/TelemetryService.hpp"

#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Kestrune/Connection/ConnectionTest.hpp"
#include "Platform/CrashReport.hpp"
#include "Simulator/SimulatedRecordSwitches.hpp"
#include "Support/PlatformTest.hpp"
#include "TelemetryBench.hpp"

#include <fstream>
#include <sys/stat.h>

namespace kestrune {
namespace {

using nlohmann::json;

class TelemetryServiceTest : public testing::PlatformTest {
protected:
    // Bound to the fixture's platform, so advancing sim() drives the service this bench hands out.
    testing::TelemetryBench bench{sim()};
    TelemetryService& service() { return bench.service(); }
    std::filesystem::path diagnostics() { return sim().home().applicationSupport() / "Diagnostics"; }
    std::filesystem::path crashFolder() { return sim().home().caches() / "com.kestrune.app" / "CrashReports"; }
    // Must run before start() for the bytes to be loaded. A failed ASSERT here leaves only this
    // helper; the calling test is marked failed but goes on.
    void writeStore(const char* name, const std::string& bytes) {
        Files::createDirectory(diagnostics(), 0700);
        ASSERT_TRUE(Files::writeAtomically(diagnostics() / name, bytes));
    }
    // Stamped with the simulated time, so a stored event counts as recent when the service loads
    // it.
    TelemetryEvent event(TelemetryCode code) {
        return TelemetryEvent(code, "1.0", {}, {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                              sim().clock().now());
    }
    // An atomic write replaces the file and so gives it another inode; an unchanged number
    // therefore means no rewrite. A missing file yields 0, so two missing files would compare
    // equal.
    ino_t inode(const char* name) {
        struct stat info {};
        return ::stat((diagnostics() / name).c_str(), &info) == 0 ? info.st_ino : 0;
    }
    // An exposure correction status written at `time` (padded to `size` bytes when not 0).
    static std::string statusText(double time, const std::string& phase, const std::string& generation,
                                  std::size_t size = 0) {
        // Default switches, so the time line is written without any of the simulated damage.
        SimulatedRecordSwitches switches;
        std::string head = "v4\n" + recordTime(time, switches) + "\n" + generation + "\n" + phase + "\n" +
                           Uuid::random().string() + "\n1234\n0.25\n";
        std::string tail = "\n0\n42\neligible\nglobal\n";
        // The message line takes up the padding, so the record keeps its line structure at any
        // size. A non-zero size must be at least head plus tail, since the subtraction is
        // unsigned.
        std::string message = size ? std::string(size - head.size() - tail.size(), 'm') : "";
        return head + message + tail;
    }
    // Counts exact matches of the whole message, which lets tests prove that something was logged
    // once, twice or not at all.
    int logged(const std::string& message) {
        int count = 0;
        for (const auto& record : sim().logRecords()) count += record.message == message;
        return count;
    }
};

TEST_F(TelemetryServiceTest, StartPreparesAPrivateFolderAndWritesBothStores) {
    // Made too open on purpose: the 0700 expected below shows that start() also tightens a folder
    // that already exists.
    Files::createDirectory(diagnostics(), 0755);
    service().start();
    EXPECT_EQ(Files::permissions(diagnostics()), 0700u);
    EXPECT_EQ(Files::permissions(diagnostics() / "journal.json"), 0600u);
    EXPECT_EQ(Files::permissions(diagnostics() / "outbox.json"), 0600u);
    EXPECT_EQ(bench.readStore("outbox.json"), json::parse(R"({"events":[],"day":0,"accepted":0})"));
    EXPECT_TRUE(service().recorderRunning());
    EXPECT_EQ(sim().crashReporting().enableCount(), 1);
    EXPECT_EQ(Files::permissions(crashFolder()), 0700u);
    EXPECT_TRUE(sim().logged("Local crash recorder ready; automatic sending: false"));

    // A second start changes nothing: no second timer, observer or crash recorder.
    std::size_t timers = sim().runLoop().pendingTimerCount();
    service().start();
    EXPECT_EQ(sim().runLoop().pendingTimerCount(), timers);
    EXPECT_EQ(sim().crashReporting().enableCount(), 1);
}

// The journal is written up to 1 MiB; it is read back with the same limit.
TEST_F(TelemetryServiceTest, ALargeJournalSurvivesTheNextStart) {
    TelemetryJournal journal;
    TelemetryEvent large = event(TelemetryCode::syncUnsupported);
    large.unsupported = TelemetryUnsupportedDiagnostic{};
    for (int i = 0; i < 32; ++i) {
        // Keys are 117 or 118 characters long, so 32 of them take 3766 bytes and the 50 events
        // hold 188300 bytes of keys alone; the shapes and other members bring the file past
        // 262144.
        large.unsupported->fields.push_back({"Field_" + std::string(110, 'x') + std::to_string(i), {"table", 5}, {"nil", {}}});
    }
    for (int i = 0; i < 50; ++i) {
        large.id = Uuid::random();
        journal.events.push_back(large);
    }
    auto bytes = *journal.encoded();
    // The two bounds keep the test meaningful: above 262144 a smaller read limit would be noticed,
    // and below 1048576 the file is still allowed.
    ASSERT_GT(bytes.size(), 262144u);
    ASSERT_LT(bytes.size(), 1048576u);
    writeStore("journal.json", bytes);
    service().start();
    EXPECT_EQ(service().journal().events.size(), 50u);
    EXPECT_FALSE(std::filesystem::exists(diagnostics() / "journal.json.unreadable"));
}

TEST_F(TelemetryServiceTest, UnreadableStoresStartEmptyAndAreKeptAsideOnce) {
    bench.allowAutomatic(true);
    struct Case {
        const char* name;
        std::string journal;
    };
    // Each text fails for a different reason. The second is valid JSON with one unknown
    // breadcrumb, which makes the whole file unreadable rather than dropping the entry. The third
    // is valid too, but its 1048576 trailing spaces push it over the limit by the length of the
    // JSON itself.
    const Case cases[] = {
        {"broken JSON", "{\"events\": ["},
        {"unknown raw value", R"({"events":[],"breadcrumbs":["sync_started"]})"},
        {"oversized", R"({"events":[],"breadcrumbs":[]})" + std::string(1048576, ' ')},
    };
    for (const auto& c : cases) {
        // A platform of its own for each case, so no store or set-aside copy is carried over from
        // the previous one.
        SimulatedPlatform fresh;
        testing::TelemetryBench freshBench(fresh);
        // Needed for the outbox half: with automatic reports off the outbox is emptied without
        // being read, and no copy is set aside.
        freshBench.allowAutomatic(true);
        auto folder = fresh.home().applicationSupport() / "Diagnostics";
        Files::createDirectory(folder, 0700);
        Files::writeAtomically(folder / "journal.json", c.journal);
        Files::writeAtomically(folder / "outbox.json", c.journal);
        auto& service = freshBench.service();
        service.start();
        EXPECT_TRUE(service.journal().events.empty()) << c.name;
        for (const char* store : {"journal.json", "outbox.json"}) {
            auto aside = folder / (std::string(store) + ".unreadable");
            // The limit of 2 MiB is larger than the store's own, so the oversized copy can be read
            // whole and compared byte for byte.
            EXPECT_EQ(Files::readRegularFile(aside, 2 * 1048576), c.journal) << c.name << " " << store;
            EXPECT_EQ(Files::permissions(aside), 0600u) << c.name;
            EXPECT_TRUE(freshBench.readStore(store).is_object()) << c.name << " " << store;  // replaced
        }
        for (const auto& record : fresh.logRecords()) {
            // Losing a store is no cause for alarm in the log: a Telemetry record at a level other
            // than info fails here and shows its message.
            EXPECT_EQ(record.category == "Telemetry" && record.level != LogLevel::info, false) << record.message;
        }
    }
}

// A file where the diagnostics folder belongs: the service keeps working in memory and every
// store it cannot write is logged at the debug level.
TEST_F(TelemetryServiceTest, WithoutItsFolderTheServiceWorksInMemoryAndLogsEachFailedWrite) {
    // Only the parent is created, so that a plain file can take the folder's name.
    Files::createDirectory(diagnostics().parent_path(), 0700);
    ASSERT_TRUE(Files::writeAtomically(diagnostics(), "not a folder"));
    service().start();
    // One message for the journal and one for the outbox, both of which start() tries to write.
    EXPECT_EQ(logged("Local diagnostic store unavailable"), 2);
    service().record(TelemetryCode::syncError);
    EXPECT_EQ(bench.journalCodes(), std::vector<std::string>{"sync_error"});
    // Recording tries both stores again, so the count goes from 2 to 4, while the event itself
    // stays in memory.
    EXPECT_EQ(logged("Local diagnostic store unavailable"), 4);
    for (const auto& record : sim().logRecords()) {
        if (record.message == "Local diagnostic store unavailable") {
            EXPECT_EQ(record.level, LogLevel::debug);
        }
    }
    // The file in the way is neither replaced nor removed.
    EXPECT_EQ(Files::readRegularFile(diagnostics(), 64), "not a folder");
}

TEST_F(TelemetryServiceTest, WithAutomaticReportsOffAnEarlierOutboxIsNotReadButEmptied) {
    TelemetryOutbox outbox;
    outbox.enqueue(event(TelemetryCode::syncError), sim().clock().now());
    writeStore("outbox.json", *outbox.encoded());
    service().start();
    EXPECT_TRUE(service().outbox().events.empty());
    EXPECT_TRUE(bench.readStore("outbox.json")["events"].empty());
    // A set-aside copy would mean the outbox had been read and refused; its absence shows it was
    // simply emptied.
    EXPECT_FALSE(std::filesystem::exists(diagnostics() / "outbox.json.unreadable"));
}

// Stored events are brought within the event rules before anything uses or sends them.
TEST_F(TelemetryServiceTest, StoredEventsAreBroughtWithinTheRulesAtStart) {
    bench.allowAutomatic(true);
    TelemetryEvent stored = event(TelemetryCode::syncError);
    // Breaks the rules in four ways: a version with a suffix, a path as the Lightroom version, a
    // note on an event that is no manual report, and 40 breadcrumbs.
    stored.appVersion = "1.0-custom";
    stored.context.lightroomVersion = "/Users/someone/Lightroom";
    stored.note = "typed by hand";
    stored.breadcrumbs.assign(40, TelemetryCrumb::syncIdle);
    TelemetryOutbox outbox;
    // Hours divided by 24 give today's day number, so the accepted count of 3 belongs to the
    // current day and is expected back unchanged.
    outbox.day = TelemetryEvent::hourOf(sim().clock().now()) / 24;
    outbox.accepted = 3;
    outbox.events = {stored};
    writeStore("outbox.json", *outbox.encoded());
    service().start();
    ASSERT_EQ(service().outbox().events.size(), 1u);
    const TelemetryEvent& loaded = service().outbox().events[0];
    EXPECT_EQ(loaded.id, stored.id);
    // The app version falls back to "0.0" because an event must have one, while the optional
    // fields that fail are left out altogether.
    EXPECT_EQ(loaded.appVersion, "0.0");
    EXPECT_FALSE(loaded.context.lightroomVersion);
    EXPECT_FALSE(loaded.note);
    // 40 breadcrumbs are cut to 12.
    EXPECT_EQ(loaded.breadcrumbs.size(), 12u);
    EXPECT_EQ(service().outbox().accepted, 3);
}

TEST_F(TelemetryServiceTest, APendingCrashBecomesOneNativeCrashEventBeforeTheRecorderStarts) {
    bench.allowAutomatic(true);
    CrashReport report;
    report.signalNumber = 11;
    report.signalName = "SIGSEGV";
    report.marketingVersion = "0.9.1";
    report.executablePath = "/opt/Kestrune.app/Contents/MacOS/kestrune";
    // One crashed thread with a single address, which lies inside the image spanning 0x400000 to
    // 0x500000.
    report.threads = {{true, {0x401010}}};
    report.images = {{0x400000, 0x500000, std::string(32, 'c'), report.executablePath}};
    SimulatedCrashReporting::writePendingReport(crashFolder(), report.text());
    service().start();

    EXPECT_EQ(bench.journalCodes(), std::vector<std::string>{"native_crash"});
    EXPECT_EQ(bench.breadcrumbs(), std::vector<std::string>{"native_crash"});
    EXPECT_EQ(bench.outboxCodes(), std::vector<std::string>{"native_crash"});
    const TelemetryEvent& crash = service().journal().events[0];
    // The version comes from the report, not from the app that is now starting.
    EXPECT_EQ(crash.appVersion, "0.9.1");
    ASSERT_TRUE(crash.crash);
    // The frame holds the offset into its image in hex without a prefix: 0x401010 - 0x400000 =
    // 0x1010, so "1010". The executable path is reduced to an image kind.
    EXPECT_EQ(crash.crash->frames, (std::vector{TelemetryCrash::Frame(TelemetryCrash::Frame::Image::kestrune,
                                                                      std::string(32, 'c'), "1010")}));
    EXPECT_FALSE(std::filesystem::exists(crashFolder() / CrashReporter::kPendingReportName));
    EXPECT_EQ(sim().crashReporting().enableCount(), 1);
}

TEST_F(TelemetryServiceTest, ACrashRecorderThatCannotStartIsLoggedAndTheRestWorks) {
    // Two faults at once: a report that cannot be parsed and a recorder that refuses to start.
    // Neither may stop the other parts of the service.
    SimulatedCrashReporting::writePendingReport(crashFolder(), CrashReport{}.text() + "garbage");
    sim().crashReporting().setEnableError(std::make_error_code(std::errc::operation_not_permitted));
    service().start();
    EXPECT_FALSE(service().recorderRunning());
    EXPECT_EQ(logged("Local crash recorder unavailable"), 1);
    EXPECT_TRUE(bench.journalCodes().empty());  // the damaged report gave no summary
    // A damaged report is removed as well, so it is not met again at the next start.
    EXPECT_FALSE(std::filesystem::exists(crashFolder() / CrashReporter::kPendingReportName));
    sim().advance(1);
    // The sampler runs regardless, and its first look records the change of state.
    EXPECT_EQ(bench.journalCodes(), std::vector<std::string>{"state_change"});
}

TEST_F(TelemetryServiceTest, RecordingAddsTheNamedBreadcrumbJournalsQueuesAndLogs) {
    bench.allowAutomatic(true);
    service().start();
    service().record(TelemetryCode::aiUpdateFailed);
    service().record(TelemetryCode::connectionLost);
    service().record(TelemetryCode::connectionLost);
    // The failed AI update leaves no breadcrumb, and the repeated lost connection adds no second
    // one, although the journal below keeps all three events.
    EXPECT_EQ(bench.breadcrumbs(), std::vector<std::string>{"connection_lost"});
    EXPECT_EQ(bench.journalCodes(), (std::vector<std::string>{"ai_update_failed", "connection_lost", "connection_lost"}));
    // One per code and hour in the outbox.
    EXPECT_EQ(bench.outboxCodes(), (std::vector<std::string>{"ai_update_failed", "connection_lost"}));
    EXPECT_EQ(bench.readStore("journal.json")["events"].size(), 3u);
    EXPECT_EQ(logged("Recorded diagnostic event: connection_lost"), 2);
    // Recording never sends.
    EXPECT_TRUE(sim().scriptedHttps()->requests().empty());
}

TEST_F(TelemetryServiceTest, AnUnsupportedSyncCarriesThePluginsShapesWhenTheFileIsUsable) {
    service().start();
    bench.unsupported.write({{"Exposure2012", {"number", {}}, {"table", 3}}, {"Look.Name", {"string", {}}, {"nil", {}}}});
    service().record(TelemetryCode::syncUnsupported);
    const auto& event = service().journal().events.back();
    ASSERT_TRUE(event.unsupported);
    ASSERT_EQ(event.unsupported->fields.size(), 2u);
    // The field itself is kept with its shapes; only the key "Look.Name", which is not passed on
    // as written, gives way to a placeholder.
    EXPECT_EQ(event.unsupported->fields[1].key, "<nonstandard entry>");

    bench.unsupported.switches().oversized = true;  // 65537 bytes
    bench.unsupported.write({{"Exposure2012", {"number", {}}, {"table", 3}}});
    service().record(TelemetryCode::syncUnsupported);
    // The event is still recorded, just without shapes, when the plug-in's file is too large.
    EXPECT_FALSE(service().journal().events.back().unsupported);
    // Confirms the premise: the file really was 65537 bytes, one more than 65536, read here with a
    // limit of 1 MiB.
    EXPECT_EQ(Files::readRegularFile(bench.unsupported.path(), 1 << 20)->size(), 65537u);
}

TEST_F(TelemetryServiceTest, AppVersionMustMatchTheVersionPattern) {
    const std::pair<const char*, const char*> cases[] = {{"2.4.1", "2.4.1"}, {"2.4 beta", "0.0"}, {"v2.4", "0.0"}};
    for (auto [version, expected] : cases) {
        // This platform only supplies a bundle path to write Info.plist into. The second one is
        // then constructed on that path, so the version is already there when the service looks
        // for it.
        SimulatedPlatform fresh;
        PlistValue::Dictionary info{{"CFBundleIdentifier", "com.kestrune.app"}, {"CFBundleShortVersionString", version}};
        Files::writeAtomically(fresh.platform().mainBundle.bundlePath() / "Contents" / "Info.plist", PlistValue(info).toXml());
        SimulatedPlatform::Options options;
        options.bundle = fresh.platform().mainBundle.bundlePath();
        SimulatedPlatform withBundle(options);
        // A version that does not match as a whole is replaced, not trimmed: "2.4 beta" gives
        // "0.0" and not "2.4".
        EXPECT_EQ(TelemetryService::shared().appVersion(), expected) << version;
        TelemetryService::shared().record(TelemetryCode::testEvent);
        EXPECT_EQ(TelemetryService::shared().journal().events.back().appVersion, expected);
    }
}

TEST_F(TelemetryServiceTest, AManualReportCarriesTheLastEarlierEventsThatFitItsSize) {
    service().start();
    for (int i = 0; i < 20; ++i) service().record(TelemetryCode::syncError);
    // The note contains a control character, which must be gone from the report while the text
    // around it stays.
    TelemetryEvent report = service().prepareReport("It stopped\x07 syncing");
    EXPECT_EQ(report.code, TelemetryCode::manualReport);
    EXPECT_EQ(*report.note, "It stopped syncing");
    // The user's words must not reach the log, whatever the record's category or level.
    for (const auto& record : sim().logRecords()) EXPECT_EQ(record.message.find("stopped"), std::string::npos);
    // Of the 20 recorded events 8 are attached, ending with the newest one in the journal.
    ASSERT_EQ(report.recentEvents->size(), 8u);
    EXPECT_EQ(report.recentEvents->back().id, service().journal().events.back().id);
    // Preparing a report leaves the journal alone, so reports do not turn up among the earlier
    // events of later ones.
    EXPECT_TRUE(std::none_of(service().journal().events.begin(), service().journal().events.end(),
                             [](const auto& e) { return e.code == TelemetryCode::manualReport; }));

    // Large earlier events are dropped, oldest first, until the report fits 32768 bytes.
    SimulatedPlatform other;
    testing::TelemetryBench otherBench(other);
    auto& large = otherBench.service();
    large.start();
    std::vector<SimulatedUnsupportedPayload::Field> fields;
    // Each event carries 3126 bytes of keys, so eight hold 25008; with the shapes added they no
    // longer fit into 32768 bytes together.
    for (int i = 0; i < 32; ++i) fields.push_back({"Field_" + std::string(90, 'x') + std::to_string(i), {"table", 5}, {"nil", {}}});
    for (int i = 0; i < 8; ++i) {
        otherBench.unsupported.write(fields);
        large.record(TelemetryCode::syncUnsupported);
    }
    TelemetryEvent fitted = large.prepareReport("");
    ASSERT_TRUE(fitted.recentEvents);
    // Fewer than 8 shows that trimming took place; more than 0 shows it stopped as soon as the
    // report fitted.
    EXPECT_LT(fitted.recentEvents->size(), 8u);
    EXPECT_GT(fitted.recentEvents->size(), 0u);
    EXPECT_LE(fitted.encoded(false)->size(), 32768u);
    // The newest event survives, so the dropping began at the oldest end.
    EXPECT_EQ(fitted.recentEvents->back().id, large.journal().events.back().id);
    // A longer note leaves room for no more earlier events, and the report still fits.
    TelemetryEvent longer = large.prepareReport(std::string(1000, 'n'));
    EXPECT_EQ(longer.note->size(), 1000u);
    EXPECT_LE(longer.recentEvents->size(), fitted.recentEvents->size());
    EXPECT_LE(longer.encoded(false)->size(), 32768u);
    // Each prepared report has an id of its own, even when nothing was recorded in between.
    EXPECT_NE(longer.id, fitted.id);
}

TEST_F(TelemetryServiceTest, ApplyingAnUnchangedDecisionDoesNothing) {
    service().start();
    ino_t journal = inode("journal.json");
    service().applyPreference();
    // The same inode means the journal was not rewritten for a decision that already applied.
    EXPECT_EQ(inode("journal.json"), journal);
    EXPECT_EQ(logged("Automatic error sending changed: false"), 0);

    bench.allowAutomatic(true);  // the defaults observer applies it
    // Lets the pending notification reach the service before its state is read.
    sim().settle();
    EXPECT_TRUE(service().automatic);
    EXPECT_EQ(logged("Automatic error sending changed: true"), 1);
}

TEST_F(TelemetryServiceTest, StopEndsTheSamplerAndWritesBothFiles) {
    service().start();
    sim().advance(1);
    // Removed so that its return can only come from the write at termination.
    std::filesystem::remove(diagnostics() / "outbox.json");
    sim().platform().notifications.post(kApplicationWillTerminateNotification);
    sim().settle();
    EXPECT_TRUE(std::filesystem::exists(diagnostics() / "outbox.json"));
    // Counted after the stop, as the baseline for the next five seconds.
    std::size_t journaled = service().journal().events.size();
    // Lightroom starting is a change a running sampler would record, so an unchanged count shows
    // that sampling has ended.
    bench.startLightroom();
    sim().advance(5);
    EXPECT_EQ(service().journal().events.size(), journaled);
}

// The correction phase is that of the newest status file of the current generation, "status-a"
// winning a tie; a status file over 2048 bytes, one of another generation or a generation file
// that differs by a line end count for nothing.
TEST_F(TelemetryServiceTest, TheCorrectionPhaseIsTheNewestStatusOfTheCurrentGeneration) {
    service().start();
    const auto folder = sim().home().pluginExchange() / "KestruneQuorvale";
    const std::string generation = Uuid::random().string();
    // Read once, so that two statuses of the same age carry exactly the same time and form a true
    // tie.
    const double now = sim().clock().now();
    struct Status {
        double age;
        const char* phase;
        std::string generation;
        std::size_t size = 0;  // padded to this many bytes when not 0
    };
    auto text = [&](const Status& status) {
        return statusText(now - status.age, status.phase, status.generation, status.size);
    };
    struct Case {
        const char* name;
        std::string generationFile;
        std::optional<Status> a;
        std::optional<Status> b;
        TelemetryPhase expected;
    };
    // Ages are in seconds, so the smaller one is the newer status: 0.1 beats 0.3. The sizes 2048
    // and 2049 sit on either side of the limit, and a case in which no status counts expects
    // unknown.
    const Case cases[] = {
        {"a tie", generation, Status{0.1, "paused", generation}, Status{0.1, "active", generation},
         TelemetryPhase::paused},
        {"b newer", generation, Status{0.3, "paused", generation}, Status{0.1, "active", generation},
         TelemetryPhase::active},
        {"a newer", generation, Status{0.1, "blocked", generation}, Status{0.3, "paused", generation},
         TelemetryPhase::blocked},
        {"only b", generation, std::nullopt, Status{0.1, "error", generation}, TelemetryPhase::error},
        {"2048 bytes", generation, std::nullopt, Status{0.1, "ready", generation, 2048}, TelemetryPhase::ready},
        {"2049 bytes", generation, std::nullopt, Status{0.1, "ready", generation, 2049}, TelemetryPhase::unknown},
        {"another generation", generation, Status{0.1, "active", Uuid::random().string()}, std::nullopt,
         TelemetryPhase::unknown},
        {"generation with a line end", generation + "\n", Status{0.1, "active", generation}, std::nullopt,
         TelemetryPhase::unknown},
        {"generation of 129 bytes", generation + std::string(129 - generation.size(), ' '),
         Status{0.1, "active", generation}, std::nullopt, TelemetryPhase::unknown},
    };
    for (const auto& c : cases) {
        // Clears the status files of the previous case, which could otherwise win over the ones
        // written here.
        std::filesystem::remove_all(folder);
        Files::createDirectory(folder);
        Files::writeAtomically(folder / "generation", c.generationFile);
        if (c.a) Files::writeAtomically(folder / "status-a", text(*c.a));
        if (c.b) Files::writeAtomically(folder / "status-b", text(*c.b));
        if (c.b && c.b->size) {
            // Checks the padding, since a file of another length would no longer test the limit.
            ASSERT_EQ(Files::readRegularFile(folder / "status-b", 4096)->size(), c.b->size);
        }
        // Called directly rather than by advancing the clock, so the ages in the table stay exact.
        service().sample();
        EXPECT_EQ(service().context().correction, c.expected) << c.name;
    }
}

// The sampler looks once a second, so every look asks each of its files for its status rather
// than trusting a folder watch: a status written through another name of the same file (a hard
// link elsewhere), which no watch of the exchange folder reports, counts at the next look.
TEST_F(TelemetryServiceTest, TheSamplerSeesAStatusWrittenThroughAnotherNameAtOnce) {
    service().start();
    const auto folder = sim().home().pluginExchange() / "KestruneQuorvale";
    const std::string generation = Uuid::random().string();
    const double now = sim().clock().now();
    Files::createDirectory(folder);
    ASSERT_TRUE(Files::writeAtomically(folder / "generation", generation));
    ASSERT_TRUE(Files::writeAtomically(folder / "status-a", statusText(now, "paused", generation)));
    // Repeated looks at an unchanged file give any remembered reading the chance to settle before
    // the file changes.
    for (int look = 0; look < 3; ++look) {
        service().sample();
        ASSERT_EQ(service().context().correction, TelemetryPhase::paused) << look;
    }
    const auto otherName = sim().home().home / "status-link";
    std::filesystem::create_hard_link(folder / "status-a", otherName);
    {
        // Truncating writes into the existing inode, which status-a shares. An atomic write would
        // replace the link and leave status-a as it was. The block closes the stream, so the bytes
        // are in the file before the next look.
        std::ofstream file(otherName, std::ios::binary | std::ios::trunc);
        // The time is the same as before and "active" is as long as "paused", so neither the
        // record's time nor the file's size gives the change away.
        file << statusText(now, "active", generation);
    }
    service().sample();
    EXPECT_EQ(service().context().correction, TelemetryPhase::active);
}

// Every issue of the connection check is sent under its own name, never as "unknown".
TEST(TelemetryIssueTest, EachConnectionIssueHasItsNamesake) {
    // Relies on the issues being numbered from 0 without gaps and on ready being the last; one
    // added after it would not be covered.
    for (int i = 0; i <= static_cast<int>(ConnectionSnapshot::Issue::ready); ++i) {
        auto issue = static_cast<ConnectionSnapshot::Issue>(i);
        auto sent = telemetryIssueFromString(toString(issue));
        // Stops before the optional is dereferenced and names the issue that has no counterpart.
        ASSERT_TRUE(sent) << toString(issue);
        EXPECT_NE(*sent, TelemetryIssue::unknown);
        EXPECT_EQ(toString(*sent), toString(issue));
    }
}

// Builds on the connection check's fixture for its means of installing plug-in copies, and adds a
// telemetry bench on the same platform.
class TelemetryConnectionTest : public testing::ConnectionTest {
protected:
    testing::TelemetryBench bench{sim()};
};

// The context takes the connection check's issue and versions at start and then every 10 s of
// uptime, also after the wall clock was set back; a version off the pattern is left out.
TEST_F(TelemetryConnectionTest, TheContextFollowsTheConnectionCheckEveryTenSecondsOfUptime) {
    sim().lightroom().install("14.1");
    auto& service = bench.service();
    service.start();
    // A reference, so the expectations further down read the service's current values without
    // fetching them again.
    const TelemetryContext& context = service.context();
    EXPECT_EQ(context.issue, TelemetryIssue::pluginMissing);
    EXPECT_EQ(context.lightroomVersion, "14.1");
    EXPECT_EQ(context.pluginVersion, std::nullopt);

    installCopy("1.0.0");
    // If the interval were measured by the wall clock, the next check would now be more than an
    // hour away.
    sim().clock().setNow(sim().clock().now() - 3600);
    sim().advance(9);
    // After 9 s the installed copy is not yet noticed; the tenth second brings the next check.
    EXPECT_EQ(context.issue, TelemetryIssue::pluginMissing);
    sim().advance(1);
    EXPECT_EQ(context.issue, TelemetryIssue::lightroomClosed);
    EXPECT_EQ(context.pluginVersion, "1.0.0");

    sim().lightroom().install("15");  // no minor version: off the pattern
    // Moves on to 20 s of uptime, the following check, where the Lightroom version is cleared and
    // the valid plug-in version stays.
    sim().advance(10);
    EXPECT_EQ(context.lightroomVersion, std::nullopt);
    EXPECT_EQ(context.pluginVersion, "1.0.0");
    // A manual report asks the connection check afresh.
    sim().lightroom().install("14.2");
    // No time passes after the installation, so "14.2" can only come from a check made for the
    // report itself.
    EXPECT_EQ(service.prepareReport("").context.lightroomVersion, "14.2");
}

}  // namespace
}  // namespace kestrune
