/*
 * Checks that the shared tracker names the application in front, from its creation through later
 * activations. The tracker takes its first answer from the session when shared is first called, so
 * what a test does before that call decides the starting value. After that, activations delivered
 * by the session replace the answer, and one that names no application clears it. The last test
 * reads from several threads while the main thread keeps switching between two applications.
 */
#include "Support/PlatformTest.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace kestrune {
namespace {

constexpr const char* kLightroom = "com.adobe.LightroomClassicCC7";

class FrontmostTrackerTest : public testing::PlatformTest {
protected:
    SimulatedSession& session() { return sim().session(); }
};

TEST_F(FrontmostTrackerTest, StartsWithTheFrontmostApplicationAndFollowsActivations) {
    auto finder = session().findRunning(SimulatedSession::kFinderBundleIdentifier);
    auto& tracker = FrontmostTracker::shared();
    // No activation has been sent yet, so this answer comes from the session's state at creation.
    EXPECT_EQ(tracker.application(), finder);

    auto lightroom = session().launchApplication(std::string(kLightroom), "Lightroom Classic");
    EXPECT_EQ(tracker.application(), lightroom);

    // An application without a bundle identifier is tracked like any other.
    auto helper = session().launchApplication(std::nullopt, "Helper");
    // ASSERT stops the test on a mismatch, because the next line dereferences the answer.
    ASSERT_EQ(tracker.application(), helper);
    EXPECT_EQ(tracker.application()->bundleIdentifier(), std::nullopt);

    session().activateApplication(finder);
    EXPECT_EQ(tracker.application(), finder);
}

TEST_F(FrontmostTrackerTest, NothingInFrontAtCreationAnswersNoneUntilAnActivation) {
    // Has to come before the first call to shared, since the tracker reads the front application
    // when it is created.
    session().clearFrontmost();
    auto& tracker = FrontmostTracker::shared();
    EXPECT_EQ(tracker.application(), nullptr);
    auto lightroom = session().launchApplication(std::string(kLightroom), "Lightroom Classic");
    EXPECT_EQ(tracker.application(), lightroom);
}

TEST_F(FrontmostTrackerTest, AnActivationThatNamesNoApplicationLeavesNone) {
    for (auto kind : {MalformedUserInfo::missing, MalformedUserInfo::missingKey, MalformedUserInfo::wrongType}) {
        auto lightroom = session().launchApplication(std::string(kLightroom), "Lightroom Classic");
        // A known application is in place first, so the null answer below shows that the malformed
        // activation cleared it.
        ASSERT_EQ(FrontmostTracker::shared().application(), lightroom);
        session().postMalformedActivation(kind);
        EXPECT_EQ(FrontmostTracker::shared().application(), nullptr) << static_cast<int>(kind);
        // Ends this round's application so that the next kind starts with a new launch.
        session().terminateApplication(lightroom);
    }
}

// Readers on other threads see the old or the new application, whole, while the main thread
// delivers activations. The first read, from a background thread, also creates the tracker.
TEST_F(FrontmostTrackerTest, BackgroundReadersSeeWholeApplicationsWhileActivationsArrive) {
    auto finder = session().findRunning(SimulatedSession::kFinderBundleIdentifier);
    auto lightroom = session().launchApplication(std::string(kLightroom), "Lightroom Classic");
    // Addresses and process identifiers are stored under the same index, before the threads start,
    // so readers compare against values that no longer change.
    const RunningApplication* expected[] = {finder.get(), lightroom.get()};
    const int pids[] = {finder->processIdentifier(), lightroom->processIdentifier()};

    constexpr int kReaders = 4;
    constexpr int kActivations = 2000;
    // Counts the four readers and the main thread, five in all. A reader checks once before it
    // arrives, so the tracker has been created and read from the background before the first
    // switch.
    std::latch started(kReaders + 1);
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&] {
            auto check = [&] {
                // One answer is used for both comparisons; asking twice could mix two applications
                // across a switch. A null answer matches no address, so it is counted as bad
                // without being dereferenced.
                auto app = FrontmostTracker::shared().application();
                bool known = false;
                for (int i = 0; i < 2; ++i) {
                    if (app.get() == expected[i] && app->processIdentifier() == pids[i]) known = true;
                }
                if (!known) bad.fetch_add(1);
            };
            check();
            started.arrive_and_wait();
            while (!done.load()) check();
        });
    }
    started.arrive_and_wait();
    // Even rounds bring Finder forward and odd rounds the other application. The last round is
    // 1999, which is odd, and this fixes the answer expected at the end.
    for (int i = 0; i < kActivations; ++i) session().activateApplication(i % 2 ? lightroom : finder);
    // Must be set before the joins, because the readers loop until they see it.
    done.store(true);
    for (auto& reader : readers) reader.join();

    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(FrontmostTracker::shared().application(), lightroom);
}

}  // namespace
}  // namespace kestrune
