/*
 * Tests a cached bundle identifier of the front application, which is kept up to date through
 * FrontmostTracker. A simulated session launches and activates applications and posts malformed
 * notices. Activations on the main thread show in the cache at once, whereas one posted from
 * another thread reaches the tracker first and the cache only after the main queue has run.
 */
#include "Support/PlatformTest.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Observation/FrontmostApplication.hpp"
#include "Platform/SharedInstances.hpp"

#include <thread>

namespace kestrune {
namespace {

constexpr const char* kLightroomBundleID = "com.adobe.LightroomClassicCC7";

class FrontmostApplicationTest : public testing::PlatformTest {
protected:
    SimulatedSession& session() { return sim().session(); }
};

TEST_F(FrontmostApplicationTest, CreatingItFirstCreatesTheTrackerAndBothAgree) {
    // Launched before either shared object exists, so the identifier has to be read at creation
    // and cannot come from a notice.
    session().launchApplication(std::string(kLightroomBundleID), "Lightroom Classic");
    auto& front = FrontmostApplication::shared();
    EXPECT_EQ(front.bundleIdentifier(), std::optional<std::string>(kLightroomBundleID));
    // The test has asked only for the cache so far; the second instance is the tracker that it
    // brought into being.
    EXPECT_EQ(SharedInstances::count(), 2u);

    // The tracker has been listening since then: a notice naming nothing clears both.
    session().postMalformedActivation(MalformedUserInfo::wrongType);
    EXPECT_EQ(front.bundleIdentifier(), std::nullopt);
    EXPECT_EQ(FrontmostTracker::shared().application(), nullptr);
}

TEST_F(FrontmostApplicationTest, HoldsTheBundleIdentifierOfEachActivation) {
    auto& front = FrontmostApplication::shared();
    EXPECT_EQ(front.bundleIdentifier(), std::optional<std::string>(SimulatedSession::kFinderBundleIdentifier));

    session().launchApplication(std::string(kLightroomBundleID), "Lightroom Classic");
    EXPECT_EQ(front.bundleIdentifier(), std::optional<std::string>(kLightroomBundleID));

    // Without a bundle identifier the tracker still holds the application; the identifier is none.
    auto helper = session().launchApplication(std::nullopt, "Helper");
    // None here does not mean that nothing is in front, so code that needs that distinction must
    // ask the tracker.
    EXPECT_EQ(front.bundleIdentifier(), std::nullopt);
    EXPECT_EQ(FrontmostTracker::shared().application(), helper);

    for (auto kind : {MalformedUserInfo::missing, MalformedUserInfo::missingKey, MalformedUserInfo::wrongType}) {
        session().clearFrontmost();  // so that the next activation is posted
        session().activateApplication(session().findRunning(kLightroomBundleID));
        // Makes sure the identifier is set again before each malformed notice. Otherwise the none
        // left by the previous round would let the next check pass without proving anything.
        ASSERT_EQ(front.bundleIdentifier(), std::optional<std::string>(kLightroomBundleID));
        session().postMalformedActivation(kind);
        EXPECT_EQ(front.bundleIdentifier(), std::nullopt) << static_cast<int>(kind);
    }
}

TEST_F(FrontmostApplicationTest, NothingInFrontAtCreationIsNone) {
    // Has to come before the first call of shared(), because the starting value is taken at
    // creation.
    session().clearFrontmost();
    EXPECT_EQ(FrontmostApplication::shared().bundleIdentifier(), std::nullopt);
}

TEST_F(FrontmostApplicationTest, AnActivationPostedOffTheMainThreadArrivesOnTheMainQueue) {
    auto& front = FrontmostApplication::shared();
    // The last argument keeps the application from coming to the front, so the only activation is
    // the one posted by the thread below.
    auto lightroom = session().launchApplication(std::string(kLightroomBundleID), "Lightroom Classic", false);
    std::thread poster([&] { session().activateApplication(lightroom); });
    // Joining guarantees that the post is complete before the checks, so the old value seen in the
    // cache is due to the waiting main queue and not to a thread that has yet to run.
    poster.join();
    // The tracker took it on the posting thread; the main-thread cache waits for the main queue.
    EXPECT_EQ(FrontmostTracker::shared().application(), lightroom);
    EXPECT_EQ(front.bundleIdentifier(), std::optional<std::string>(SimulatedSession::kFinderBundleIdentifier));
    sim().settle();
    EXPECT_EQ(front.bundleIdentifier(), std::optional<std::string>(kLightroomBundleID));
}

}  // namespace
}  // namespace kestrune
