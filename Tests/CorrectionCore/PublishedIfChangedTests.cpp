/*
 * Checks a value wrapper that tells its owner's subscribers about a write when the value really
 * differs, and does so before the new value is stored. The fields of one model announce through
 * that model's single publisher, so a subscriber learns that something will change but not which
 * field. Subscribers are called in the order they subscribed, and resetting a handle ends its
 * subscription, even in the middle of an announcement.
 */
#include "CorrectionCore/PublishedIfChanged.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

// Each field is handed *this, which ties it to the shared publisher. The types cover plain values,
// an optional and a list that can be edited in place.
struct Companion : ObservableObject {
    PublishedIfChanged<bool> enabled{*this, false};
    PublishedIfChanged<std::string> message{*this, "ready"};
    PublishedIfChanged<double> exposure{*this, 0.5};
    PublishedIfChanged<std::optional<double>> lockedLevel{*this, std::nullopt};
    PublishedIfChanged<std::vector<int>> recorded{*this, {1, 2}};
};

// Records each announcement together with what the model held while it was sent.
struct Recorder {
    // The callback captures this, so a Recorder must stay where it was built. The subscription is
    // declared last and therefore destroyed first, before the vector its callback writes to.
    explicit Recorder(Companion& model)
        : model(model), subscription(model.objectWillChange().subscribe([this] {
              seen.push_back(this->model.message.get() + "|" + std::to_string(this->model.recorded->size()));
          })) {}
    Companion& model;
    std::vector<std::string> seen;
    ObserverHandle subscription;
};

TEST(PublishedIfChangedTest, AnnouncesOnlyRealChangesBeforeStoringThem) {
    Companion model;
    Recorder recorder(model);
    EXPECT_TRUE(recorder.seen.empty());  // initial values announce nothing

    model.message = "ready";
    EXPECT_TRUE(recorder.seen.empty());

    model.message = "locked";
    ASSERT_EQ(recorder.seen, (std::vector<std::string>{"ready|2"}));  // the old value during the announcement
    EXPECT_EQ(model.message.get(), "locked");

    model.message.set("locked");
    EXPECT_EQ(recorder.seen.size(), 1u);
}

TEST(PublishedIfChangedTest, WritesOfEachKindAnnounceExactlyWhenTheValueDiffers) {
    Companion model;
    int announcements = 0;
    auto subscription = model.objectWillChange().subscribe([&] { ++announcements; });
    struct Step {
        const char* what;
        std::function<void()> write;
        int announced;
    };
    // The steps share one model and run in order, each starting from the value the last one left:
    // "same optional number" needs the 0.0 stored just before it. Going from none to 0.0 counts as
    // a change, and an edit that removes nothing does not, because the values are compared and not
    // the calls.
    const Step steps[] = {
        {"same bool", [&] { model.enabled = false; }, 0},
        {"other bool", [&] { model.enabled = true; }, 1},
        {"same number", [&] { model.exposure = 0.5; }, 0},
        {"other number", [&] { model.exposure = 0.25; }, 1},
        {"none to none", [&] { model.lockedLevel = std::nullopt; }, 0},
        {"none to number", [&] { model.lockedLevel = 0.0; }, 1},
        {"same optional number", [&] { model.lockedLevel = 0.0; }, 0},
        {"number to none", [&] { model.lockedLevel = std::nullopt; }, 1},
        {"remove an absent element",
         [&] { model.recorded.modify([](auto& list) { std::erase(list, 7); }); }, 0},
        {"append", [&] { model.recorded.modify([](auto& list) { list.push_back(3); }); }, 1},
        {"rewrite the same list", [&] { model.recorded = std::vector<int>{1, 2, 3}; }, 0},
    };
    for (const auto& step : steps) {
        // The counter runs on through the steps, so each is judged by its difference.
        int before = announcements;
        step.write();
        EXPECT_EQ(announcements - before, step.announced) << step.what;
    }
    EXPECT_TRUE(model.enabled);
    EXPECT_EQ(model.exposure.get(), 0.25);
    EXPECT_EQ(model.lockedLevel.get(), std::nullopt);
    EXPECT_EQ(model.recorded.get(), (std::vector<int>{1, 2, 3}));
}

TEST(PublishedIfChangedTest, AnInPlaceChangeAnnouncesBeforeTheListChanges) {
    Companion model;
    Recorder recorder(model);
    // The subscriber still counts two elements, so the edit must not show in the stored list until
    // the announcement is over.
    model.recorded.modify([](auto& list) { list.push_back(9); });
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"ready|2"}));
    EXPECT_EQ(model.recorded.get(), (std::vector<int>{1, 2, 9}));
}

TEST(ObjectWillChangePublisherTest, SubscribersRunInOrderWhileTheirHandlesLive) {
    Companion model;
    std::vector<std::string> calls;
    auto a = model.objectWillChange().subscribe([&] { calls.push_back("a"); });
    auto b = model.objectWillChange().subscribe([&] { calls.push_back("b"); });
    auto c = model.objectWillChange().subscribe([&] { calls.push_back("c"); });
    model.enabled = true;
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));

    calls.clear();
    b.reset();
    model.enabled = false;
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(model.objectWillChange().subscriberCount(), 2u);
}

TEST(ObjectWillChangePublisherTest, ASubscriberEndedDuringAnAnnouncementIsSkipped) {
    Companion model;
    std::vector<std::string> calls;
    // Declared before the ender so that its callback can refer to it, but subscribed after it, so
    // that its turn would come later in the same announcement.
    ObserverHandle victim;
    auto ender = model.objectWillChange().subscribe([&] {
        calls.push_back("ender");
        victim.reset();
    });
    victim = model.objectWillChange().subscribe([&] { calls.push_back("victim"); });
    model.enabled = true;
    // The publisher has to notice during the round that a later subscriber is gone; calling
    // everyone who was there at the start would add "victim".
    EXPECT_EQ(calls, (std::vector<std::string>{"ender"}));
    EXPECT_EQ(model.objectWillChange().subscriberCount(), 1u);
}

}  // namespace
}  // namespace kestrune
