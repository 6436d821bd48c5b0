/*
 * Checks how an update's install is held back while Lightroom runs, and how Lightroom is opened
 * again after the update. The first group drives a hand-off through plain callbacks that write to
 * one ordered log, so an expectation on the log covers both what happened and in which order. The
 * second group stores a record with prepare and asks authorized about it at a fixed time, looking
 * at the answer and at whether the record survives. The last group runs resumeAfterPluginUpdate on
 * a simulated platform, where the record, the bundle's build, the plug-in and a running Lightroom
 * together decide the result.
 */
#include "Kestrune/Updates/LightroomUpdateHandoff.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Updates/UpdateLightroomReturn.hpp"
#include "Kestrune/Connection/PluginInstaller.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/UpdateFixtures.hpp"
#include "Support/BuildPaths.hpp"

#include <string>
#include <vector>

namespace kestrune {
namespace {

using State = LightroomUpdateHandoff::State;

// A hand-off over a Lightroom that runs while `running` says so, a question answered with
// `answer`, and a log of what happened in order.
struct HandoffRig {
    // The hand-off reads this through a callback, so a test can change it halfway through a
    // sequence.
    bool running = true;
    bool answer = false;
    // Runs inside the question, after "ask" is logged and before the answer is returned. It stands
    // in for events that arrive while the user is still deciding.
    std::function<void()> whileAsking;
    std::vector<std::string> log;
    // The callbacks capture this rig's address, so a rig must stay where it was built; a copy
    // would carry callbacks that still point at the first one. Being declared last, the hand-off
    // is built after the fields its callbacks use and destroyed before them.
    LightroomUpdateHandoff handoff{[this] { return running; },
                                   [this] {
                                       log.push_back("ask");
                                       if (whileAsking) whileAsking();
                                       return answer;
                                   },
                                   [this] { log.push_back("quit"); },
                                   [this](State state) { log.push_back(toString(state)); }};
    // The log entry is the only trace a continuation leaves, so the name shows which one ran and
    // how often. Only the pointer is captured, so the text must outlive the continuation, as a
    // string literal does.
    std::function<void()> continuation(const char* name) {
        return [this, name] { log.push_back(name); };
    }
    using Log = std::vector<std::string>;
};

TEST(LightroomUpdateHandoffTest, HoldsOnlyWhileLightroomRuns) {
    HandoffRig rig;
    rig.running = false;
    // A false return means that nothing was held: completion stays empty, no state is reported,
    // and the hand-off does not call the continuation itself.
    EXPECT_FALSE(rig.handoff.postpone(rig.continuation("install")));
    EXPECT_TRUE(rig.log.empty()) << "nothing reported";
    EXPECT_FALSE(rig.handoff.completion);

    rig.running = true;
    EXPECT_TRUE(rig.handoff.postpone(rig.continuation("first")));
    // Set by hand so that the reset is visible; without it the flag could already be false and the
    // check after the second hold would prove nothing.
    rig.handoff.promptOffered = true;
    EXPECT_TRUE(rig.handoff.postpone(rig.continuation("second")));
    EXPECT_FALSE(rig.handoff.promptOffered) << "a new hold offers the question again";
    rig.handoff.resumeIfSafe();
    EXPECT_EQ(rig.log, (HandoffRig::Log{"waiting", "waiting"})) << "Lightroom still runs";
    rig.running = false;
    // Two calls on purpose: the first releases the held continuation, the second must find nothing
    // left to run and report no second "idle".
    rig.handoff.resumeIfSafe();
    rig.handoff.resumeIfSafe();
    EXPECT_EQ(rig.log, (HandoffRig::Log{"waiting", "waiting", "idle", "second"}))
        << "idle before the continuation; the first was dropped; it runs once";
}

TEST(LightroomUpdateHandoffTest, TheQuestionAndItsAnswers) {
    struct Case {
        const char* name;
        bool closedBefore;   // Lightroom closed before the question
        bool answer;
        bool closesWhileAsking;
        HandoffRig::Log expected;
    };
    // In the "yes" row the log ends at "quit": agreeing only asks Lightroom to leave, and the
    // install does not run while Lightroom is still there. In the last two rows Lightroom is gone
    // before the answer arrives, so the install runs once whichever answer follows, and no quit is
    // requested.
    const Case cases[] = {
        {"already closed: no question", true, false, false, {"waiting", "idle", "install"}},
        {"later", false, false, false, {"waiting", "ask"}},
        {"yes", false, true, false, {"waiting", "ask", "requestingQuit", "quit"}},
        {"closed while asked, then yes", false, true, true, {"waiting", "ask", "idle", "install"}},
        {"closed while asked, then later", false, false, true, {"waiting", "ask", "idle", "install"}},
    };
    for (const auto& c : cases) {
        HandoffRig rig;
        rig.answer = c.answer;
        ASSERT_TRUE(rig.handoff.postpone(rig.continuation("install")));
        // Changed only after the hold, because postpone refuses when Lightroom is already closed
        // and the assertion above would fail.
        rig.running = !c.closedBefore;
        rig.whileAsking = [&] {
            if (!c.closesWhileAsking) return;
            rig.running = false;
            rig.handoff.resumeIfSafe();  // a termination notice while the question is up
        };
        rig.handoff.presentPrompt();
        EXPECT_EQ(rig.log, c.expected) << c.name;
        // Checked in every row, as the flag has to be cleared on each way out, including the one
        // that never asks.
        EXPECT_FALSE(rig.handoff.presenting) << c.name;
    }
}

TEST(LightroomUpdateHandoffTest, AContinuationDroppedWhileAskingEndsTheQuestionQuietly) {
    HandoffRig rig;
    rig.answer = true;
    ASSERT_TRUE(rig.handoff.postpone(rig.continuation("install")));
    // The answer is yes, so only the missing continuation keeps "requestingQuit" and "quit" out of
    // the log. Lightroom must not be closed for an install that no longer exists.
    rig.whileAsking = [&] { rig.handoff.completion = nullptr; };  // the cycle was aborted meanwhile
    rig.handoff.presentPrompt();
    EXPECT_EQ(rig.log, (HandoffRig::Log{"waiting", "ask"}));
    rig.handoff.presentPrompt();
    EXPECT_EQ(rig.log.size(), 2u) << "nothing held: no question";
}

class UpdateLightroomReturnTest : public testing::PlatformTest {
protected:
    UpdateLightroomReturn& record() { return UpdateLightroomReturn::shared(); }
    // Looks at the defaults directly, because authorized has two effects that the tests tell
    // apart: the answer it gives and the removal of a record that has run out.
    bool stored() { return defaults().contains(UpdateLightroomReturn::kKey); }
};

TEST_F(UpdateLightroomReturnTest, TheRecordIsValidWithinItsWindowForItsVersionAndChannel) {
    // A fixed time makes the edges of the window exact; a double holds half seconds at this size
    // without rounding.
    const double now = 1'800'000'000;
    struct Case {
        const char* name;
        double created;
        std::optional<std::string> recordedChannel;
        std::string version;
        std::optional<std::string> channel;
        bool authorized;
        bool kept;
    };
    // Both edges of the window count as inside: a record may lie 2 seconds ahead or 86400 seconds
    // back, while 2.5 ahead or 86400.5 back is refused and removed. A wrong version or channel is
    // refused too, but that record stays, since it may still match another question. A record
    // without a channel matches whichever channel is asked for; one with a channel does not match
    // a question without one.
    const Case cases[] = {
        {"now", now, "stable", "200", "stable", true, true},
        {"2 s ahead", now + 2, "stable", "200", "stable", true, true},
        {"2.5 s ahead", now + 2.5, "stable", "200", "stable", false, false},
        {"a day old", now - 86400, "stable", "200", "stable", true, true},
        {"older", now - 86400.5, "stable", "200", "stable", false, false},
        {"another version", now, "stable", "199", "stable", false, true},
        {"another channel", now, "beta", "200", "stable", false, true},
        {"channel written Beta", now, "beta", "200", "Beta", false, true},
        {"no channel recorded", now, std::nullopt, "200", "beta", true, true},
        {"no channel given", now, "stable", "200", std::nullopt, false, true},
        {"a channel that is not one", now, "nightly", "200", "nightly", true, true},
    };
    for (const auto& c : cases) {
        // Each row writes a whole new record over the one before, so a record that was kept, or
        // its channel, cannot leak into the next row.
        record().prepare("200", c.recordedChannel, c.created);
        ASSERT_TRUE(stored()) << c.name;
        EXPECT_EQ(record().authorized(c.version, c.channel, now), c.authorized) << c.name;
        EXPECT_EQ(stored(), c.kept) << c.name;
    }
    // "nightly" is not kept as a channel, so the record matches any channel.
    record().prepare("200", std::string("nightly"), now);
    EXPECT_FALSE(defaults().dictionary(UpdateLightroomReturn::kKey)->count("channel"));
    // An empty version records nothing.
    defaults().remove(UpdateLightroomReturn::kKey);
    record().prepare("", std::string("stable"), now);
    EXPECT_FALSE(stored());
}

TEST_F(UpdateLightroomReturnTest, ARecordOfTheWrongTypesIsRemoved) {
    const double now = 1'800'000'000;
    // The values are not converted: a time written as text or a version written as a number is
    // refused even though it reads the same. The last two rows each lack one of the two required
    // fields.
    const PlistValue::Dictionary records[] = {
        {{"version", "200"}, {"created", "1800000000"}},
        {{"version", 200}, {"created", now}},
        {{"created", now}},
        {{"version", "200"}},
    };
    for (const auto& r : records) {
        // Written past prepare, so that authorized meets shapes that prepare would not have
        // stored.
        defaults().set(UpdateLightroomReturn::kKey, PlistValue(r));
        EXPECT_FALSE(record().authorized("200", std::string("stable"), now));
        EXPECT_FALSE(stored());
    }
    // A channel that is not text matches only when no channel is given.
    defaults().set(UpdateLightroomReturn::kKey,
                   PlistValue(PlistValue::Dictionary{{"version", "200"}, {"created", now}, {"channel", 1}}));
    // This refusal has to leave the record in place, since the next call asks about the same one.
    EXPECT_FALSE(record().authorized("200", std::string("stable"), now));
    EXPECT_TRUE(record().authorized("200", std::nullopt, now));
    // A value that is not a dictionary is not a record.
    defaults().set(UpdateLightroomReturn::kKey, PlistValue("200"));
    EXPECT_FALSE(record().authorized("200", std::string("stable"), now));
}

// The relaunched application: the bundled plug-in installed (the correction module is ready) and
// the record written by the run before.
class LightroomReturnAtLaunchTest : public testing::PlatformTest {
protected:
    LightroomReturnAtLaunchTest() : testing::PlatformTest(options()) {
        sim().lightroom().install();
        auto installed = PluginInstaller::bundled().install(std::string("14.1"), [] { return false; });
        // An EXPECT, because the fatal ASSERT macros return from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(installed.ok());
    }
    // Static because it is called to build the argument of the base class, before there is an
    // object whose members it could use.
    static SimulatedPlatform::Options options() {
        SimulatedPlatform::Options o;
        o.bundle = kestrune::testing::builtBundle();
        return o;
    }
    void approve(const std::string& version, const std::string& channel = "stable") {
        // Stamped with the platform's own clock, so the record is fresh and its age does not
        // decide these tests.
        UpdateLightroomReturn::shared().prepare(version, channel, platform().clock.now());
    }
};

TEST_F(LightroomReturnAtLaunchTest, ReopensLightroomForTheRecordedBuild) {
    auto& bundle = platform().mainBundle;
    // If both texts were equal, a record holding the display version would match as well, and the
    // next test could not tell the two apart.
    ASSERT_NE(bundle.buildVersion(), bundle.shortVersion()) << "the fixture needs a build unlike its display version";
    approve(bundle.buildVersion());
    UpdateLightroomReturn::shared().resumeAfterPluginUpdate();
    EXPECT_TRUE(sim().lightroom().isRunning()) << "the record keeps the build, which is what is compared";
    EXPECT_FALSE(defaults().contains(UpdateLightroomReturn::kKey));
}

TEST_F(LightroomReturnAtLaunchTest, LeavesLightroomAloneOtherwise) {
    auto& bundle = platform().mainBundle;
    // The display version is not what the record holds.
    approve(bundle.shortVersion());
    UpdateLightroomReturn::shared().resumeAfterPluginUpdate();
    EXPECT_FALSE(sim().lightroom().isRunning());
    EXPECT_TRUE(defaults().contains(UpdateLightroomReturn::kKey)) << "another version: the record stays";

    // A beta record on a stable build.
    approve(bundle.buildVersion(), "beta");
    // The version matches this time, so the channel alone holds Lightroom back.
    UpdateLightroomReturn::shared().resumeAfterPluginUpdate();
    EXPECT_FALSE(sim().lightroom().isRunning());

    // The correction module is not ready: the record stays for a later launch.
    approve(bundle.buildVersion());
    // The record written just above is valid in version, channel and age; removing the installed
    // plug-in is the only thing that stops the return.
    std::filesystem::remove_all(PluginInstaller::bundled().destination());
    UpdateLightroomReturn::shared().resumeAfterPluginUpdate();
    EXPECT_FALSE(sim().lightroom().isRunning());
    EXPECT_TRUE(defaults().contains(UpdateLightroomReturn::kKey));
}

TEST_F(LightroomReturnAtLaunchTest, ARunningLightroomIsNotOpenedAgain) {
    sim().lightroom().start();
    // The list is compared before and after, because isRunning would be true whether or not a
    // second launch took place.
    const auto launchedBefore = platform().workspace.runningApplications(LightroomClassic::kBundleIdentifier);
    approve(platform().mainBundle.buildVersion());
    UpdateLightroomReturn::shared().resumeAfterPluginUpdate();
    EXPECT_EQ(platform().workspace.runningApplications(LightroomClassic::kBundleIdentifier), launchedBefore);
    EXPECT_FALSE(defaults().contains(UpdateLightroomReturn::kKey)) << "used up";
}

}  // namespace
}  // namespace kestrune
