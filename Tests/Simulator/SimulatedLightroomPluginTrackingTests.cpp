// The simulated plug-in's tracking: the 13-line state record and its switches, the list, and what
// it takes from the application (commands, copy and clear requests, the AI-settings update).

#include "Platform/Files.hpp"
#include "Platform/Uuid.hpp"
#include "Simulator/SimulatedLightroomPlugin.hpp"
#include "Support/PlatformTest.hpp"

#include <filesystem>
#include <functional>

namespace kestrune {
namespace {

using Plugin = SimulatedLightroomPlugin;

// Each test begins with Lightroom installed and running, four photos selected, two recorded edits
// and the plug-in started on a 0.1 s cadence. The start writes the files at once, so a test may
// read them before any time has passed; after that, sim().advance(0.1) gives the plug-in one more
// round.
class SimulatedPluginTrackingTest : public testing::PlatformTest {
protected:
    SimulatedPluginTrackingTest() {
        sim().lightroom().install();
        sim().lightroom().start(true);
        plugin.setSelectedCount(4);
        // The edits carry characters the list has to escape: a plus sign, a colon, a percent sign,
        // spaces, and a tab, which is also what separates the list's fields.
        plugin.setRecordedEdits({{"Exposure2012", "Exposure 2012", "+0.50"}, {"mask:1", "Mask 1", "50% \t x"}});
        plugin.start(0.1);
    }
    std::filesystem::path file(const char* name) { return sim().home().pluginExchange() / name; }
    // The marker stands for a file that can't be read, so a missing file and an empty one give
    // different results.
    std::string read(const char* name) { return Files::readRegularFile(file(name), 1 << 20).value_or("<none>"); }
    // A failed ASSERT here leaves only this helper; the test that called it goes on.
    void write(const char* name, const std::string& text) { ASSERT_TRUE(Files::writeAtomically(file(name), text)); }
    // Splits at line breaks and keeps what follows the last one, even when it is empty. Thirteen
    // lines therefore mean twelve breaks, and a break at the end of the file would count as a
    // fourteenth, empty line.
    std::vector<std::string> stateLines() {
        std::vector<std::string> lines;
        std::string text = read("Kestrune.tracked-state");
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        lines.push_back(text.substr(start));
        return lines;
    }
    // As a member it is constructed before the constructor's body runs, so before Lightroom is
    // installed; the body then sets its data and starts it.
    Plugin plugin{sim().lightroom(), sim().home(), sim().runLoop(), sim().clock()};
};

TEST_F(SimulatedPluginTrackingTest, TheStateRecordHasThirteenLinesWithTheCountOfTheRecordedEdits) {
    auto lines = stateLines();
    // ASSERT rather than EXPECT, because the indexes below would run past the end of a shorter
    // record.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "v1");
    EXPECT_EQ(lines[2], "4");
    // The number of recorded edits, two from the fixture; the line before it is the number of
    // selected photos.
    EXPECT_EQ(lines[3], "2");
    EXPECT_EQ(lines[4], "recording");
    EXPECT_EQ(lines[5], "idle");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "v3");
    EXPECT_EQ(lines[8], plugin.owner());
    EXPECT_EQ(lines[9], "dispatch-v1");
    // A row per edit follows the header and the owner, and a raw tab appears only between fields.
    // Inside a field the characters are percent-encoded: "50% \t x" becomes 50, %25, %20, %09,
    // %20, x.
    EXPECT_EQ(read("Kestrune.tracked-list"),
              "v1\n" + plugin.owner() + "\nExposure2012\tExposure%202012\t%2B0.50\nmask%3A1\tMask%201\t50%25%20%09%20x");

    // Both are references into the plug-in, so a change made through them shows in the files after
    // the next round.
    auto& tracking = plugin.tracking();
    auto& state = plugin.trackedState();
    state.paused = true;
    state.busy = true;
    state.error = "E";
    tracking.withoutDispatch = true;
    tracking.listCountMismatch = true;
    sim().advance(0.1);
    lines = stateLines();
    // The mismatch switch makes the state claim one edit more than the list holds: 2 + 1.
    EXPECT_EQ(lines[3], "3");
    EXPECT_EQ(lines[4], "paused");
    EXPECT_EQ(lines[5], "busy");
    EXPECT_EQ(lines[6], "E");
    EXPECT_EQ(lines[9], "");
    // Assigning through the reference puts every switch back, so the next variation stands alone.
    // The tracked state is a separate object and stays paused and busy with its error.
    tracking = {};
    tracking.withoutV3 = true;
    sim().advance(0.1);
    // The short record ends with the error at index 6, just before the "v3" marker.
    EXPECT_EQ(stateLines().size(), 7u);
    tracking = {};
    tracking.oldRecord = true;
    sim().advance(0.1);
    lines = stateLines();
    ASSERT_EQ(lines.size(), 6u);
    // The old record opens with a time instead of "v1". The simulated clock starts at 1 800 000
    // 000 and only 0.3 s have passed, so the ten digits of whole seconds are still those of the
    // start.
    EXPECT_EQ(lines[0].substr(0, 10), "1800000000");
    tracking = {};
    tracking.listOtherOwner = true;
    tracking.listFourFields = true;
    sim().advance(0.1);
    // The extra field goes to the first row only; the mask's row keeps its three.
    EXPECT_EQ(read("Kestrune.tracked-list"),
              "v1\nother-" + plugin.owner() + "\nExposure2012\tExposure%202012\t%2B0.50\tmore\nmask%3A1\tMask%201\t50%25%20%09%20x");
}

TEST_F(SimulatedPluginTrackingTest, CommandsAreTakenAndDeletedUnlessTheyAreLeft) {
    write("Kestrune.command", "autoExposure\n");
    sim().advance(0.1);
    EXPECT_EQ(plugin.commands(), std::vector<std::string>{"autoExposure"});
    EXPECT_FALSE(std::filesystem::exists(file("Kestrune.command")));
    plugin.tracking().leaveCommands = true;
    write("Kestrune.command", "save\n");
    // Three rounds pass over the file. The one command counted below is still the earlier
    // "autoExposure".
    sim().advance(0.3);
    EXPECT_EQ(plugin.commands().size(), 1u);
    EXPECT_EQ(read("Kestrune.command"), "save\n");
}

// Follows a request's nonce through the state record: index 10 holds it once it is taken up, index
// 11 once it is completed and index 12 once it is rejected, while index 5 tells busy from idle.
TEST_F(SimulatedPluginTrackingTest, ACopyRequestIsTakenUpThenCompletedRejectedOrNeverAnswered) {
    using CopyAnswer = Plugin::Tracking::CopyAnswer;
    const std::string nonce = "11111111-2222-3333-4444-555555555555";
    // A request has four lines: the format's marker, the nonce, the generation of the run it is
    // meant for, and the command.
    write("Kestrune.tracked-request", "dispatch-v1\n" + nonce + "\n" + plugin.generation() + "\nsync|0|0|0");
    // One round is enough to take the request up but not to complete it, which lets the test see
    // the busy state in between.
    sim().advance(0.1);
    auto lines = stateLines();
    EXPECT_EQ(lines[5], "busy");
    EXPECT_EQ(lines[10], nonce);
    EXPECT_EQ(lines[11], "");
    sim().advance(0.3);
    lines = stateLines();
    EXPECT_EQ(lines[5], "idle");
    EXPECT_EQ(lines[11], nonce);
    EXPECT_EQ(plugin.copyCommands(), std::vector<std::string>{"sync|0|0|0"});

    const std::string second = "21111111-2222-3333-4444-555555555555";
    plugin.tracking().copyAnswer = CopyAnswer::reject;
    write("Kestrune.tracked-request", "dispatch-v1\n" + second + "\n" + plugin.generation() + "\nsyncAll|0|0|0");
    sim().advance(0.5);
    EXPECT_EQ(stateLines()[12], second);

    // A request for another run is not taken; one left before this run started is not either.
    write("Kestrune.tracked-request", "dispatch-v1\n31111111-2222-3333-4444-555555555555\n" + std::string(40, 'x') + "\nsync|0|0|0");
    // The foreign request gets two rounds in which it could be taken before the next write
    // replaces it.
    sim().advance(0.2);
    write("Kestrune.tracked-request", "dispatch-v1\n41111111-2222-3333-4444-555555555555\n" + plugin.generation() + "\nsync|0|0|0");
    // No time passes between the write and this start, so the earlier run has no round in which to
    // take the request.
    plugin.start(0.1);
    sim().advance(0.5);
    // The two are the completed "sync" and the rejected "syncAll": a rejected command is recorded
    // too, while the foreign and the left-over request add nothing.
    EXPECT_EQ(plugin.copyCommands().size(), 2u);
    EXPECT_EQ(stateLines()[11], "") << "a new run starts without answers";

    plugin.tracking().copyAnswer = CopyAnswer::never;
    write("Kestrune.tracked-request", "dispatch-v1\n51111111-2222-3333-4444-555555555555\n" + plugin.generation() + "\nsync|0|0|0");
    sim().advance(2);
    EXPECT_EQ(stateLines()[10], "51111111-2222-3333-4444-555555555555");
    EXPECT_EQ(stateLines()[5], "busy");
    plugin.tracking().copyAnswer = CopyAnswer::ignore;
    // The new start clears the unanswered request; without it, index 10 would still hold that
    // nonce and index 5 would still say busy.
    plugin.start(0.1);
    write("Kestrune.tracked-request", "dispatch-v1\n61111111-2222-3333-4444-555555555555\n" + plugin.generation() + "\nsync|0|0|0");
    sim().advance(1);
    EXPECT_EQ(stateLines()[10], "") << "not even taken up";
    EXPECT_EQ(stateLines()[5], "idle");
}

// The request is one line naming both the run and the photo's owner. With the wrong owner the
// count stays at 2, with the right one it falls to 0, and both requests appear among the messages.
TEST_F(SimulatedPluginTrackingTest, AClearRequestOfThisRunAndPhotoForgetsTheRecordedEdits) {
    write("Kestrune.tracked-request", "resetCurrent:" + plugin.generation() + ":someone-else");
    sim().advance(0.1);
    EXPECT_EQ(stateLines()[3], "2");
    write("Kestrune.tracked-request", "resetCurrent:" + plugin.generation() + ":" + plugin.owner());
    sim().advance(0.1);
    EXPECT_EQ(stateLines()[3], "0");
    EXPECT_EQ(plugin.messages().size(), 2u);
}

TEST_F(SimulatedPluginTrackingTest, TheAIUpdateWritesItsStateAsSwitched) {
    using AIUpdate = Plugin::Tracking::AIUpdate;
    const std::pair<AIUpdate, const char*> cases[] = {
        {AIUpdate::done, "done"}, {AIUpdate::failed, "failed"}, {AIUpdate::stuck, "running"}, {AIUpdate::none, "<none>"}};
    for (const auto& [mode, final] : cases) {
        // The stuck case leaves "running" behind, which the last case would otherwise read in
        // place of a missing file.
        std::filesystem::remove(file("Kestrune.ai-update-state"));
        plugin.tracking().aiUpdate = mode;
        write("Kestrune.command", "sync:updateAISettings\n");
        sim().advance(0.1);
        // With none no file is written, so there is no running state to wait for.
        if (mode != AIUpdate::none) {
            EXPECT_EQ(read("Kestrune.ai-update-state"), "running");
        }
        sim().advance(1);
        EXPECT_EQ(read("Kestrune.ai-update-state"), final);
    }
}

TEST_F(SimulatedPluginTrackingTest, TheExclusionsSchemaAndTheErrorFileFollowTheirSwitches) {
    using Schema = Plugin::Tracking::Schema;
    EXPECT_EQ(read("Kestrune.tracked-exclusions-schema"), plugin.generation());
    plugin.tracking().schema = Schema::trailingBreak;
    sim().advance(0.1);
    EXPECT_EQ(read("Kestrune.tracked-exclusions-schema"), plugin.generation() + "\n");
    plugin.tracking().schema = Schema::older;
    sim().advance(0.1);
    EXPECT_NE(read("Kestrune.tracked-exclusions-schema"), plugin.generation());
    // The switch also takes away the file that earlier rounds wrote.
    plugin.tracking().schema = Schema::missing;
    sim().advance(0.1);
    EXPECT_FALSE(std::filesystem::exists(file("Kestrune.tracked-exclusions-schema")));
    // The error file changes during the call itself; no round is needed to write or remove it.
    plugin.setErrorFile("Tracking stopped");
    EXPECT_EQ(read("Kestrune.tracked-error"), "Tracking stopped");
    plugin.setErrorFile(std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file("Kestrune.tracked-error")));
}

TEST_F(SimulatedPluginTrackingTest, RecordingOptionsAreRecordedWhenTheyChange) {
    write("Kestrune.tracked-recording-options", "v1\nG\n1.0\n1");
    // Three rounds read the same text, yet it counts as one change.
    sim().advance(0.3);
    EXPECT_EQ(plugin.recordingOptions(), "v1\nG\n1.0\n1");
    EXPECT_EQ(plugin.recordingOptionChanges(), 1);
    write("Kestrune.tracked-recording-options", "v1\nG\n2.0\n0");
    sim().advance(0.1);
    EXPECT_EQ(plugin.recordingOptionChanges(), 2);
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

// Runs one copy request per case: arrange sets the switches on a fresh answer, and check examines
// the text that was written for that request's nonce.
TEST_F(SimulatedPluginTrackingTest, ACopyTakenIsReportedForAnalyticsAfterItsDelayAsTheSwitchesShapeIt) {
    using Answer = Plugin::Tracking::AnalyticsResult;
    struct Case {
        const char* name;
        std::function<void(Answer&)> arrange;
        std::function<void(const std::string& text, const std::string& nonce)> check;
    };
    auto lines = [](const std::string& text) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            parts.push_back(text.substr(start, end - start));
        }
        parts.push_back(text.substr(start));
        return parts;
    };
    const std::string generation = plugin.generation();
    const Case cases[] = {
        {"valid", [](Answer&) {},
         [&](const std::string& text, const std::string& nonce) {
             auto parts = lines(text);
             ASSERT_EQ(parts.size(), 6u);
             EXPECT_EQ(parts[0], "v1");
             EXPECT_EQ(parts[1], generation);
             EXPECT_EQ(parts[2], nonce);
             // The check runs up to about half a second after the file was written, hence the
             // tolerance of one second.
             EXPECT_NEAR(std::stod(parts[3]), sim().clock().now(), 1);
             EXPECT_EQ(parts[4], "completed");
             EXPECT_EQ(parts[5], "3");
         }},
        {"partial and stale", [](Answer& a) { a.outcome = "partial"; a.switches.staleBy = 300; },
         [&](const std::string& text, const std::string&) {
             EXPECT_EQ(lines(text)[4], "partial");
             EXPECT_NEAR(std::stod(lines(text)[3]), sim().clock().now() - 300, 1);
         }},
        {"another operation", [](Answer& a) { a.otherOperation = true; },
         [&](const std::string& text, const std::string& nonce) { EXPECT_NE(lines(text)[2], nonce); }},
        {"generation in lower case", [](Answer& a) { a.generationOtherCase = true; },
         [&](const std::string& text, const std::string&) {
             EXPECT_NE(lines(text)[1], generation);
             // The text differs but parses to the same identifier, so a reader comparing strings
             // and one comparing parsed values would disagree here.
             EXPECT_TRUE(Uuid::parse(lines(text)[1]) == Uuid::parse(generation));
         }},
        {"carriage returns and a trailing break", [](Answer& a) { a.switches.carriageReturns = a.switches.trailingLineBreak = true; },
         [&](const std::string& text, const std::string&) {
             // Six lines and the empty piece after the final break make seven; the carriage return
             // stays at the end of each piece.
             EXPECT_EQ(lines(text).size(), 7u);
             EXPECT_EQ(lines(text)[0], "v1\r");
         }},
        {"oversized", [](Answer& a) { a.switches.oversized = true; },
         [&](const std::string& text, const std::string&) { EXPECT_GT(text.size(), 512u); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::error_code error;
        // Otherwise the previous case's result would already be there when the delay is checked.
        std::filesystem::remove(file(Plugin::kAnalyticsResultFile), error);
        plugin.tracking().analyticsResult = {};
        c.arrange(plugin.tracking().analyticsResult);
        // The counter completes the first group to eight digits and gives each request its own
        // nonce: A1111110, then A1111111. An eleventh case would make that group nine characters
        // long.
        const std::string nonce = "A111111" + std::to_string(n++) + "-2222-4333-8444-555555555555";
        write("Kestrune.tracked-request", "dispatch-v1\n" + nonce + "\n" + generation + "\nsync|0|0|0");
        sim().advance(0.1);
        EXPECT_FALSE(std::filesystem::exists(file(Plugin::kAnalyticsResultFile))) << c.name << ": not before its delay";
        sim().advance(0.5);
        std::string text = read(Plugin::kAnalyticsResultFile);
        // Stops here if nothing was written, since the checks index into the lines without looking
        // at their number.
        ASSERT_NE(text, "<none>") << c.name;
        c.check(text, nonce);
    }
    // An answer without a delay is never written, however long the test waits.
    plugin.tracking().analyticsResult.delay.reset();
    std::error_code error;
    std::filesystem::remove(file(Plugin::kAnalyticsResultFile), error);
    write("Kestrune.tracked-request", "dispatch-v1\nB1111111-2222-4333-8444-555555555555\n" + generation + "\nsync|0|0|0");
    sim().advance(5);
    EXPECT_FALSE(std::filesystem::exists(file(Plugin::kAnalyticsResultFile))) << "never written";
}

}  // namespace
}  // namespace kestrune
