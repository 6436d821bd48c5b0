/*
 * Checks how a status record is parsed from text and how the current one is picked from a folder.
 * The generation file names the run; status-a and status-b each hold a record, and the newer one
 * that belongs to the run wins. File bytes come through a cache shared by the whole process, which
 * reads a file again once its status has changed. Tests of the cache therefore compare counters
 * before and after a step instead of expecting fixed totals.
 */
#include "CorrectionCore/ScrubFileCache.hpp"
#include "CorrectionCore/ScrubStatus.hpp"
#include "StatusRecordFixture.hpp"
#include "Support/BytesRead.hpp"
#include "Support/PlatformTest.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace kestrune {
namespace {

using testing::kGeneration;
using testing::kNow;
using testing::RecordLines;

TEST(ScrubStatusParse, ReadsEveryFieldUnchanged) {
    // The message keeps its spaces and its bar, since fields are separated by line feeds alone. A
    // leading plus sign is allowed in the acknowledged number.
    auto status = ScrubStatus::parse(RecordLines().set(5, "-").set(8, " a | message ").set(9, "+5").text(), kNow);
    ASSERT_TRUE(status);
    EXPECT_DOUBLE_EQ(status->timestamp, 1'800'000'000.0);
    EXPECT_EQ(status->generation, kGeneration);
    EXPECT_EQ(status->phase, "ready");
    EXPECT_EQ(status->owner, "4711");
    EXPECT_EQ(status->exposure, 0.25);
    EXPECT_EQ(status->message, " a | message ");
    EXPECT_EQ(status->acknowledgedSequence, 5);
    EXPECT_EQ(status->catalogScope, "99");
    EXPECT_TRUE(status->inputEligible());
    EXPECT_TRUE(status->mayWaitForFrame());
}

TEST(ScrubStatusParse, RejectsRecordsThatBreakARule) {
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    // Ends in a line feed after its twelfth line, so cutting one byte or adding one both break the
    // form.
    const std::string good = RecordLines().text();
    // Apart from the first two, each case changes a valid record just as far as its name says, so
    // one rule decides it. Times are tested on both sides of the limits: an age of 0.44 s passes
    // and 0.46 s fails, and a stamp 0.09 s ahead passes while 0.11 s fails. What may be "-"
    // depends on the phase: ready needs an exposure, blocked does not.
    const Case cases[] = {
        {"twelve lines without the final break", good.substr(0, good.size() - 1), false},
        {"an extra empty line", good + "\n", false},
        {"capital tag", RecordLines().set(1, "V4").text(), false},
        {"older tag", RecordLines().set(1, "v3").text(), false},
        {"0.44 s old", RecordLines().at(kNow - 0.44).text(), true},
        {"0.46 s old", RecordLines().at(kNow - 0.46).text(), false},
        {"0.09 s ahead", RecordLines().at(kNow + 0.09).text(), true},
        {"0.11 s ahead", RecordLines().at(kNow + 0.11).text(), false},
        {"time not a number", RecordLines().set(2, "soon").text(), false},
        {"ready without exposure", RecordLines().set(7, "-").text(), false},
        {"blocked without exposure, owner or session",
         RecordLines().set(4, "blocked").set(6, "-").set(7, "-").text(), true},
        {"active without session", RecordLines().set(4, "active").text(), false},
        {"active with session", RecordLines().set(4, "active").set(5, testing::kSession).text(), true},
        {"session not a UUID", RecordLines().set(4, "active").set(5, "session").text(), false},
        {"generation not a UUID", RecordLines().set(3, "run-7").text(), false},
        {"lower-case generation", RecordLines().set(3, "6f1c2b8a-3d4e-4f50-9a61-7b8c9d0e1f20").text(), true},
        {"unknown phase", RecordLines().set(4, "busy").text(), false},
        {"empty owner", RecordLines().set(6, "").text(), false},
        {"owner with a letter", RecordLines().set(6, "12a").text(), false},
        {"owner with a space", RecordLines().set(6, "1 2").text(), false},
        {"owner of Arabic-Indic digits", RecordLines().set(6, "\u0664\u0667").text(), true},
        {"owner dash outside the photo phases", RecordLines().set(4, "error").set(6, "-").text(), true},
        {"acknowledged -1", RecordLines().set(9, "-1").text(), false},
        {"acknowledged empty", RecordLines().set(9, "").text(), false},
        {"acknowledged 1.5", RecordLines().set(9, "1.5").text(), false},
        {"exposure nan", RecordLines().set(7, "nan").text(), false},
        {"exposure inf", RecordLines().set(7, "inf").text(), false},
        {"exposure 0", RecordLines().set(7, "0").text(), true},
        {"scope Global", RecordLines().set(12, "Global").text(), false},
        {"scope mask", RecordLines().set(12, "mask").text(), true},
        {"unknown input mode", RecordLines().set(11, "ready").text(), false},
        {"catalog with a letter", RecordLines().set(10, "9x").text(), false},
        {"catalog dash", RecordLines().set(10, "-").text(), true},
        {"not UTF-8 in the owner", RecordLines().set(6, "\xff").text(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScrubStatus::parse(c.text, kNow).has_value(), c.accepted) << c.name;
    }
}

TEST(ScrubStatusParse, MaskGuideTests) {
    // The lines below alter copies, so that each differs from this active record in one field.
    auto base = RecordLines().set(4, "active").set(5, testing::kSession);
    EXPECT_TRUE(base.status().mayHideMaskGuidesDuringCorrection());
    EXPECT_TRUE(base.status().mayRetainHiddenMaskGuides());
    EXPECT_FALSE(RecordLines(base).set(12, "none").status().mayHideMaskGuidesDuringCorrection());
    EXPECT_FALSE(RecordLines(base).set(11, "loading").status().mayRetainHiddenMaskGuides());
    EXPECT_FALSE(RecordLines(base).set(10, "-").status().mayRetainHiddenMaskGuides());
    // Hiding may start on an active record only, but a ready one is enough to keep what is already
    // hidden.
    EXPECT_TRUE(RecordLines().status().mayRetainHiddenMaskGuides());
    EXPECT_FALSE(RecordLines().status().mayHideMaskGuidesDuringCorrection());
}

// Gives each test a folder under the simulated root and reads it at the fixed time kNow, so
// records with the default stamp are fresh however long the test runs.
class ScrubStatusReadTest : public testing::PlatformTest {
protected:
    ScrubStatusReadTest() : folder(sim().root() / "mode") { std::filesystem::create_directories(folder); }
    void write(const std::string& name, const std::string& text) {
        // A failed assertion in here leaves only this helper; the test goes on and fails again at
        // its own checks.
        ASSERT_TRUE(Files::writeAtomically(folder / name, text));
    }
    std::optional<ScrubStatus> read() { return ScrubStatus::read(folder, kNow); }
    std::filesystem::path folder;
};

TEST_F(ScrubStatusReadTest, TakesTheNewerRecordOfTheRunAndStatusAOnTies) {
    write("generation", kGeneration);
    // The generation alone is not enough without a record.
    EXPECT_FALSE(read());
    write("status-a", RecordLines().set(6, "1").text());
    write("status-b", RecordLines().set(6, "2").text());
    ASSERT_TRUE(read());
    // Both records carry the same stamp, so status-a wins. From here on, 0.01 s is enough to put
    // status-b ahead.
    EXPECT_EQ(read()->owner, "1");
    write("status-b", RecordLines().set(6, "2").at(kNow + 0.01).text());
    EXPECT_EQ(read()->owner, "2");
    // A record of another run does not count.
    write("status-b", RecordLines().set(6, "2").set(3, "00000000-0000-4000-8000-000000000000").at(kNow + 0.01).text());
    // status-b is still the newer one, so this answer shows that the run is compared before the
    // times.
    EXPECT_EQ(read()->owner, "1");
}

// A record found again from an earlier read stays what it is while the same read decodes the other
// file and the generation anew, however the thread's decoded files have cycled (on a thread of its
// own, so that the cycle starts from nothing).
TEST_F(ScrubStatusReadTest, AnUnchangedRecordSurvivesTheFilesDecodedAfterIt) {
    write("generation", kGeneration);
    // 0.02 s newer than status-b in every round, so the right answer is owner 1 throughout.
    write("status-a", RecordLines().set(6, "1").at(kNow + 0.02).text());
    std::vector<std::string> owners;
    std::thread reader([&] {
        for (int round = 0; round < 20; ++round) {
            // Only the older status-b changes: each read decodes it anew and finds status-a again.
            write("status-b", RecordLines().set(6, "2").set(8, std::to_string(round)).text());
            // The generation changes every other round, so that its second read is decoded too.
            if (round % 2 == 1) write("generation", kGeneration);
            const auto status = read();
            // A read without a record is noted as "none", which shows the failing round in the
            // list instead of stopping the thread.
            owners.push_back(status ? status->owner : "none");
        }
    });
    reader.join();
    EXPECT_EQ(owners, std::vector<std::string>(20, "1"));
}

// The module may begin a new run while a read is between the generation and the records: the
// records of a run that ended meanwhile are not given.
TEST_F(ScrubStatusReadTest, ARunThatEndsWhileTheRecordsAreReadGivesNoRecord) {
    write("status-a", RecordLines().set(6, "1").text());
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        bool given;
    };
    const std::vector<Case> cases = {
        {"nothing changes", [] {}, true},
        {"the same run written again", [&] { write("generation", kGeneration); }, true},
        {"another run", [&] { write("generation", "00000000-0000-4000-8000-000000000000"); }, false},
        {"the generation removed", [&] { std::filesystem::remove(folder / "generation"); }, false},
    };
    for (const auto& item : cases) {
        // Written anew for each case, because the cases before may have replaced or removed it.
        write("generation", kGeneration);
        bool changed = false;
        // Stands in for the cache and makes the change once, right after status-a has been
        // fetched. The read then holds a valid record of a run that may be over, and only a second
        // look at the generation can tell.
        auto files = [&](const std::string& path) {
            auto data = ScrubFileCache::shared().data(path);
            if (!changed && path.ends_with("/status-a")) {
                changed = true;
                item.meanwhile();
            }
            return data;
        };
        EXPECT_EQ(ScrubStatus::read(folder, kNow, files).has_value(), item.given) << item.what;
    }
}

TEST_F(ScrubStatusReadTest, SkipsOversizedUndecodableAndForeignFiles) {
    write("generation", kGeneration);
    write("status-a", RecordLines().set(6, "1").text());
    // 0.01 s newer than status-a, so it would win if it were accepted. That owner 1 comes back
    // proves it was skipped, and that one bad file does not spoil the other.
    write("status-b", RecordLines().set(6, "2").set(8, std::string(2100, 'x')).at(kNow + 0.01).text());
    EXPECT_EQ(read()->owner, "1");
    // The byte 0xC3 must be followed by a continuation byte, which "(" is not.
    write("status-b", RecordLines().set(6, "2").set(8, "\xc3(").at(kNow + 0.01).text());
    EXPECT_EQ(read()->owner, "1");
    // A generation file with a line break never matches.
    write("generation", std::string(kGeneration) + "\n");
    EXPECT_FALSE(read());
    // Neither does an oversized generation file, nor one that is not UTF-8.
    write("generation", std::string(kGeneration) + std::string(3000, ' '));
    EXPECT_FALSE(read());
    write("generation", "\xff");
    EXPECT_FALSE(read());
}

TEST_F(ScrubStatusReadTest, LinksFifosAndFoldersAreNotRead) {
    write("status-a", RecordLines().text());
    std::filesystem::create_symlink(folder / "elsewhere", folder / "generation");
    // The link now leads to a file with the right content, so it is refused for being a link and
    // not for leading nowhere.
    write("elsewhere", kGeneration);
    EXPECT_FALSE(read());
    std::filesystem::remove(folder / "generation");
    ASSERT_EQ(::mkfifo((folder / "generation").c_str(), 0600), 0);
    // Reading a FIFO with no writer would wait forever; the reader must not even open it.
    EXPECT_FALSE(read());
    std::filesystem::remove(folder / "generation");
    // With a proper generation back in place, the FIFO at status-a is the one thing left that can
    // prevent a record.
    write("generation", kGeneration);
    std::filesystem::remove(folder / "status-a");
    ASSERT_EQ(::mkfifo((folder / "status-a").c_str(), 0600), 0);
    EXPECT_FALSE(read());
}

TEST_F(ScrubStatusReadTest, UnchangedFilesAreNotReadAgain) {
    write("generation", kGeneration);
    write("status-a", RecordLines().text());
    auto& cache = ScrubFileCache::shared();
    ASSERT_TRUE(read());
    // Taken after the first read, which filled the cache; the five reads that follow must not add
    // to it.
    const auto reads = cache.diskReads();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(read());
    EXPECT_EQ(cache.diskReads(), reads);

    // Rewritten in place (same inode, same size, same second): read again.
    const auto path = folder / "status-a";
    // "4712" is as long as the "4711" it replaces, which keeps the size the same.
    auto text = RecordLines().set(6, "4712").text();
    {
        std::ofstream out(path, std::ios::trunc);
        out << text;
    }
    // Access and modification time are set by hand to one fixed second. The second rewrite gets
    // 200 ns instead of 100, so comparing modification times in whole seconds would see no
    // difference.
    timespec times[2] = {{1'800'000'000, 100}, {1'800'000'000, 100}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(read()->owner, "4712");
    times[0].tv_nsec = times[1].tv_nsec = 200;
    {
        std::ofstream out(path, std::ios::trunc);
        out << RecordLines().set(6, "4713").text();
    }
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(read()->owner, "4713");

    // A file that disappears loses its entry.
    std::filesystem::remove(path);
    EXPECT_FALSE(read());
    // The cache answers null for a missing file instead of handing out the bytes it had.
    EXPECT_EQ(cache.data(path.string()), nullptr);
}

// A change the folder's notifications never tell of: the file rewritten through a hard link in
// another folder. Every read asks for the file's status, so the next read already has it.
TEST_F(ScrubStatusReadTest, EveryReadAsksForTheStatusSoAChangeNoWatchReportsShowsAtOnce) {
    write("generation", kGeneration);
    write("status-a", RecordLines().set(6, "4711").text());
    ASSERT_EQ(read()->owner, "4711");
    // The second read finds the file unchanged, so the rewrite below meets an entry already in
    // use.
    ASSERT_EQ(read()->owner, "4711");
    // A hard link needs both names on one file system, hence a folder under the same root.
    const auto elsewhere = sim().root() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_hard_link(folder / "status-a", elsewhere / "link");
    {
        // Truncating keeps the inode, so the new text appears under status-a as well.
        std::ofstream out(elsewhere / "link", std::ios::trunc);
        out << RecordLines().set(6, "4712").text();
    }
    EXPECT_EQ(read()->owner, "4712");
}

// The size is looked at before the bytes: a status file far over the limit is refused without
// reading it, a file at the limit is read whole.
TEST_F(ScrubStatusReadTest, AnOversizedFileIsRefusedBeforeItsBytesAreRead) {
    if (testing::bytesReadSoFar() < 0) GTEST_SKIP() << "this system does not count the bytes a process reads";
    auto& cache = ScrubFileCache::shared();
    const auto large = folder / "status-a";
    // 4 × 1,048,576 bytes, far more than the 64 KiB allowed below for whatever else the process
    // may read meanwhile.
    constexpr std::int64_t kLarge = 4 << 20;
    write("status-a", std::string(kLarge, 'x'));
    // Counted after the file has been written, so that preparing it does not weigh on the result.
    const auto before = testing::bytesReadSoFar();
    EXPECT_EQ(cache.data(large.string()), nullptr);
    EXPECT_LT(testing::bytesReadSoFar() - before, 64 * 1024) << "the oversized file was read";

    // Exactly at the limit, which is still allowed: the file has to come back whole.
    write("status-b", std::string(ScrubFileCache::kMaximumSize, 'y'));
    const auto atLimit = testing::bytesReadSoFar();
    auto bytes = cache.data((folder / "status-b").string());
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->size(), static_cast<std::size_t>(ScrubFileCache::kMaximumSize));
    // Shows as well that the counter sees the cache's reads; without this, the small difference
    // measured for the large file would prove nothing.
    EXPECT_GE(testing::bytesReadSoFar() - atLimit, ScrubFileCache::kMaximumSize);
}

}  // namespace
}  // namespace kestrune
