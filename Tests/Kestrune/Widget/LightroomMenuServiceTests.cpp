/*
 * Drives the menu service against a simulated Lightroom and plug-in on virtual time. A command
 * leaves the service as a line in the file "Kestrune.command", which the plug-in takes once
 * simulated time moves on; results are read back from the service's status, isError and
 * isUpdatingAI and from the hint. Checks on the file's text therefore come before the next
 * advance, and checks on what the plug-in received come after one. Several tests run their cases
 * in sequence on one service, so the order of those cases matters.
 */
#include "Kestrune/Interface/TopHintPanel.hpp"
#include "Kestrune/Sync/SyncClickFeedback.hpp"
#include "Kestrune/Widget/TrackedEditsTest.hpp"

#include <QLabel>

namespace kestrune {
namespace {

using MenuService = LightroomMenuService;
using AIUpdate = SimulatedLightroomPlugin::Tracking::AIUpdate;

class LightroomMenuServiceTest : public testing::TrackedEditsTest {
protected:
    MenuService service;
};

// The cases build on each other, since the test undoes nothing between them: the module is still
// "library" and the generation still malformed when Lightroom quits. The last case therefore also
// shows that a closed Lightroom gives the Develop message rather than the "not responding" one.
TEST_F(LightroomMenuServiceTest, TheDevelopCheckNamesWhyACommandCannotRunAndShowsItForThreeSeconds) {
    struct Case {
        const char* why;
        std::function<void()> arrange;
        const char* status;
    };
    const Case cases[] = {
        {"Develop open", [] {}, ""},
        {"another module", [this] { lightroom().setModule("library"); }, MenuService::kDevelopOnlyMessage},
        {"no module record for this run",
         [this] { plugin().switches(Plugin::Record::module).foreignGeneration = true; }, MenuService::kNotRespondingMessage},
        {"no generation", [this] { plugin().switches(Plugin::Record::generation).malformed = true; }, MenuService::kNotRespondingMessage},
        {"Lightroom closed", [this] { lightroom().quit(); }, MenuService::kDevelopOnlyMessage},
    };
    for (const auto& c : cases) {
        service.status = "";
        service.isError = false;
        c.arrange();
        // Lets the plug-in write its records with the new arrangement before the check reads them.
        sim().advance(0.15);
        const bool allowed = service.allowDevelopAction();
        EXPECT_EQ(allowed, std::string(c.status).empty()) << c.why;
        EXPECT_EQ(service.status.get(), c.status) << c.why;
        EXPECT_EQ(service.isError.get(), !allowed) << c.why;
        if (!allowed) {
            EXPECT_EQ(hint(), c.status) << c.why;
            sim().advance(3.1);
            EXPECT_EQ(hint(), "") << c.why << ": gone after 3 s";
        }
    }
}

TEST_F(LightroomMenuServiceTest, ACommandWordIsWrittenForThePluginAndClearsAnEarlierMessage) {
    service.status = "old message";
    service.isError = true;
    service.perform(MenuService::Command::autoExposure);
    EXPECT_EQ(read("Kestrune.command"), "autoExposure\n");
    EXPECT_EQ(service.status.get(), "");
    EXPECT_FALSE(service.isError.get());
    sim().advance(0.15);
    EXPECT_EQ(plugin().commands(), std::vector<std::string>{"autoExposure"}) << "the plug-in took it";
    EXPECT_FALSE(exists("Kestrune.command"));
    // The widget hears of every outcome, also one that leaves the status as it was.
    int announcements = 0;
    auto subscription = service.objectWillChange().subscribe([&] { ++announcements; });
    service.perform(MenuService::Command::autoExposure);
    EXPECT_EQ(announcements, 2) << "status and isError, both unchanged";
    subscription.reset();

    // The key-action engine's words reach the same commands; other words do nothing.
    service.perform(std::string_view("uprightOff"));
    EXPECT_EQ(read("Kestrune.command"), "uprightOff\n");
    service.perform(std::string_view("recordedSync"));
    // No time has passed since "uprightOff" was written, so the plug-in has not taken the file,
    // and its unchanged text proves that the unknown word wrote nothing.
    EXPECT_EQ(read("Kestrune.command"), "uprightOff\n");

    // A file that cannot be replaced.
    std::filesystem::remove(exchange() / "Kestrune.command");
    // A directory under the file's name makes the write fail. The file has to go first, or the
    // directory could not be created.
    std::filesystem::create_directory(exchange() / "Kestrune.command");
    service.perform(MenuService::Command::save);
    EXPECT_EQ(service.status.get(), MenuService::kNoContactMessage);
    EXPECT_TRUE(service.isError.get());
}

TEST_F(LightroomMenuServiceTest, CloseAdjustSkipsTheDevelopCheckButNeedsLightroom) {
    lightroom().quit();
    service.perform(MenuService::Command::closeAdjust);
    EXPECT_EQ(service.status.get(), MenuService::kLightroomNotRunningMessage);
    service.perform(MenuService::Command::autoExposure);
    EXPECT_EQ(service.status.get(), MenuService::kDevelopOnlyMessage) << "the Develop check comes first";
    EXPECT_FALSE(exists("Kestrune.command"));
}

TEST_F(LightroomMenuServiceTest, RawSyncLinesPulseTheAcknowledgementExceptInternalOnes) {
    const std::pair<const char*, bool> lines[] = {
        {"sync:Exposure2012", true}, {"sync:@block:basic", true}, {"sync:_probe", false},
        {"sync:updateAISettings", false}, {"adjust", false},
    };
    for (const auto& [line, pulses] : lines) {
        sim().advance(1);  // any earlier pulse is over
        ASSERT_FALSE(SyncClickFeedback::shared().active());
        service.performRaw(line);
        EXPECT_EQ(read("Kestrune.command"), std::string(line) + "\n");
        EXPECT_EQ(SyncClickFeedback::shared().active(), pulses) << line;
    }
    service.status = "kept";
    lightroom().quit();
    // Removes the loop's last line, which the plug-in has had no time to take; otherwise the check
    // for a dropped line would find that old file.
    std::filesystem::remove(exchange() / "Kestrune.command");
    service.performRaw("sync:Exposure2012");
    EXPECT_FALSE(exists("Kestrune.command")) << "dropped while Lightroom is closed";
    EXPECT_EQ(service.status.get(), "kept");
}

TEST_F(LightroomMenuServiceTest, AnAIUpdateEndsWithThePluginsAnswer) {
    struct Case {
        AIUpdate answer;
        double wait;
        const char* status;
    };
    const Case cases[] = {
        {AIUpdate::done, 1, ""},
        {AIUpdate::failed, 1, MenuService::kAIUpdateFailedMessage},
        {AIUpdate::none, 30.5, MenuService::kNoResponseMessage},
    };
    for (const auto& c : cases) {
        plugin().tracking().aiUpdate = c.answer;
        service.status = "";
        service.updateAISettings();
        EXPECT_TRUE(service.isUpdatingAI.get());
        sim().advance(0.3);
        // This call must be ignored while the first update runs: the count of three commands for
        // three cases at the end depends on it.
        service.updateAISettings();  // one update at a time
        // Brings the total to the case's wait, for example 0.3 + 30.2 = 30.5 s for a missing
        // answer, just past the 30 s limit.
        sim().advance(c.wait - 0.3);
        EXPECT_FALSE(service.isUpdatingAI.get()) << c.status;
        EXPECT_EQ(service.status.get(), c.status);
        EXPECT_EQ(service.isError.get(), std::string(c.status) != "");
        EXPECT_FALSE(service.aiUpdateTimer);
    }
    EXPECT_EQ(plugin().commands().size(), 3u);
}

TEST_F(LightroomMenuServiceTest, AStuckUpdateWaitsWhileThePluginLivesAndEndsWhenItStopsOrRestarts) {
    plugin().tracking().aiUpdate = AIUpdate::stuck;
    service.updateAISettings();
    // Twice the 30 s after which a plug-in without any answer is given up, so that limit no longer
    // applies once "running" was seen.
    sim().advance(60);
    EXPECT_TRUE(service.isUpdatingAI.get()) << "\"running\" with a live heartbeat waits without a limit";

    plugin().switches(Plugin::Record::state).silent = true;
    // 14.5 s of silence is still short of the 15 s limit; the further second makes 15.5 s and ends
    // the wait.
    sim().advance(14.5);
    EXPECT_TRUE(service.isUpdatingAI.get());
    sim().advance(1);
    EXPECT_FALSE(service.isUpdatingAI.get()) << "the heartbeat is 15 s old";
    EXPECT_EQ(service.status.get(), MenuService::kNoResponseMessage);

    plugin().switches(Plugin::Record::state).silent = false;
    service.updateAISettings();
    sim().advance(1);
    ASSERT_TRUE(service.isUpdatingAI.get());
    plugin().startNewRun();
    sim().advance(0.3);
    EXPECT_FALSE(service.isUpdatingAI.get()) << "the plug-in started another run";
    EXPECT_EQ(service.status.get(), MenuService::kNoResponseMessage);

    // Clears the message of the restart, so that the empty status at the end proves that quitting
    // wrote none.
    service.status = "";
    service.updateAISettings();
    sim().advance(1);
    ASSERT_TRUE(service.isUpdatingAI.get());
    lightroom().quit();
    sim().advance(0.3);
    EXPECT_FALSE(service.isUpdatingAI.get()) << "Lightroom quit";
    EXPECT_EQ(service.status.get(), "") << "ends without a message: the plug-in had answered";
}

TEST_F(LightroomMenuServiceTest, AStateWithALineBreakIsNoAnswerAndTheWaitEndsAfterThirtySecondsSilently) {
    plugin().tracking().aiUpdate = AIUpdate::none;
    service.updateAISettings();
    sim().advance(0.2);
    // The simulated plug-in is set to give no answer, so the test writes one itself. The line
    // break alone keeps it from counting as "done".
    write("Kestrune.ai-update-state", "done\n");
    // 0.2 + 29.5 = 29.7 s is still within the limit, and another 0.6 s makes 30.3 s. Unlike a wait
    // without any answer, this one ends with no message.
    sim().advance(29.5);
    EXPECT_TRUE(service.isUpdatingAI.get());
    sim().advance(0.6);
    EXPECT_FALSE(service.isUpdatingAI.get());
    EXPECT_EQ(service.status.get(), "");
}

TEST_F(LightroomMenuServiceTest, AnUpdateOutsideDevelopOnlyExplains) {
    lightroom().setModule("library");
    sim().advance(0.15);
    service.updateAISettings();
    EXPECT_FALSE(service.isUpdatingAI.get());
    EXPECT_EQ(service.status.get(), MenuService::kDevelopOnlyMessage);
    sim().advance(0.3);
    EXPECT_TRUE(plugin().commands().empty());
}

}  // namespace
}  // namespace kestrune
