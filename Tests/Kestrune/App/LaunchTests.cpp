/*
 * Checks how the application starts and ends, partly in process and partly by running the built
 * program. The option parser, the instance lock and the live platform are called directly, while
 * messages, exit statuses, written files and reactions to signals come from a child process that
 * runApplication starts and reports as a LaunchOutcome. Tests that need a home folder make it
 * below the temporary root of HomeFolderTest. A child that reaches its main loop has to be sent a
 * signal, because the runner waits until both output pipes are closed.
 */
#include "Kestrune/App/InstanceLock.hpp"
#include "Kestrune/App/LaunchOptions.hpp"
#include "LiveSession/LivePlatform.hpp"
#include "Platform/Files.hpp"
#include "Support/FileAccess.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/BuildPaths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this null-terminated array; runApplication copies it
// to build the child's environment.
extern char** environ;

namespace kestrune {
namespace {

namespace fs = std::filesystem;

TEST(LaunchOptionsTest, ReadsItsOwnOptionsAndRefusesEverythingElse) {
    struct Case {
        std::vector<std::string> arguments;
        std::string refusal;  // empty: accepted
    };
    // An empty value after --home is refused with the same words as a missing one, and a repeated
    // option is refused even when both values are valid.
    const Case cases[] = {
        {{}, ""},
        {{"--background", "--home", "/h", "--launched-as", "login"}, ""},
        {{"--launched-as", "service"}, ""},
        {{"--help"}, ""},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-psn_0_12345"}, "unknown option '-psn_0_12345'"},
        {{"background"}, "unknown option 'background'"},
        {{"--launched-as", "bogus"}, "option --launched-as takes login or service, not 'bogus'"},
        {{"--launched-as"}, "option --launched-as needs login or service"},
        {{"--home"}, "option --home needs a folder"},
        {{"--home", ""}, "option --home needs a folder"},
        {{"--home", "/a", "--home", "/b"}, "option --home given twice"},
        {{"--background", "--background"}, "option --background given twice"},
        {{"--no-lightroom-window", "--lightroom-language", "ru"}, ""},
        {{"--no-lightroom-window", "--no-lightroom-window"}, "option --no-lightroom-window given twice"},
        {{"--lightroom-language"}, "option --lightroom-language needs en, de or ru"},
        {{"--lightroom-language", "fr"}, "option --lightroom-language takes en, de or ru, not 'fr'"},
        {{"--lightroom-language", "de", "--lightroom-language", "en"}, "option --lightroom-language given twice"},
    };
    for (const auto& c : cases) {
        auto parsed = LaunchOptions::parse(c.arguments);
        // The parse result holds either the options or the refusal text, so a null pointer here
        // means the arguments were accepted and is compared as an empty refusal.
        auto refusal = std::get_if<std::string>(&parsed);
        EXPECT_EQ(refusal ? *refusal : "", c.refusal) << ::testing::PrintToString(c.arguments);
    }
    // std::get throws if the parser refused the arguments, so the checks below run on accepted
    // options only.
    auto all = std::get<LaunchOptions>(LaunchOptions::parse({"--background", "--home", "/h", "--launched-as", "login"}));
    EXPECT_TRUE(all.background);
    EXPECT_EQ(all.home, fs::path("/h"));
    EXPECT_EQ(all.launchedAs, "login");
    EXPECT_FALSE(all.help);
    // Neither Lightroom option was given, so these two checks fix the defaults: the window is on
    // and no language is chosen.
    EXPECT_TRUE(all.lightroomWindow);
    EXPECT_EQ(all.lightroomLanguage, std::nullopt);
    auto lightroom = std::get<LaunchOptions>(LaunchOptions::parse({"--lightroom-language", "de", "--no-lightroom-window"}));
    EXPECT_FALSE(lightroom.lightroomWindow);
    EXPECT_EQ(lightroom.lightroomLanguage, "de");
}

class HomeFolderTest : public ::testing::Test {
protected:
    testing::TemporaryFolder temporary{"kestrune-home"};
    // Refers into the member above, so it has to stay declared after it. GoogleTest builds a new
    // fixture for each test, which gives each one its own root.
    const fs::path& root = temporary.path();
};

TEST_F(HomeFolderTest, OneInstancePerHomeFolder) {
    std::string problem;
    auto first = InstanceLock::acquire(root, problem);
    ASSERT_TRUE(first) << problem;
    // Both attempts come from this one process, so the lock has to refuse a second holder here as
    // well and not just in another process.
    EXPECT_FALSE(InstanceLock::acquire(root, problem));
    EXPECT_EQ(problem, "Kestrune already runs with the home folder " + root.string());
    std::string otherProblem;
    EXPECT_TRUE(InstanceLock::acquire(root / "other", otherProblem)) << "another home is another instance";
    // Dropping the holder is what frees the home; the next attempt on the same folder then
    // succeeds.
    first.reset();
    EXPECT_TRUE(InstanceLock::acquire(root, problem)) << "released with its holder";
}

// The application as the user starts it, where it ends before its main loop: what it says and
// the status it ends with.
struct LaunchOutcome {
    // Stays -1 when the program could not be started or did not end by exiting, so it differs from
    // every real exit status.
    int status = -1;
    std::string out;
    std::string err;
};

// Variables in `environment` take the place of the inherited ones of the same name ("NAME=" for an
// empty one); KESTRUNE_HOME is never inherited. With a signal, it is sent once the application has
// said that its launch completed.
LaunchOutcome runApplication(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                       int signalOnceLaunched = 0) {
    const std::string program = std::string(kestrune::testing::builtBundle()) + "/Contents/MacOS/kestrune";
    // The pointers collected in args point into these strings, so argv must be complete before
    // they are taken and must not change until the spawn.
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> envStrings;
    auto replaced = [&](const std::string& entry) {
        // The name keeps its '=' so that only whole names match: "HOME=" is a prefix of "HOME=/x"
        // but not of "HOMEPAGE=/x".
        const std::string name = entry.substr(0, entry.find('=') + 1);
        auto given = [&](const std::string& other) { return other.rfind(name, 0) == 0; };
        return name == "KESTRUNE_HOME=" || std::any_of(environment.begin(), environment.end(), given);
    };
    for (char** e = environ; *e; ++e) {
        if (!replaced(*e)) envStrings.push_back(*e);
    }
    // The given variables are added after the filter, so a KESTRUNE_HOME passed by the caller does
    // reach the child although an inherited one is dropped.
    envStrings.insert(envStrings.end(), environment.begin(), environment.end());
    std::vector<char*> env;
    for (auto& e : envStrings) env.push_back(e.data());
    env.push_back(nullptr);

    int out[2], err[2];
    // Close-on-exec keeps the pipes' own descriptors out of the started program. The copies that
    // dup2 makes on standard output and standard error lack that flag and stay open there.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), env.data());
    // The actions are of use only to the spawn. The write ends are closed right after it, because
    // a read reports the end of the output only when no process holds a write end any more; with
    // these left open the loop below would never finish.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    LaunchOutcome outcome;
    // Both pipes are watched together, so the child cannot get stuck writing to a full one while
    // the other is being read.
    std::array<pollfd, 2> fds{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
    // Counts the pipes that have not ended yet. After a failed spawn the loop is skipped and the
    // outcome keeps its -1.
    for (int open = 2; spawned == 0 && open > 0;) {
        // There is no time limit, so a child that neither ends nor is signalled keeps the test
        // waiting.
        if (::poll(fds.data(), fds.size(), -1) < 0) break;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // Any event leads to a read, not just POLLIN: a closed pipe may report only a hang-up,
            // and the read then returns 0.
            if (fds[i].fd < 0 || !fds[i].revents) continue;
            char buffer[4096];
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got <= 0) {
                // poll skips negative descriptors, so the ended pipe is no longer reported. The
                // descriptor itself is still in out or err and is closed after the loop.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? outcome.out : outcome.err).append(buffer, static_cast<std::size_t>(got));
            }
        }
        // The search covers all the text gathered so far, so the message is found even when two
        // reads split it. The child has not been waited for yet, so its pid cannot have passed to
        // another process.
        if (signalOnceLaunched && outcome.err.find("launch completed") != std::string::npos) {
            ::kill(pid, signalOnceLaunched);
            // Zero switches the check off, so later output does not send the signal again.
            signalOnceLaunched = 0;
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    // The wait also clears away the ended child. One killed by a signal fails WIFEXITED and keeps
    // -1, which tells it apart from one that handled the signal and exited with 0.
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    return outcome;
}

TEST_F(HomeFolderTest, TheApplicationSaysWhatIsWrongAndEndsWithItsStatus) {
    Files::writeAtomically(root / "file", "x");
    // A plain file is put where the session folder belongs, so the application cannot make that
    // folder. Its parent has to be created first for the file to be written.
    const auto blockedSession = LivePlatform::sessionFolder(root / "blocked");
    Files::createDirectory(root / "blocked");
    Files::writeAtomically(blockedSession, "x");
    std::string problem;
    // The test process itself holds this home until the end of the test, so the children started
    // on it, including the last one, find it taken.
    auto held = InstanceLock::acquire(root / "running", problem);
    ASSERT_TRUE(held) << problem;
    const std::string usage = LaunchOptions::usage();
    struct Case {
        std::vector<std::string> arguments;
        LaunchOutcome expected;
    };
    // Unusable arguments end with 2 and the usage text on standard error, an unusable home ends
    // with 1 and the reason alone, and requested help goes to standard output with 0.
    const Case cases[] = {
        {{"--help"}, {0, usage, ""}},
        {{"--bogus"}, {2, "", "kestrune: unknown option '--bogus'\n\n" + usage}},
        {{"--launched-as", "bogus"}, {2, "", "kestrune: option --launched-as takes login or service, not 'bogus'\n\n" + usage}},
        {{"--home"}, {2, "", "kestrune: option --home needs a folder\n\n" + usage}},
        {{"--home", (root / "file").string()}, {1, "", "kestrune: the home folder " + (root / "file").string() + " is not a folder\n"}},
        {{"--background", "--home", (root / "running").string()},
         {1, "", "kestrune: Kestrune already runs with the home folder " + (root / "running").string() + "\n"}},
        {{"--background", "--home", (root / "blocked").string()},
         {1, "", "kestrune: cannot make the folder " + blockedSession.string() + ": it is not a folder\n"}},
    };
    for (const auto& c : cases) {
        // One that starts after all is ended once it has.
        auto outcome = runApplication(c.arguments, {"QT_QPA_PLATFORM=offscreen"}, SIGTERM);
        EXPECT_EQ(outcome.status, c.expected.status) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(outcome.out, c.expected.out) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(outcome.err, c.expected.err) << ::testing::PrintToString(c.arguments);
    }
    // The environment's home is checked as well.
    auto fromEnvironment = runApplication({}, {"KESTRUNE_HOME=" + (root / "running").string()});
    EXPECT_EQ(fromEnvironment.status, 1);
}

// Whether `path` is `folder` or lies inside it.
bool within(const fs::path& path, const fs::path& folder) {
    // Works on the text of the paths alone, without looking at the disk. For the folder /a, the
    // path /a/b gives "b" and /a gives ".", both inside, while /ab gives "../ab" and is outside.
    // The result is empty when no relative path exists, which counts as outside.
    const auto relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

TEST_F(HomeFolderTest, TheApplicationKeepsEverythingInItsHomeFolder) {
    const auto user = root / "user";  // stands for the user's own home folder
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        fs::path home;
    };
    // The last case sets XDG_DATA_HOME itself, so a value from the tester's own environment cannot
    // take part in choosing the default home.
    const Case cases[] = {
        {"a home named in the user's home folder", {"--background", "--home", (user / "x").string()}, {}, user / "x"},
        {"a home named by the environment", {"--background"}, {"KESTRUNE_HOME=" + (user / "y").string()}, user / "y"},
        {"the default home", {"--background"}, {"XDG_DATA_HOME="},
         user / ".local" / "share" / "Kestrune" / "SimulatedSession" / "home"},
    };
    for (const auto& c : cases) {
        // Starting from an empty folder keeps what an earlier case wrote from being counted
        // against this one.
        fs::remove_all(user);
        Files::createDirectory(user);
        auto environment = c.environment;
        environment.insert(environment.end(), {"HOME=" + user.string(), "QT_QPA_PLATFORM=offscreen"});
        auto outcome = runApplication(c.arguments, environment, SIGTERM);
        ASSERT_EQ(outcome.status, 0) << c.name << ":\n" << outcome.err;
        EXPECT_TRUE(fs::is_regular_file(HomeFolders{c.home}.logs() / "Kestrune.log")) << c.name << ": ran on that home";
        // Only the home, what lies in it, and the folders made on the way to it.
        std::vector<fs::path> outside;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            // The second test accepts the folders leading to the home. In the last case
            // user/.local passes because the home lies within it, while a user/.cache would be
            // reported.
            if (!within(entry.path(), c.home) && !within(c.home, entry.path())) outside.push_back(entry.path());
        }
        EXPECT_EQ(outside, std::vector<fs::path>{}) << c.name;
    }
}

// Every entry below `folder` except what lies in `homes`, with a file's contents.
using Entries = std::map<fs::path, std::string>;
Entries entriesOutside(const fs::path& folder, const std::vector<fs::path>& homes) {
    Entries entries;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        // Paths are compared exactly, so the homes must be spelled as the iterator builds them,
        // starting with the same folder. Skipping the entry alone would still descend into it,
        // hence the call that stops the recursion.
        if (std::find(homes.begin(), homes.end(), it->path()) != homes.end()) {
            it.disable_recursion_pending();
            continue;
        }
        // Folders are recorded with empty contents. A file whose read yields nothing gets "?", so
        // for it only being there or not is compared.
        entries[it->path()] = it->is_regular_file() ? Files::readRegularFile(it->path(), 1 << 20).value_or("?") : "";
    }
    return entries;
}

// Two homes side by side share nothing: the Accessibility permission granted in one is kept for
// that one alone, each home's "open" tool reopens the application on that home, and nothing beside
// them is made or changed, also where their parent folder cannot be written.
TEST_F(HomeFolderTest, HomesSideBySideShareNothing) {
    const fs::path executable = fs::path(testing::builtBundle()) / "Contents" / "MacOS" / "kestrune";
    auto start = [&](const fs::path& home) {
        const LivePlatform::Options options{executable, {"--home", home.string()}};
        std::string problem;
        auto services = LivePlatform::startServices(options, problem);
        return std::make_unique<LivePlatform>(options, std::move(services), problem);
    };
    for (bool lockedParent : {false, true}) {
        SCOPED_TRACE(lockedParent ? "a parent that cannot be written" : "a parent that can be written");
        const auto parent = root / (lockedParent ? "locked" : "open");
        const std::vector<fs::path> homes{parent / "first", parent / "second"};
        // The homes are made before the parent loses its write permission, since no entry could be
        // added to it afterwards.
        for (const auto& home : homes) Files::createDirectory(home);
        if (lockedParent) fs::permissions(parent, fs::perms::owner_read | fs::perms::owner_exec);
        // Taken once the setup is complete, so the folders made above do not count as changes.
        const auto before = entriesOutside(root, homes);
        std::map<fs::path, std::string> openTools;  // by home
        {
            // Covers only the block in which the platforms run. Permission bits do not stop a
            // privileged user, for whom the locked parent would otherwise be no obstacle.
            testing::WithoutFileAccessOverride asAUser;
            // The platform is a temporary that is gone at the end of this statement, so the
            // permission found further down was kept by the home and not by this object.
            start(homes[0])->session().setTrusted(true, false);
            auto second = start(homes[1]);
            EXPECT_FALSE(second->platform().accessibility.isProcessTrusted()) << "a new home beside a granted one";
            openTools[homes[1]] = second->platform().launch.openTool;
            // The second platform is ended before the first home is started again, so the two
            // never run at once.
            second.reset();
            auto first = start(homes[0]);
            EXPECT_TRUE(first->platform().accessibility.isProcessTrusted()) << "the home keeps its own permission";
            openTools[homes[0]] = first->platform().launch.openTool;
        }
        for (const auto& [home, tool] : openTools) {
            EXPECT_TRUE(within(tool, home)) << tool;
            EXPECT_EQ(Files::readRegularFile(tool, 10000), LivePlatform::openToolScript("kestrune", home)) << tool;
        }
        const auto after = entriesOutside(root, homes);
        std::set<fs::path> changed;
        // This pass finds entries that are new or have other contents; the count check comes first
        // because at() throws for a missing path. The pass after it finds the removed ones.
        for (const auto& [path, contents] : after) {
            if (!before.count(path) || before.at(path) != contents) changed.insert(path);
        }
        for (const auto& [path, contents] : before) {
            if (!after.count(path)) changed.insert(path);
        }
        // Comparing with an empty set, rather than testing for emptiness, makes a failure print
        // the paths concerned.
        EXPECT_EQ(changed, std::set<fs::path>{}) << "made, changed or removed beside the homes";
    }
}

TEST_F(HomeFolderTest, InterruptTerminateAndHangUpEndTheApplicationThroughItsTerminationSequence) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Each signal gets a home of its own, for example signal-15 for SIGTERM, so no run meets
        // what another left behind.
        const auto home = root / ("signal-" + std::to_string(signal));
        auto outcome = runApplication({"--background", "--home", home.string()}, {"QT_QPA_PLATFORM=offscreen"}, signal);
        // The default action of these signals would kill the process and leave -1, so 0 shows that
        // the application caught the signal and exited by itself.
        EXPECT_EQ(outcome.status, 0) << "signal " << signal << ":\n" << outcome.err;
        EXPECT_NE(outcome.err.find("received signal " + std::to_string(signal)), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("terminated"), std::string::npos) << "signal " << signal << ":\n" << outcome.err;
    }
}

}  // namespace
}  // namespace kestrune
