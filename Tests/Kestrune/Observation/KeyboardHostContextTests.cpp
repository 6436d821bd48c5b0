#include "ObservationTest.hpp"

#include "Kestrune/Observation/KeyboardHostContext.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrune {
namespace {

constexpr const char* kContextGeneration = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
constexpr double kContextNow = 1'800'000'000.0;

std::string contextRecord(const std::string& time, const std::string& generation = kContextGeneration,
                          const std::string& tool = "crop") {
    return "keyboard-context-v1\n" + generation + "\n" + time + "\ndevelop\n" + tool;
}

TEST(KeyboardHostContextParseTest, AcceptsOnlyACurrentRecordOfThisRun) {
    struct Case {
        const char* name;
        std::string text;
        std::string generation;
        double maxAge;
        std::optional<KeyboardHostContext> expected;
    };
    const KeyboardHostContext develop{"develop", "crop"};
    const Case cases[] = {
        {"current", contextRecord("1799999999.5"), kContextGeneration, 1.0, develop},
        {"exactly as old as the window", contextRecord("1799999999"), kContextGeneration, 1.0, develop},
        {"written this instant", contextRecord("1800000000"), kContextGeneration, 0.0, develop},
        {"older than the window", contextRecord("1799999998.999"), kContextGeneration, 1.0, std::nullopt},
        {"ahead of the wall clock", contextRecord("1800000000.5"), kContextGeneration, 4.0, std::nullopt},
        {"lower-case generation", contextRecord("1799999999.5", "6f9619ff-8b86-d011-b42d-00c04fc964ff"),
         "6f9619ff-8b86-d011-b42d-00c04fc964ff", 1.0, develop},
        {"empty tool", contextRecord("1799999999.5", kContextGeneration, ""), kContextGeneration, 1.0, KeyboardHostContext{"develop", ""}},
        {"module taken as written", "keyboard-context-v1\n" + std::string(kContextGeneration) + "\n1799999999.5\nDevelop X\n",
         kContextGeneration, 1.0, KeyboardHostContext{"Develop X", ""}},
        {"final line break", contextRecord("1799999999.5") + "\n", kContextGeneration, 1.0, std::nullopt},
        {"four lines", "keyboard-context-v1\n" + std::string(kContextGeneration) + "\n1799999999.5\ndevelop", kContextGeneration, 1.0,
         std::nullopt},
        {"other tag", "keyboard-context-v2" + contextRecord("1799999999.5").substr(19), kContextGeneration, 1.0, std::nullopt},
        {"tag with a space", " " + contextRecord("1799999999.5"), kContextGeneration, 1.0, std::nullopt},
        {"generation with a carriage return", contextRecord("1799999999.5", std::string(kContextGeneration) + "\r"), kContextGeneration, 1.0,
         std::nullopt},
        {"another run", contextRecord("1799999999.5", "00000000-0000-0000-0000-000000000000"), kContextGeneration, 1.0, std::nullopt},
        {"generation not a UUID", contextRecord("1799999999.5", "run-7"), "run-7", 1.0, std::nullopt},
        {"time with a space", contextRecord("1799999999.5 "), kContextGeneration, 1.0, std::nullopt},
        {"time not a number", contextRecord("soon"), kContextGeneration, 1.0, std::nullopt},
        {"time not finite", contextRecord("nan"), kContextGeneration, 1.0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyboardHostContext::parse(c.text, c.generation, kContextNow, c.maxAge), c.expected) << c.name;
    }
}

TEST(KeyboardContextAgeStatsTest, AgeIgnoresTagAndGenerationAndNeverGoesBelowZero) {
    EXPECT_EQ(KeyboardContextAgeStats::age(contextRecord("1799999997.5"), kContextNow), 2.5);
    EXPECT_EQ(KeyboardContextAgeStats::age(contextRecord("1799999997.5", "another"), kContextNow), 2.5);
    EXPECT_EQ(KeyboardContextAgeStats::age("tag\ngen\n1799999997.5\nm\nt", kContextNow), 2.5);
    EXPECT_EQ(KeyboardContextAgeStats::age(contextRecord("1800000003"), kContextNow), 0.0);
    EXPECT_EQ(KeyboardContextAgeStats::age(contextRecord("1799999997.5") + "\n", kContextNow), std::nullopt);
    EXPECT_EQ(KeyboardContextAgeStats::age(contextRecord("later"), kContextNow), std::nullopt);
}

KeyboardContextAgeStats::Snapshot operator-(const KeyboardContextAgeStats::Snapshot& a,
                                            const KeyboardContextAgeStats::Snapshot& b) {
    return {a.reads - b.reads, a.overOneSecond - b.overOneSecond, a.overStallLimit - b.overStallLimit,
            a.missing - b.missing, a.worstSeconds};
}

class KeyboardHostContextTest : public testing::ObservationTest {
protected:
    KeyboardHostContextTest() { start_ = KeyboardContextAgeStats::shared().value(); }
    // Counters added since the test began (the statistics count for the whole process).
    KeyboardContextAgeStats::Snapshot counted() { return KeyboardContextAgeStats::shared().value() - start_; }
    void writeRecord(double age, const std::string& tool = "crop") {
        writeExchange(LightroomPlugin::kKeyboardContextFile, contextRecord(timeText(now() - age), kGeneration, tool));
    }
    // A current "crop" record read once, then the folder watch's thread, which reads the files
    // once after it starts, waited for. The wait ends when the watch holds the files as they are.
    void readOnceTheWatchHoldsTheFiles() {
        writeExchange(LightroomPlugin::kGenerationFile, kGeneration);
        writeRecord(0.0);
        ASSERT_EQ(KeyboardHostContext::read(4.0)->tool, "crop");
        waitForTheWatch();
    }
    void waitForTheWatch() {
        auto& files = KeyboardHostContext::files();
        for (int wait = 0; wait < 5000 && !files.watchHoldsTheFiles(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(files.watchHoldsTheFiles()) << "the exchange folder's watch never settled";
    }
    KeyboardContextAgeStats::Snapshot start_;
};

TEST_F(KeyboardHostContextTest, ReadsThePluginsRecordThroughTheCacheAndCountsItsAge) {
    writeExchange(LightroomPlugin::kGenerationFile, std::string(kGeneration) + "\n");
    writeRecord(2.0);
    EXPECT_EQ(KeyboardHostContext::read(4.0), (KeyboardHostContext{"develop", "crop"}));
    EXPECT_EQ(KeyboardHostContext::read(1.0), std::nullopt);
    auto c = counted();
    EXPECT_EQ(c.reads, 2);
    EXPECT_EQ(c.overOneSecond, 2);
    EXPECT_EQ(c.overStallLimit, 0);
    EXPECT_EQ(c.missing, 0);
    EXPECT_GE(c.worstSeconds, 2.0);

    // The plug-in rewrites the file: within 0.1 s of the load the old text is still seen.
    writeRecord(0.0, "masking");
    sim().advance(0.05);
    EXPECT_EQ(KeyboardHostContext::read(4.0)->tool, "crop");
    sim().advance(0.06);
    EXPECT_EQ(KeyboardHostContext::read(4.0)->tool, "masking");
}

TEST_F(KeyboardHostContextTest, BadRecordsAnswerNoneAndCountAsTheyShould) {
    writeExchange(LightroomPlugin::kGenerationFile, kGeneration);
    writeExchange(LightroomPlugin::kKeyboardContextFile, contextRecord(timeText(now() - 0.5)) + "\n");
    EXPECT_EQ(KeyboardHostContext::read(4.0), std::nullopt);
    EXPECT_EQ(counted(), (KeyboardContextAgeStats::Snapshot{0, 0, 0, 0, counted().worstSeconds}));

    sim().advance(0.2);
    writeExchange(LightroomPlugin::kKeyboardContextFile,
                  contextRecord(timeText(now() - 5), "00000000-0000-0000-0000-000000000000"));
    EXPECT_EQ(KeyboardHostContext::read(10.0), std::nullopt);
    EXPECT_EQ(counted().reads, 1) << "a record of another run is still counted";
    EXPECT_EQ(counted().overStallLimit, 1);

    sim().advance(0.2);
    writeExchange(LightroomPlugin::kKeyboardContextFile, contextRecord(timeText(now() + 3)));
    EXPECT_EQ(KeyboardHostContext::read(10.0), std::nullopt);
    EXPECT_EQ(counted().reads, 2);
    EXPECT_EQ(counted().overOneSecond, 1) << "a time ahead counts as age 0";
}

TEST_F(KeyboardHostContextTest, AMissingGenerationCountsOnEveryReadAlsoFromTheCache) {
    writeRecord(0.1);
    EXPECT_EQ(KeyboardHostContext::read(4.0), std::nullopt);
    EXPECT_EQ(KeyboardHostContext::read(4.0), std::nullopt);
    EXPECT_EQ(counted().missing, 2);
    EXPECT_EQ(counted().reads, 0);

    // A generation that is no UUID answers none even when the record names it.
    sim().advance(0.2);
    writeExchange(LightroomPlugin::kGenerationFile, "run-7");
    writeExchange(LightroomPlugin::kKeyboardContextFile, contextRecord(timeText(now()), "run-7"));
    EXPECT_EQ(KeyboardHostContext::read(4.0), std::nullopt);
    EXPECT_EQ(counted().reads, 1);
}

TEST_F(KeyboardHostContextTest, FollowsTheSimulatedPlugin) {
    lightroom().start();
    lightroom().setModule("develop");
    lightroom().setTool("masking");
    plugin().switches(Record::generation).trailingLineBreak = true;
    plugin().start(0.5);
    EXPECT_EQ(KeyboardHostContext::read(1.0), (KeyboardHostContext{"develop", "masking"}));

    plugin().switches(Record::keyboardContext).silent = true;
    sim().advance(1.5);
    EXPECT_EQ(KeyboardHostContext::read(1.0), std::nullopt) << "silent plug-in: the record ages out";
    EXPECT_TRUE(KeyboardHostContext::read(4.0).has_value());

    plugin().switches(Record::keyboardContext).silent = false;
    plugin().startNewRun();
    sim().advance(0.2);
    EXPECT_EQ(KeyboardHostContext::read(1.0)->tool, "masking");
    plugin().switches(Record::keyboardContext).foreignGeneration = true;
    sim().advance(0.6);
    EXPECT_EQ(KeyboardHostContext::read(1.0), std::nullopt);
}

// Past the 0.1 s reuse a load comes from the folder watch's thread, which read the files when
// they last changed: no file is opened while nothing changed, and every change shows at the
// first load after it, whether or not the thread has got to it yet.
TEST_F(KeyboardHostContextTest, LoadsAreTheWatchsWhileNothingChangedAndShowEveryChangeAtOnce) {
    auto& files = KeyboardHostContext::files();
    ASSERT_NO_FATAL_FAILURE(readOnceTheWatchHoldsTheFiles());
    const auto loads = files.fileLoads();
    // Within the second the watch's load is trusted.
    for (int round = 0; round < 4; ++round) {
        sim().advance(0.2);
        EXPECT_EQ(KeyboardHostContext::read(4.0)->tool, "crop");
    }
    EXPECT_EQ(files.fileLoads(), loads) << "a load of unchanged files opened them";

    struct Change {
        const char* what;
        std::function<void()> make;
        std::optional<std::string> tool;
    };
    const std::filesystem::path record = exchange() / LightroomPlugin::kKeyboardContextFile;
    const std::vector<Change> changes = {
        {"replaced by a rename", [&] { writeRecord(0.0, "masking"); }, "masking"},
        {"rewritten in place",
         [&] {
             std::ofstream out(record, std::ios::trunc);
             out << contextRecord(timeText(now()), kGeneration, "dust");
         },
         "dust"},
        {"another plug-in run",
         [&] { writeExchange(LightroomPlugin::kGenerationFile, "00000000-0000-4000-8000-000000000000"); }, std::nullopt},
        {"the run back", [&] { writeExchange(LightroomPlugin::kGenerationFile, kGeneration); }, "dust"},
        {"removed", [&] { std::filesystem::remove(record); }, std::nullopt},
        {"written again", [&] { writeRecord(0.0, "crop"); }, "crop"},
    };
    for (const auto& change : changes) {
        sim().advance(0.2);
        change.make();
        const auto context = KeyboardHostContext::read(4.0);
        EXPECT_EQ(context ? std::optional<std::string>(context->tool) : std::nullopt, change.tool) << change.what;
    }
}

// The watch's load is trusted for a second of the platform's uptime: a change it cannot see (the
// record rewritten through a hard link in another folder) shows once that second is over, and the
// read that shows it serves the loads of the next second.
TEST_F(KeyboardHostContextTest, AChangeTheWatchCannotSeeShowsAfterASecondOfUptime) {
    auto& files = KeyboardHostContext::files();
    ASSERT_NO_FATAL_FAILURE(readOnceTheWatchHoldsTheFiles());
    const auto loads = files.fileLoads();

    const auto elsewhere = sim().root() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_hard_link(exchange() / LightroomPlugin::kKeyboardContextFile, elsewhere / "link");
    // The new link changes the file's status, which the watch is told of.
    ASSERT_NO_FATAL_FAILURE(waitForTheWatch());
    {
        std::ofstream out(elsewhere / "link", std::ios::trunc);
        out << contextRecord(timeText(now()), kGeneration, "masking");
    }
    sim().advance(0.5);
    EXPECT_EQ(KeyboardHostContext::read(4.0)->tool, "crop") << "the watch's load is a second's";
    EXPECT_EQ(files.fileLoads(), loads);

    sim().advance(0.5);
    EXPECT_EQ(KeyboardHostContext::read(4.0)->tool, "masking");
    EXPECT_EQ(files.fileLoads(), loads + 1);
    for (int round = 0; round < 4; ++round) {
        sim().advance(0.2);
        EXPECT_EQ(KeyboardHostContext::read(4.0)->tool, "masking");
    }
    EXPECT_EQ(files.fileLoads(), loads + 1) << "the read that showed the change was not kept";
}

// A load takes what the watch prepared only when the watch is still at the epoch at which it was
// found settled: a report its thread began on meanwhile may be of a change the prepared load lacks.
TEST_F(KeyboardHostContextTest, APreparedLoadIsLeftWhenTheWatchBeganOnAReportMeanwhile) {
    // A watch whose thread the test plays: settled at an epoch, and, when told, beginning on a
    // report right after a reader found it settled.
    struct Watch : FolderWatch {
        mutable std::uint64_t at = 2;
        bool beginsAReport = false;
        std::optional<std::uint64_t> settled() const override {
            const std::uint64_t found = at;
            if (beginsAReport) at = found + 1;
            return found;
        }
        std::uint64_t epoch() const override { return at; }
        bool lost() const override { return false; }
    };
    for (const bool beginsAReport : {false, true}) {
        writeExchange(LightroomPlugin::kGenerationFile, kGeneration);
        writeRecord(0.0, "crop");
        Watch* watch = nullptr;
        KeyboardHostContextFileCache files(sim().clock(), exchange(), KeyboardHostContextFileCache::readFiles,
                                           [&](const std::filesystem::path&, FolderWatchThread::Handler) {
                                               auto made = std::make_unique<Watch>();
                                               watch = made.get();
                                               return made;
                                           });
        // Read while the watch is settled: kept as the watch's load.
        const double start = sim().clock().uptime();
        ASSERT_NE(files.load(start), nullptr);
        ASSERT_NE(watch, nullptr);
        writeRecord(0.0, "masking");
        watch->beginsAReport = beginsAReport;
        const auto value = files.load(start + 0.2);
        ASSERT_NE(value, nullptr);
        EXPECT_NE(value->text.find(beginsAReport ? "masking" : "crop"), std::string::npos) << value->text;
        EXPECT_EQ(files.fileLoads(), beginsAReport ? 2 : 1);
    }
}

// A load that goes to the files reads them with no lock held, so that a load from the event
// tap's callback meanwhile never waits for a slow read elsewhere (a writer's queue): it is served
// as the cache would serve it alone. The slow load stores nothing older than what came after it.
TEST_F(KeyboardHostContextTest, ALoadThatReadsTheFilesLetsOtherLoadsGoOnMeanwhile) {
    writeExchange(LightroomPlugin::kGenerationFile, kGeneration);
    writeRecord(0.0, "crop");
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread::id slowThread;
    std::mutex slowLock;
    KeyboardHostContextFileCache files(sim().clock(), exchange(), [&](const std::filesystem::path& folder) {
        bool slow;
        {
            std::lock_guard guard(slowLock);
            slow = std::this_thread::get_id() == slowThread;
        }
        auto read = KeyboardHostContextFileCache::readFiles(folder);
        if (slow) {
            entered.set_value();
            released.wait();
        }
        return read;
    });
    const double start = sim().clock().uptime();
    std::shared_ptr<const KeyboardHostContextFileCache::Value> slowValue;
    std::unique_lock startLock(slowLock);
    std::thread slow([&] { slowValue = files.load(start); });
    slowThread = slow.get_id();
    startLock.unlock();
    entered.get_future().wait();

    // The record changes while the slow load still holds what it read.
    writeRecord(0.0, "masking");
    auto other = std::async(std::launch::async, [&] { return files.load(start + 0.01); });
    // Only a load that waits for the slow one keeps this waiting: it is let go then, to fail.
    const bool wentOn = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    slow.join();
    EXPECT_TRUE(wentOn) << "a load waited for another load's read of the files";
    const auto value = other.get();
    ASSERT_NE(value, nullptr);
    EXPECT_NE(value->text.find("masking"), std::string::npos);
    ASSERT_NE(slowValue, nullptr);
    EXPECT_NE(slowValue->text.find("crop"), std::string::npos);
    // Within the lifetime the later load is what is served, not the slow one's older read.
    const auto served = files.load(start + 0.02);
    ASSERT_NE(served, nullptr);
    EXPECT_NE(served->text.find("masking"), std::string::npos);
}

}  // namespace
}  // namespace kestrune
