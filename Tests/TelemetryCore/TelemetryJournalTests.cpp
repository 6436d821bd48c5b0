/*
 * Checks the two stores that hold telemetry events, the journal with its breadcrumbs and the
 * outbox with its daily quota, and the cache that spares them repeated encoding. Events enter
 * through append or enqueue, which apply the limits against the time passed in, and leave through
 * pruning, remove or clear. Many tests push events straight into the public vectors, to reach
 * states that those calls would prevent. Encoding and decoding carry the content over unchanged,
 * without applying the limits.
 */
#include "TelemetryCore/TelemetryJournal.hpp"
#include "TelemetryCore/TelemetryOutbox.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

constexpr double kHour = 3600;
constexpr double kDay = 86400;
// Day 20000 starts at hour 480000, and five more hours give 480005. The extra 30 s keep the time
// off an exact hour.
constexpr double kJournalNow = 20'000 * kDay + 5 * kHour + 30;  // hour H = 480005, day 20000

// Two events made with the same code and time still differ in their id, so the duplicate checks
// below cannot be resting on the id.
TelemetryEvent event(TelemetryCode code, double at = kJournalNow) {
    return TelemetryEvent(code, "1.0", {}, {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, at,
                          OperatingSystemVersion{14, 5, 0});
}

TEST(TelemetryJournalTest, BreadcrumbsKeepTheLastTwelveWithoutEqualNeighbours) {
    TelemetryJournal journal;
    // Thirteen different crumbs are added by number, 0 to 12, so none is skipped as a repeat and
    // number 0 is the one pushed out.
    for (int i = 0; i < 13; ++i) journal.crumb(static_cast<TelemetryCrumb>(i));
    ASSERT_EQ(journal.breadcrumbs.size(), 12u);
    EXPECT_EQ(journal.breadcrumbs.front(), static_cast<TelemetryCrumb>(1));

    TelemetryJournal neighbours;
    for (auto crumb : {TelemetryCrumb::syncBusy, TelemetryCrumb::syncBusy, TelemetryCrumb::syncIdle,
                       TelemetryCrumb::syncBusy, TelemetryCrumb::syncBusy}) {
        neighbours.crumb(crumb);
    }
    // A crumb is skipped only when it equals the one just before it; syncBusy may come back once
    // syncIdle has come between.
    EXPECT_EQ(neighbours.breadcrumbs,
              (std::vector{TelemetryCrumb::syncBusy, TelemetryCrumb::syncIdle, TelemetryCrumb::syncBusy}));
}

TEST(TelemetryJournalTest, EventsStayWithinTheWindowAndTheLimit) {
    TelemetryJournal journal;
    // The window includes both of its ends: 168 hours back and 24 hours ahead stay, and one hour
    // more on either side goes. The events bypass append, so that prune alone decides.
    for (double offset : {-168.0, -169.0, 24.0, 25.0}) journal.events.push_back(event(TelemetryCode::syncError, kJournalNow + offset * kHour));
    journal.prune(kJournalNow);
    ASSERT_EQ(journal.events.size(), 2u);
    EXPECT_EQ(journal.events[0].occurredHour, 480005 - 168);
    EXPECT_EQ(journal.events[1].occurredHour, 480005 + 24);  // order kept, never sorted

    TelemetryJournal full;
    for (int i = 0; i < 50; ++i) full.append(event(TelemetryCode::syncError), kJournalNow);
    // The id is saved first, because the next append drops the oldest event and moves this one to
    // the front.
    Uuid second = full.events[1].id;
    full.append(event(TelemetryCode::connectionLost), kJournalNow);
    ASSERT_EQ(full.events.size(), 50u);
    EXPECT_EQ(full.events.front().id, second);
    EXPECT_EQ(full.events.back().code, TelemetryCode::connectionLost);
}

TEST(TelemetryJournalTest, AManualReportIsNeitherJournaledNorAReasonToPrune) {
    TelemetryJournal journal;
    // At 500 hours old this event is far outside the window, so it would vanish if append pruned
    // before turning the manual report away.
    journal.events.push_back(event(TelemetryCode::syncError, kJournalNow - 500 * kHour));
    journal.append(event(TelemetryCode::manualReport), kJournalNow);
    ASSERT_EQ(journal.events.size(), 1u);
    EXPECT_EQ(journal.events[0].code, TelemetryCode::syncError);
}

TEST(TelemetryOutboxTest, TwentyAcceptancesADayHoldEvenAfterTheQueueEmptied) {
    TelemetryOutbox outbox;
    for (int i = 0; i < 20; ++i) {
        // Different hours of the same UTC day.
        ASSERT_TRUE(outbox.enqueue(event(TelemetryCode::syncError, 20'000 * kDay + i * kHour), kJournalNow)) << i;
    }
    // A code not yet queued rules out the duplicate check, but the queue is also full at this
    // point. The refusal after clear shows that the daily count holds by itself.
    EXPECT_FALSE(outbox.enqueue(event(TelemetryCode::connectionLost), kJournalNow));
    EXPECT_EQ(outbox.accepted, 20);
    Uuid first = outbox.events[0].id;
    outbox.remove(first);
    EXPECT_EQ(outbox.events.size(), 19u);
    outbox.clear();
    EXPECT_FALSE(outbox.enqueue(event(TelemetryCode::connectionLost), kJournalNow));  // clear keeps the count

    const double tomorrow = 20'001 * kDay;
    // The first offer on a new day starts the count again from zero, so accepted is 1 afterwards
    // and not 21.
    EXPECT_TRUE(outbox.enqueue(event(TelemetryCode::connectionLost, tomorrow), tomorrow));
    EXPECT_EQ(outbox.day, 20'001);
    EXPECT_EQ(outbox.accepted, 1);
}

TEST(TelemetryOutboxTest, AFullQueueRefusesWithoutCounting) {
    TelemetryOutbox outbox;
    // With the day already set to today and nothing accepted, neither the quota nor a change of
    // day can explain the result; the twenty queued events do. Their hours lie within the last 19,
    // so pruning makes no room.
    outbox.day = 20'000;
    for (int i = 0; i < 20; ++i) outbox.events.push_back(event(TelemetryCode::syncError, kJournalNow - i * kHour));
    EXPECT_FALSE(outbox.enqueue(event(TelemetryCode::connectionLost), kJournalNow));
    EXPECT_EQ(outbox.accepted, 0);
    EXPECT_EQ(outbox.events.size(), 20u);
}

TEST(TelemetryOutboxTest, OneEventPerCodeAndHourWhileQueuedExceptManualReports) {
    TelemetryOutbox outbox;
    auto first = event(TelemetryCode::syncError);
    EXPECT_TRUE(outbox.enqueue(first, kJournalNow));
    EXPECT_FALSE(outbox.enqueue(event(TelemetryCode::syncError), kJournalNow));
    // The same code one hour later is a different event. The hour that counts is the event's own,
    // since the time of the offer has not changed.
    EXPECT_TRUE(outbox.enqueue(event(TelemetryCode::syncError, kJournalNow + kHour), kJournalNow));
    EXPECT_TRUE(outbox.enqueue(event(TelemetryCode::connectionLost), kJournalNow));
    outbox.remove(first.id);
    // Duplicates are sought among the queued events alone, so once the first has been removed its
    // code and hour are free again.
    EXPECT_TRUE(outbox.enqueue(event(TelemetryCode::syncError), kJournalNow));
    EXPECT_TRUE(outbox.enqueue(event(TelemetryCode::manualReport), kJournalNow));
    EXPECT_TRUE(outbox.enqueue(event(TelemetryCode::manualReport), kJournalNow));
    // Six offers succeeded. The refused one is not counted, and the removed one still is.
    EXPECT_EQ(outbox.accepted, 6);
}

TEST(TelemetryOutboxTest, AQuotaDayInTheFutureIsRenewedAtTheNextOffer) {
    TelemetryOutbox outbox;
    // A stored day later than today has to be renewed as well; if only earlier days were, a
    // used-up quota would block offers until the clock caught up.
    outbox.day = 20'005;  // the clock was set back since
    outbox.accepted = 20;
    outbox.events.push_back(event(TelemetryCode::syncError, kJournalNow - 200 * kHour));  // outside the window
    // The reset stands even though this offer is refused as a duplicate.
    outbox.events.push_back(event(TelemetryCode::connectionLost));
    // The order of steps shows here: the day and count are reset and the old event is pruned
    // before the duplicate is refused, so a false result does not mean that the outbox is
    // unchanged.
    EXPECT_FALSE(outbox.enqueue(event(TelemetryCode::connectionLost), kJournalNow));
    EXPECT_EQ(outbox.day, 20'000);
    EXPECT_EQ(outbox.accepted, 0);
    EXPECT_EQ(outbox.events.size(), 1u);  // pruned first
}

TEST(TelemetryOutboxTest, RemoveTakesEveryEventWithThatIdentifier) {
    TelemetryOutbox outbox;
    auto twice = event(TelemetryCode::syncError);
    auto other = event(TelemetryCode::aiUpdateFailed);
    // Assigned directly, because enqueue would refuse the second copy. An unknown id removes
    // nothing, and a known one removes both copies, wherever they stand.
    outbox.events = {twice, other, twice};
    outbox.remove(Uuid::random());
    EXPECT_EQ(outbox.events.size(), 3u);
    outbox.remove(twice.id);
    ASSERT_EQ(outbox.events.size(), 1u);
    EXPECT_EQ(outbox.events[0].id, other.id);
}

TEST(TelemetryStoresTest, StoresReadBackTheirJsonAndRefuseAnythingElse) {
    TelemetryJournal journal;
    journal.append(event(TelemetryCode::syncError), kJournalNow);
    journal.crumb(TelemetryCrumb::recorderReady);
    auto journalBytes = journal.encoded();
    ASSERT_TRUE(journalBytes);
    auto journalJson = nlohmann::json::parse(*journalBytes);
    EXPECT_EQ(journalJson["breadcrumbs"], nlohmann::json::array({"recorder_ready"}));
    // A stored event has the same JSON form as the event encoded by itself, so both can be read by
    // the same rules.
    EXPECT_EQ(journalJson["events"][0], nlohmann::json::parse(*journal.events[0].encoded(false)));
    EXPECT_EQ(journalJson.size(), 2u);
    auto readJournal = TelemetryJournal::decode(*journalBytes);
    ASSERT_TRUE(readJournal);
    EXPECT_EQ(readJournal->events, journal.events);
    EXPECT_EQ(readJournal->breadcrumbs, journal.breadcrumbs);

    TelemetryOutbox outbox;
    outbox.enqueue(event(TelemetryCode::syncError), kJournalNow);
    auto outboxBytes = outbox.encoded();
    ASSERT_TRUE(outboxBytes);
    auto json = nlohmann::json::parse(*outboxBytes);
    EXPECT_EQ(json["day"], 20'000);
    EXPECT_EQ(json["accepted"], 1);
    auto readOutbox = TelemetryOutbox::decode(*outboxBytes);
    ASSERT_TRUE(readOutbox);
    EXPECT_EQ(readOutbox->events, outbox.events);

    // One bad part refuses the whole store: a missing member, an unknown crumb name, a root that
    // is not an object, or empty text. The outbox cases below add an incomplete event and a day
    // given as text.
    for (const char* bad : {R"({"events":[]})", R"({"events":[],"breadcrumbs":["sync_started"]})", "[]", ""}) {
        EXPECT_FALSE(TelemetryJournal::decode(bad)) << bad;
    }
    for (const char* bad : {R"({"events":[],"day":1})", R"({"events":[{}],"day":1,"accepted":0})",
                            R"({"events":[],"day":"1","accepted":0})"}) {
        EXPECT_FALSE(TelemetryOutbox::decode(bad)) << bad;
    }
    // Decoding neither prunes nor limits.
    TelemetryJournal old;
    // Sixty events are more than the limit of 50 and, at 1000 hours, older than the window; all
    // must come back.
    for (int i = 0; i < 60; ++i) old.events.push_back(event(TelemetryCode::syncError, kJournalNow - 1000 * kHour));
    EXPECT_EQ(TelemetryJournal::decode(*old.encoded())->events.size(), 60u);
}

// The stores are rewritten after every event; an event is encoded once, and only the very same
// event reuses its text (a stored copy with the same id but other content is encoded afresh).
TEST(TelemetryEncodingCacheTest, ReusesTextOnlyForTheSameEvent) {
    TelemetryEncodingCache cache;
    TelemetryEvent original = event(TelemetryCode::syncError);
    const std::string* first = cache.compact(original);
    ASSERT_TRUE(first);
    // Comparing the pointers, not the texts, shows that the stored text was reused; a fresh
    // encoding would have equal content as well.
    EXPECT_EQ(cache.compact(original), first);
    TelemetryEvent changed = original;
    // The copy keeps its id while its content changes, so a lookup by id alone would return the
    // outdated text.
    changed.context.busy = true;
    const std::string* second = cache.compact(changed);
    ASSERT_TRUE(second);
    EXPECT_NE(second->find("\"busy\":true"), std::string::npos);

    TelemetryOutbox outbox;
    outbox.events = {changed, event(TelemetryCode::connectionLost)};
    EXPECT_EQ(nlohmann::json::parse(*outbox.encoded(cache)), nlohmann::json::parse(*outbox.encoded()));
    // Three different events have passed through the cache, but two texts remain: the changed
    // event and its original share an id and do not both stay.
    EXPECT_EQ(cache.size(), 2u);
    std::vector<TelemetryEvent> none;
    // keepOnly takes the lists of events still in use; with one empty list nothing is in use and
    // all texts go.
    cache.keepOnly({&none});
    EXPECT_EQ(cache.size(), 0u);
}

// A damaged or hand-edited store may hold two different events with one id: each is written back
// as it was read, with or without texts cached from earlier writes.
TEST(TelemetryEncodingCacheTest, EventsSharingAnIdAreEachWrittenAsTheyAre) {
    TelemetryEvent first = event(TelemetryCode::syncError);
    TelemetryEvent second = first;
    second.code = TelemetryCode::connectionLost;
    TelemetryEncodingCache cache;
    // The first pass starts with an empty cache and the second with whatever the first left
    // behind. The two events alternate under one id, so a text kept from the previous entry would
    // show up as a wrong code in the decoded list.
    for (int pass = 0; pass < 2; ++pass) {
        TelemetryJournal journal;
        journal.events = {first, second, first};
        auto journalBytes = journal.encoded(cache);
        ASSERT_TRUE(journalBytes);
        EXPECT_EQ(TelemetryJournal::decode(*journalBytes)->events, journal.events) << "pass " << pass;

        TelemetryOutbox outbox;
        outbox.events = {second, first};
        auto outboxBytes = outbox.encoded(cache);
        ASSERT_TRUE(outboxBytes);
        EXPECT_EQ(TelemetryOutbox::decode(*outboxBytes)->events, outbox.events) << "pass " << pass;
    }
}

}  // namespace
}  // namespace kestrune
