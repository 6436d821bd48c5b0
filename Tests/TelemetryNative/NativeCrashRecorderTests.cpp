/*
 * Tests the path of a crash from the report on disk to the summary built from it: a version, a
 * signal and the crashed thread's frames. Constructing the recorder prepares its folder and
 * configures the reporter, start enables it, and takePending reads a waiting report and removes
 * it. Most tests feed in made-up reports or a simulated reporter; the last two run a real probe
 * process and read what it left behind.
 */
#include "TelemetryNative/NativeCrashRecorder.hpp"
#include "Support/BuildPaths.hpp"

#include "Platform/Files.hpp"
#include "Support/PlatformTest.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <regex>

// POSIX leaves this declaration to the program; it is passed on so that the probe inherits the
// test's environment.
extern char** environ;

namespace kestrune {
namespace {

using Image = TelemetryCrash::Frame::Image;
using Frame = TelemetryCrash::Frame;

// Starts the crash probe over `folder` and waits for it; answers its wait status.
int runProbe(const std::filesystem::path& folder, const std::string& mode) {
    // The probe's output goes to /dev/null to keep crash messages out of the test log. An answer
    // of -1 means that the probe was never started.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = kestrune::testing::crashProbeProgram();
    std::string folderText = folder.string();
    // posix_spawn wants pointers to mutable char but does not write through them, so the cast is
    // sound. The strings must outlive the call, hence the named locals.
    char* argv[] = {program.data(), folderText.data(), const_cast<char*>(mode.c_str()), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly and does not report through errno.
    if (spawned != 0) return -1;
    int status = 0;
    // A signal arriving in the test process can interrupt the wait; without the retry the status
    // would stay 0 and look like a normal exit.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Gives each test the recorder's folder beneath the simulated caches folder, and a complete report
// to alter.
class NativeCrashRecorderTest : public testing::PlatformTest {
protected:
    std::filesystem::path folder() { return sim().home().caches() / "com.kestrune.app" / "CrashReports"; }
    std::filesystem::path pending() { return folder() / CrashReporter::kPendingReportName; }

    CrashReport report() const {
        CrashReport report;
        report.signalNumber = 11;
        report.signalName = "SIGSEGV";
        report.marketingVersion = "1.4.2";
        report.buildVersion = "310";
        report.executablePath = "/opt/Kestrune.app/Contents/MacOS/kestrune";
        // The first thread did not crash and its 0x9000 must not show up in a summary. The crashed
        // thread has one address for each image class: in the executable, in libc, in the updater,
        // and 0x5000, which lies in no image.
        report.threads = {{false, {0x9000}}, {true, {0x401234, 0x7f0000002000, 0x7f1000000010, 0x5000}}};
        report.images = {
            {0x400000, 0x500000, std::string(32, 'a'), "/opt/Kestrune.app/Contents/MacOS/kestrune"},
            {0x7f0000000000, 0x7f0000100000, "0123456789abcdef0123456789abcdef", "/usr/lib/x86_64-linux-gnu/libc.so.6"},
            {0x7f1000000000, 0x7f1000100000, "00112233445566778899aabbccddeeff",
             "/opt/Kestrune.app/Contents/Frameworks/Updater.framework/Versions/A/Updater"},
        };
        return report;
    }
};

// The class of each frame's image decides what of it may leave the process.
TEST_F(NativeCrashRecorderTest, SummaryClassifiesEachFrameByItsImage) {
    auto pending = NativeCrashRecorder::summary(report());
    EXPECT_EQ(pending.version, "1.4.2");
    EXPECT_EQ(pending.crash.signal, TelemetryCrash::Signal::sigsegv);
    ASSERT_EQ(pending.crash.frames.size(), 4u);
    // Only the crashed thread's frames, in order.
    EXPECT_EQ(pending.crash.frames[0], Frame(Image::kestrune, std::string(32, 'a'), "1234"));
    // Offsets are hexadecimal and relative to the image's start: 0x401234 - 0x400000 gives "1234".
    // The libc frame loses both its identifier and its offset, although the report holds them.
    EXPECT_EQ(pending.crash.frames[1], Frame(Image::system, std::nullopt, std::nullopt));
    EXPECT_EQ(pending.crash.frames[2], Frame(Image::updater, "00112233445566778899aabbccddeeff", "10"));
    EXPECT_EQ(pending.crash.frames[3], Frame(Image::other, std::nullopt, std::nullopt));  // in no image
}

TEST_F(NativeCrashRecorderTest, ImagePathsAreClassifiedFirstMatchFirst) {
    struct Case {
        std::string path;
        Image image;
    };
    // Lying inside the app bundle is not enough, as Other.framework shows, and /usr/local/lib does
    // not count as system although /usr/lib does. The probe counts as kestrune, which the real
    // crash test below relies on.
    const Case cases[] = {
        {"/opt/Kestrune.app/Contents/MacOS/kestrune", Image::kestrune},  // the executable the report names
        {"/Applications/Kestrune.app/Contents/MacOS/Kestrune", Image::kestrune},
        {"/build/Tests/CrashProbe", Image::kestrune},
        {"/opt/Kestrune.app/Contents/Frameworks/Updater.framework/Updater", Image::updater},
        {"/opt/Kestrune.app/Contents/Frameworks/Other.framework/Other", Image::other},
        {"/usr/lib/x86_64-linux-gnu/libstdc++.so.6", Image::system},
        {"/System/Library/Frameworks/AppKit.framework/AppKit", Image::system},
        {"/usr/local/lib/libfoo.so", Image::other},
        {"", Image::other},
    };
    for (const auto& c : cases) {
        CrashReport r = report();
        // One image with one address inside it, so the path alone decides the outcome.
        r.images = {{0x1000, 0x2000, std::string(32, 'b'), c.path}};
        r.threads = {{true, {0x1800}}};
        auto pending = NativeCrashRecorder::summary(r);
        ASSERT_EQ(pending.crash.frames.size(), 1u);
        EXPECT_EQ(pending.crash.frames[0].image, c.image) << c.path;
    }
}

TEST_F(NativeCrashRecorderTest, SummaryKeepsTwentyFramesAndFallsBackToTheBuildVersion) {
    CrashReport r = report();
    r.threads = {{true, std::vector<std::uint64_t>(35, 0x401000)}};
    r.marketingVersion = "1.4 beta";
    r.signalName = "";
    auto pending = NativeCrashRecorder::summary(r);
    EXPECT_EQ(pending.crash.frames.size(), 20u);
    EXPECT_EQ(pending.version, std::nullopt);  // neither "1.4 beta" nor "310" is a version
    // The marketing version is still "1.4 beta", so the accepted value can only come from the
    // build version.
    r.buildVersion = "1.4.0.310";
    EXPECT_EQ(NativeCrashRecorder::summary(r).version, "1.4.0.310");
    EXPECT_EQ(NativeCrashRecorder::summary(r).crash.signal, TelemetryCrash::Signal::other);

    // No crashed thread: no frames, but the version and the signal stay.
    r.threads = {{false, {0x401000}}};
    // The signal number is still 11, the one for SIGSEGV in report(), so the summary goes by the
    // name.
    r.signalName = "SIGBUS";
    auto withoutThread = NativeCrashRecorder::summary(r);
    EXPECT_TRUE(withoutThread.crash.frames.empty());
    EXPECT_EQ(withoutThread.crash.signal, TelemetryCrash::Signal::sigbus);
    EXPECT_EQ(withoutThread.version, "1.4.0.310");
}

TEST_F(NativeCrashRecorderTest, CreatesItsFolderForTheOwnerOnlyAndConfiguresWithoutEnabling) {
    // The folder already exists with wider permissions, so the constructor has to tighten it and
    // not merely create it.
    Files::createDirectory(folder(), 0755);
    NativeCrashRecorder recorder(folder());
    EXPECT_EQ(Files::permissions(folder()), 0700u);
    ASSERT_EQ(sim().crashReporting().made().size(), 1u);
    const auto& configuration = sim().crashReporting().made().front();
    // This is 256 KiB, the same limit that takePending applies to the file it reads.
    EXPECT_EQ(configuration.maximumReportSize, 262144u);
    EXPECT_EQ(configuration.folder, folder());
    EXPECT_EQ(configuration.marketingVersion, "1.0.0");
    EXPECT_EQ(sim().crashReporting().enableCount(), 0);
    recorder.start();
    EXPECT_EQ(sim().crashReporting().enableCount(), 1);
}

TEST_F(NativeCrashRecorderTest, FailuresToPrepareOrEnableAreThrown) {
    // With a file in the place of the caches folder, no directory can be created beneath it. The
    // later steps therefore use another folder.
    Files::writeAtomically(sim().home().caches(), "a file where the caches folder should be");
    EXPECT_THROW(NativeCrashRecorder{folder()}, std::system_error);

    auto elsewhere = sim().root() / "reports";
    sim().crashReporting().setRefusesConfiguration(true);
    // The variable needs a name: NativeCrashRecorder(elsewhere) as a statement would declare a new
    // variable called elsewhere and not pass the path.
    EXPECT_THROW(NativeCrashRecorder recorder(elsewhere), std::system_error);
    sim().crashReporting().setRefusesConfiguration(false);

    NativeCrashRecorder recorder(elsewhere);
    sim().crashReporting().setEnableError(std::make_error_code(std::errc::resource_unavailable_try_again));
    // EXPECT_THROW checks only the type; the catch is needed to compare the error code, which must
    // arrive unchanged.
    try {
        recorder.start();
        FAIL() << "enable should have failed";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::resource_unavailable_try_again));
    }
}

TEST_F(NativeCrashRecorderTest, TakingThePendingReportPurgesItWhateverItHolds) {
    NativeCrashRecorder recorder(folder());
    EXPECT_FALSE(recorder.takePending());  // nothing there, nothing removed

    std::string valid = report().text();
    std::string exactly = valid;
    // Grows a valid report to the exact limit with one more image line ahead of the end marker.
    // The fixed text "image 10 20 - /" has 15 characters and the newline makes 16, which is what
    // the count of p's leaves room for.
    exactly.insert(exactly.find("end\n"), "image 10 20 - /" + std::string(262144 - valid.size() - 16, 'p') + "\n");
    ASSERT_EQ(exactly.size(), 262144u);
    struct Case {
        const char* name;
        std::string bytes;
        bool summary;
    };
    // The truncated case loses its last four characters, as many as "end\n" has, so a report cut
    // short is refused even if the rest is intact.
    const Case cases[] = {
        {"valid", valid, true},
        {"exactly the limit", exactly, true},
        {"one byte over", exactly + "x", false},
        {"truncated", valid.substr(0, valid.size() - 4), false},
        {"foreign", "MDMP\x93\xa7 not a report of ours", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SimulatedCrashReporting::writePendingReport(folder(), c.bytes);
        EXPECT_EQ(recorder.takePending().has_value(), c.summary) << c.name;
        // Checked for refused reports too: one left in place would be met again by the next call.
        EXPECT_FALSE(std::filesystem::exists(pending())) << c.name;
    }
}

// A real crash of a process that enabled the crash reporter becomes a report with the crashed
// thread's frames, which the next run reads back.
TEST_F(NativeCrashRecorderTest, ARealCrashOfTheProbeIsReadBackAtTheNextStart) {
    struct Case {
        const char* mode;
        TelemetryCrash::Signal signal;
        int terminatingSignal;
    };
    // The exception mode is expected to end in SIGABRT, as an uncaught C++ exception does through
    // std::terminate and abort.
    const Case cases[] = {
        {"segv", TelemetryCrash::Signal::sigsegv, SIGSEGV},
        {"bus", TelemetryCrash::Signal::sigbus, SIGBUS},
        {"fpe", TelemetryCrash::Signal::sigfpe, SIGFPE},
        {"ill", TelemetryCrash::Signal::sigill, SIGILL},
        {"trap", TelemetryCrash::Signal::sigtrap, SIGTRAP},
        {"abort", TelemetryCrash::Signal::sigabrt, SIGABRT},
        {"exception", TelemetryCrash::Signal::sigabrt, SIGABRT},
    };
    const std::regex hex32("^[0-9a-f]{32}$");
    for (const auto& c : cases) {
        // A folder for each mode keeps one crash's report from being taken for another's.
        auto probeFolder = sim().root() / (std::string("probe-") + c.mode);
        Files::createDirectory(probeFolder, 0700);
        int status = runProbe(probeFolder, c.mode);
        // The previous handler (the default action, or a sanitizer's) still ends the process.
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.mode;
        // A handler may end the process with a non-zero exit instead, and then there is no
        // terminating signal to compare.
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), c.terminatingSignal) << c.mode;
        }

        // This recorder is never started: reading an earlier run's report does not depend on
        // enabling the reporter.
        NativeCrashRecorder recorder(probeFolder);
        auto pending = recorder.takePending();
        ASSERT_TRUE(pending) << c.mode;
        // The version comes from the report the probe wrote, not from the process that reads it.
        EXPECT_EQ(pending->version, "2.3.4") << c.mode;
        EXPECT_EQ(pending->crash.signal, c.signal) << c.mode;
        ASSERT_FALSE(pending->crash.frames.empty()) << c.mode;
        // The probe's own code is among the frames, with its build-id's first 16 bytes and an offset.
        bool own = false;
        for (const auto& frame : pending->crash.frames) {
            // Frames of other images are passed over, since system frames carry no identifier or
            // offset. One frame of the probe's own is enough.
            if (frame.image != Image::kestrune) continue;
            own = true;
            ASSERT_TRUE(frame.uuid) << c.mode;
            EXPECT_TRUE(std::regex_match(*frame.uuid, hex32)) << *frame.uuid;
            EXPECT_TRUE(frame.offset) << c.mode;
        }
        EXPECT_TRUE(own) << c.mode;
        // The report is handed out once; the first call has already removed it.
        EXPECT_FALSE(recorder.takePending()) << c.mode;
    }
}

TEST_F(NativeCrashRecorderTest, AProbeThatDoesNotCrashLeavesNoReport) {
    auto probeFolder = sim().root() / "probe-none";
    Files::createDirectory(probeFolder, 0700);
    // The counterpart to the crash test: a run that ends normally must not leave anything that
    // reads as a crash.
    int status = runProbe(probeFolder, "none");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(NativeCrashRecorder(probeFolder).takePending());
}

}  // namespace
}  // namespace kestrune
