/*
 * Checks the path of a log line from format string to file. Formatting decides which arguments may
 * be shown, the router turns a record into one line, and the file sink appends lines to a private
 * file. The file tests use real folders below a temporary one, covering refused locations, file
 * modes, and lines held back until a deferred job, an urgent line or the sink's end writes them.
 * Records are given time 0 there, so that whole lines can be compared.
 */
#include "Platform/Logger.hpp"

#include "Platform/Files.hpp"
#include "Support/FileAccess.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/TemporaryFolder.hpp"

#include <functional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

TEST(LoggerFormatTest, PublicValuesShowAndPrivateOnesAreHidden) {
    struct Case {
        const char* format;
        std::vector<LogArg> args;
        const char* expected;
    };
    // Without a mark, text is hidden while numbers are shown; an explicit mark overrides either. A
    // star takes its precision from the argument before the value, so 1 and 2.26 give 2.3, and 3
    // and 0.0204 give 0.020. A precision that is not a number hides the value, and an argument
    // that is not there is named as missing instead of being read.
    const Case cases[] = {
        {"Accessibility prompt requested by %{public}s: trusted=%{bool,public}d", {"setup-button", false},
         "Accessibility prompt requested by setup-button: trusted=false"},
        {"trusted=%{bool,public}d", {true}, "trusted=true"},
        {"path %{private}s", {"/Users/someone/secret"}, "path <private>"},
        {"unmarked text %s", {"hidden"}, "unmarked text <private>"},
        {"count %d of %ld", {3, 7L}, "count 3 of 7"},
        {"private number %{private}d", {42}, "private number <private>"},
        {"ratio %.2f", {0.256}, "ratio 0.26"},
        {"mean=%.*f gap=%.*f", {1, 2.26, 3, 0.0204}, "mean=2.3 gap=0.020"},
        {"precision from a text %.*f", {"x", 1.5}, "precision from a text <private>"},
        {"100%% sure", {}, "100% sure"},
        {"missing %{public}s", {}, "missing <missing>"},
        {"trailing %", {}, "trailing %"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatLogMessage(c.format, c.args), c.expected) << c.format;
}

using testing::PlatformTest;

TEST_F(PlatformTest, LoggedLinesCarryTheirSubsystemCategoryAndLevel) {
    Logger log("com.kestrune.app", "Permissions");
    log.info("hello %{public}s", {"world"});
    auto records = sim().logRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].subsystem, "com.kestrune.app");
    EXPECT_EQ(records[0].category, "Permissions");
    EXPECT_EQ(records[0].level, LogLevel::info);
    EXPECT_EQ(records[0].message, "hello world");
    // The first 23 characters are the date and time to the millisecond, which vary from run to
    // run, so the comparison starts behind them.
    EXPECT_EQ(LogRouter::formatLine(records[0]).substr(23), " [com.kestrune.app:Permissions] info: hello world");
}

TEST(LogFileTest, ALogFileThatCannotBeOpenedIsSaidOnceAndNothingOutsideIsTouched) {
    namespace fs = std::filesystem;
    const testing::TemporaryFolder temporary("kestrune-log");
    const fs::path& root = temporary.path();
    const fs::path outside = root / "outside";
    const fs::path folder = root / "Logs" / "Kestrune";
    const fs::path file = folder / "Kestrune.log";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string said;
    };
    // Each case builds one state that the sink must refuse, together with the reason it must
    // print. The actions capture the paths by reference and run later, inside the loop, after the
    // tree has been reset.
    const Case cases[] = {
        {"the log folder is a link", [&] { fs::create_symlink(outside, folder); },
         "its folder " + folder.string() + " cannot be made (or is not a folder of its own)"},
        {"the log file is a link",
         [&] {
             Files::createDirectory(folder, 0700);
             Files::writeAtomically(outside / "target.log", "");
             fs::create_symlink(outside / "target.log", file);
         },
         "it is a symbolic link"},
        {"the log file is a dangling link",
         [&] {
             Files::createDirectory(folder, 0700);
             // Opening this path with creation allowed and links followed would make absent.log in
             // the outside folder; the entry count below would show it.
             fs::create_symlink(outside / "absent.log", file);
         },
         "it is a symbolic link"},
        {"no permission", [&] { Files::createDirectory(folder, 0500); }, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both trees are removed before every case, since a link or a mode left by the previous
        // one would change the outcome.
        fs::remove_all(root / "Logs");
        fs::remove_all(outside);
        Files::createDirectory(root / "Logs");
        Files::createDirectory(outside, 0755);
        c.arrange();
        // Counted after the arrangement, because one case puts target.log there itself.
        const auto outsideBefore = std::distance(fs::directory_iterator(outside), fs::directory_iterator());
        ::testing::internal::CaptureStderr();
        {
            // The sink is made and used while this object lives. A process that may bypass mode
            // bits could write into the 0500 folder, and the permission case would then not fail.
            testing::WithoutFileAccessOverride asAUser;
            auto sink = LogRouter::fileSink(file);
            sink(LogRecord{0, "com.kestrune.app", "Shell", LogLevel::error, "first"});
            // The second record has to be dropped silently: the captured output is compared as a
            // whole, so a repeated message would fail.
            sink(LogRecord{0, "com.kestrune.app", "Shell", LogLevel::error, "second"});
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kestrune: not logging to " + file.string() + ": " + c.said + "\n");
        EXPECT_EQ(Files::permissions(outside), 0755u);
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), outsideBefore);
        // An absent target and an empty one both read as empty here, so one check serves the cases
        // with and without that file.
        EXPECT_EQ(Files::readRegularFile(outside / "target.log", 100).value_or(""), "");
    }
}

TEST(LogFileTest, TheLogFileIsMadePrivateAndAppendedTo) {
    namespace fs = std::filesystem;
    const testing::TemporaryFolder temporary("kestrune-log");
    const fs::path file = temporary.path() / "Logs" / "Kestrune" / "Kestrune.log";
    // Each round opens a sink of its own and closes it again, so the second finds an existing file
    // and must add to it, not truncate it.
    for (const char* message : {"one", "two"}) {
        auto sink = LogRouter::fileSink(file);
        sink(LogRecord{0, "com.kestrune.app", "Shell", LogLevel::info, message});
    }
    EXPECT_EQ(Files::readRegularFile(file, 1000),
              "1970-01-01 00:00:00.000 [com.kestrune.app:Shell] info: one\n"
              "1970-01-01 00:00:00.000 [com.kestrune.app:Shell] info: two\n");
    // The sink makes the missing folders itself, closed to group and others.
    EXPECT_EQ(Files::permissions(file.parent_path()), 0700u);
    EXPECT_EQ(Files::permissions(file), 0600u);
}

// With a deferral, lines wait for the job it runs later and are then written all at once; an error
// or a fault is in the file when the call returns, with every line before it; lines keep their
// order, and the sink's end writes what is left.
TEST(LogFileTest, DeferredLinesWaitForTheJobUrgentOnesAreWrittenAtOnceAndAllInOrder) {
    namespace fs = std::filesystem;
    const testing::TemporaryFolder temporary("kestrune-log");
    const fs::path file = temporary.path() / "Logs" / "Kestrune" / "Kestrune.log";
    auto line = [](LogLevel level, const std::string& message) {
        return "1970-01-01 00:00:00.000 [com.kestrune.app:Shell] " + std::string(toString(level)) + ": " + message + "\n";
    };
    // The fallback text tells a missing file from an empty one; before the first job runs, the
    // file must exist and be empty.
    auto written = [&] { return Files::readRegularFile(file, 1 << 20).value_or("(none)"); };
    std::vector<std::function<void()>> jobs;
    std::string expected;
    {
        // The deferral only collects jobs, so the test decides when each one runs. The vector
        // stands outside the block and outlives the sink.
        auto sink = LogRouter::fileSink(file, [&jobs](std::function<void()> job) { jobs.push_back(std::move(job)); });
        // Adds each line to the expected text in call order, so comparing the whole file also
        // checks the order.
        auto log = [&](LogLevel level, const std::string& message) {
            sink(LogRecord{0, "com.kestrune.app", "Shell", level, message});
            expected += line(level, message);
        };
        log(LogLevel::info, "one");
        log(LogLevel::defaultLevel, "two");
        EXPECT_EQ(written(), "") << "a deferred line was written at once";
        ASSERT_EQ(jobs.size(), 1u) << "one job for all lines until it runs";
        jobs.front()();
        jobs.clear();
        EXPECT_EQ(written(), expected);

        log(LogLevel::debug, "three");
        // Writes the waiting debug line first and then itself; going straight to the file would
        // put the two in the wrong order.
        log(LogLevel::fault, "stop");
        EXPECT_EQ(written(), expected) << "a fault is written at once, after the lines before it";
        log(LogLevel::info, "four");
        log(LogLevel::error, "failed");
        EXPECT_EQ(written(), expected);
        // The jobs asked for by the deferred lines are still queued although the urgent ones have
        // emptied the buffer. Running them must not write a line twice.
        for (auto& job : jobs) job();  // nothing left for the earlier jobs
        EXPECT_EQ(written(), expected);
        jobs.clear();
        log(LogLevel::info, "last");
    }
    EXPECT_EQ(written(), expected) << "the sink's end writes what is left";
    // These jobs run when the sink is gone, so they must not rely on its state still being alive.
    for (auto& job : jobs) job();  // a job after the sink's end does nothing
    EXPECT_EQ(written(), expected);
}

}  // namespace
}  // namespace kestrune
