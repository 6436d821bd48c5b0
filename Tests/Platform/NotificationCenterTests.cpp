/*
 * Posts notifications to observers filtered by name and sender, and checks on which thread and
 * when the callbacks run. Observers on the posting thread are called during the post; those on the
 * main queue are called at once from the main thread, but through the run loop when another thread
 * posts. The handle returned on adding keeps an observer registered.
 */
#include "Platform/NotificationCenter.hpp"
#include "Platform/VirtualTime.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace kestrune {
namespace {

class NotificationCenterTest : public ::testing::Test {
protected:
    // The order matters: the loop is built on the clock and the center on the loop, and they are
    // destroyed in reverse.
    VirtualClock clock;
    VirtualRunLoop loop{clock};
    NotificationCenter center{&loop};
};

TEST_F(NotificationCenterTest, ObserversFilterByNameAndSender) {
    int any = 0, named = 0, fromSender = 0;
    // Their values play no part; they only lend two distinct addresses to compare senders by.
    int sender = 0, other = 0;
    // An empty name and a null sender match everything, so this observer sees all three posts.
    auto a = center.addObserver("", nullptr, DeliveryQueue::postingThread, [&](const Notification&) { ++any; });
    auto b = center.addObserver("Kestrune.showSettings", nullptr, DeliveryQueue::postingThread, [&](const Notification&) { ++named; });
    auto c = center.addObserver("Kestrune.showSettings", &sender, DeliveryQueue::postingThread,
                                [&](const Notification&) { ++fromSender; });
    center.post("Kestrune.showSettings", &sender);
    center.post("Kestrune.showSettings", &other);
    center.post("Kestrune.stepAside");
    EXPECT_EQ(any, 3);
    EXPECT_EQ(named, 2);
    EXPECT_EQ(fromSender, 1);
}

TEST_F(NotificationCenterTest, AnObserverEndsWithItsHandle) {
    int seen = 0;
    auto handle = center.addObserver("n", nullptr, DeliveryQueue::postingThread, [&](const Notification&) { ++seen; });
    center.post("n");
    handle.reset();
    center.post("n");
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST_F(NotificationCenterTest, MainQueueDeliveryRunsAtOnceOnTheMainThreadAndLaterFromOthers) {
    std::vector<std::string> order;
    auto handle = center.addObserver("n", nullptr, DeliveryQueue::main, [&](const Notification& n) {
        EXPECT_TRUE(loop.isMainThread());
        order.push_back(std::any_cast<std::string>(n.userInfo.at("from")));
    });
    // The text is wrapped as std::string because any_cast needs the exact type and would throw for
    // a plain literal.
    center.post(Notification{"n", nullptr, {{"from", std::string("main")}}});
    // Joined before the check, so the post is over and its delivery is still waiting in the loop.
    std::thread([&] { center.post(Notification{"n", nullptr, {{"from", std::string("worker")}}}); }).join();
    EXPECT_EQ(order, std::vector<std::string>{"main"});
    loop.runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"main", "worker"}));

    // An observer removed before its queued delivery runs is not called.
    std::thread([&] { center.post(Notification{"n", nullptr, {{"from", std::string("late")}}}); }).join();
    handle.reset();
    loop.runUntilIdle();
    EXPECT_EQ(order.size(), 2u);
}

}  // namespace
}  // namespace kestrune
