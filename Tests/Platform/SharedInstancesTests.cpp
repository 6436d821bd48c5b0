/*
 * Checks that shared instances are created on first use, belong to the installed platform and are
 * destroyed with it. Instances write their creation and end into a common log, which the tests
 * compare in order. The last test applies the same rule to objects released with deleteLater: they
 * must be gone before their test's platform is.
 */
#include "Support/PlatformTest.hpp"

#include "Platform/SharedInstances.hpp"

#include <QObject>

#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrune {
namespace {

// Outlives the instances, so their destructors can still write to it. It has no lock; the threaded
// test relies on the creation running once.
std::vector<std::string> events;

// A shared instance that records its life and the platform current at its end.
template <int N>
struct Recorded {
    explicit Recorded(Platform* platform) : createdOn(platform) { events.push_back("create " + std::to_string(N)); }
    ~Recorded() {
        // The check for an installed platform comes first, so current() is asked only when there
        // is one.
        events.push_back("destroy " + std::to_string(N) +
                         (Platform::isInstalled() && &Platform::current() == createdOn ? " on own platform" : " elsewhere"));
    }
    static Recorded& shared() {
        // The holder is static and stays for the whole process, while the instance in it is
        // replaced with each platform. Each N is a type of its own and so has its own holder.
        static SharedInstance<Recorded> instance;
        return instance.get([] { return std::make_shared<Recorded>(&Platform::current()); });
    }
    Platform* createdOn;
};

// Its end asks for another shared instance, which must not outlive the reset either.
struct AsksOnTheWayOut {
    // Runs during a reset and so registers a new instance while others are being ended.
    ~AsksOnTheWayOut() { Recorded<9>::shared(); }
    static AsksOnTheWayOut& shared() {
        static SharedInstance<AsksOnTheWayOut> instance;
        return instance.get([] { return std::make_shared<AsksOnTheWayOut>(); });
    }
};

TEST(SharedInstancesTest, LiveWithTheInstalledPlatformAndEndNewestFirstWhileItIsCurrent) {
    events.clear();
    Recorded<1>* first = nullptr;
    {
        // The inner scope ends the platform before the log is read.
        SimulatedPlatform sim;
        first = &Recorded<1>::shared();
        Recorded<2>::shared();
        EXPECT_EQ(&Recorded<1>::shared(), first);
        EXPECT_EQ(SharedInstances::count(), 2u);
        EXPECT_EQ(first->createdOn, &sim.platform());
    }
    EXPECT_EQ(SharedInstances::count(), 0u);
    EXPECT_EQ(events, (std::vector<std::string>{"create 1", "create 2", "destroy 2 on own platform",
                                                "destroy 1 on own platform"}));

    // The next platform gets instances of its own.
    events.clear();
    SimulatedPlatform next;
    EXPECT_EQ(Recorded<1>::shared().createdOn, &next.platform());
    EXPECT_EQ(events, (std::vector<std::string>{"create 1"}));
}

TEST(SharedInstancesTest, InstancesCreatedWhileBeingResetEndToo) {
    SimulatedPlatform sim;
    AsksOnTheWayOut::shared();
    // A single pass over the instances known at the start would leave Recorded<9> behind and the
    // count at 1.
    SharedInstances::reset();
    EXPECT_EQ(SharedInstances::count(), 0u);
}

TEST(SharedInstancesTest, ConcurrentFirstUseCreatesOneInstance) {
    SimulatedPlatform sim;
    events.clear();
    constexpr int kThreads = 8;
    // Holds the threads back until all eight have arrived, so that their first calls overlap.
    std::latch ready(kThreads);
    std::vector<Recorded<3>*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            ready.arrive_and_wait();
            // Each thread writes its own element, so the vector needs no lock; the joins make the
            // results visible here.
            seen[static_cast<std::size_t>(i)] = &Recorded<3>::shared();
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(events, (std::vector<std::string>{"create 3"}));
    for (auto* instance : seen) EXPECT_EQ(instance, seen.front());
}

// Says, when it goes, whether a platform was still installed.
struct NotesItsEnd : QObject {
    // The result lives outside the object, since it is written by the destructor and read
    // afterwards.
    explicit NotesItsEnd(std::optional<bool>& ended) : ended_(ended) {}
    ~NotesItsEnd() override { ended_ = Platform::isInstalled(); }
    std::optional<bool>& ended_;
};

struct LetsAnObjectGoLater : testing::PlatformTest {
    // The object has no parent, so nothing but the deferred deletion can end it.
    explicit LetsAnObjectGoLater(std::optional<bool>& ended) { (new NotesItsEnd(ended))->deleteLater(); }
    // The base leaves this pure virtual; an empty body lets the fixture be created directly, as a
    // plain object.
    void TestBody() override {}
};

TEST(PlatformTestEnd, WhatATestLetGoWithDeleteLaterGoesAtItsEndWhileItsPlatformIsInstalled) {
    std::optional<bool> ended;
    { LetsAnObjectGoLater test(ended); }
    // No value means the object was never deleted; false would mean it went after the platform.
    ASSERT_TRUE(ended.has_value()) << "left for the next test's event processing";
    EXPECT_TRUE(*ended);
}

}  // namespace
}  // namespace kestrune
