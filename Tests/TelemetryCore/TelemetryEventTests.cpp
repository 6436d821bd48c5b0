/*
 * Checks how a telemetry event is reduced to a small set of permitted values and how it survives a
 * trip through JSON. The constructor and withinRules bring values within limits, while decode
 * refuses text of the wrong shape and otherwise takes the values as they stand. Most tests build
 * their event through make, with a fixed clock and system version, and then look at its fields or
 * at the text from encoded. Where a test needs a value that the constructor would drop, it writes
 * the field after construction. The fixtures at the end use the simulated platform for the stored
 * preference and for the session's system version.
 */
#include "TelemetryCore/TelemetryEvent.hpp"

#include "Support/PlatformTest.hpp"
#include "TelemetryCore/TelemetryPreference.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

using nlohmann::json;
using Image = TelemetryCrash::Frame::Image;

// The division by 3600 leaves no remainder, so this is the first second of its hour and up to
// 3599.9 s can be added without reaching the next one.
constexpr double kEventNow = 1'800'003'600.0;  // hour 500001
constexpr OperatingSystemVersion kSonoma{14, 5, 0};

// Builds an event with an empty context and no breadcrumbs. Passing {} for an optional part means
// it is absent, whereas an empty string or a typed empty vector means it is present but empty, and
// some tests rest on that difference. The system version is handed to the constructor, so these
// events need no simulated session.
TelemetryEvent make(TelemetryCode code, std::optional<TelemetryCrash> crash = std::nullopt,
                    std::optional<std::string> note = std::nullopt,
                    std::optional<std::vector<TelemetryEvent>> recent = std::nullopt,
                    std::optional<TelemetryUnsupportedDiagnostic> unsupported = std::nullopt,
                    std::string_view version = "1.2.3", OperatingSystemVersion system = kSonoma) {
    return TelemetryEvent(code, version, TelemetryContext{}, {}, std::move(crash), std::move(note), std::move(recent),
                          std::move(unsupported), kEventNow, system);
}

// The fields get distinct keys, Key0, Key1 and so on, and their number is up to the caller, so a
// test can go past the limit on fields and see the cut in fields.size().
TelemetryUnsupportedDiagnostic diagnostic(std::size_t fields) {
    TelemetryUnsupportedDiagnostic d;
    for (std::size_t i = 0; i < fields; ++i) d.fields.push_back({"Key" + std::to_string(i), {"number", {}}, {"table", 3}});
    return d;
}

TEST(TelemetryBucketTest, CountsFallIntoTheirRanges) {
    // Both sides of each boundary are tried: 1 and 2, 10 and 11, 100 and 101. A negative count is
    // treated as zero, and the largest 64-bit value must still land in the open-ended range.
    const std::pair<std::int64_t, const char*> cases[] = {
        {-3, "0"}, {0, "0"}, {1, "1"}, {2, "2-10"}, {10, "2-10"}, {11, "11-100"}, {100, "11-100"}, {101, "101+"},
        {INT64_MAX, "101+"},
    };
    for (auto [count, bucket] : cases) EXPECT_EQ(toString(telemetryBucket(count)), bucket) << count;
}

TEST(TelemetryEventTest, VersionsMustMatchThePatternAsAWhole) {
    // Two to four parts are accepted, the first of up to three digits and the later ones of up to
    // four: 999.9999 passes, while 1234.1 and 1.12345 are each one digit too long. A valid
    // beginning is not enough, so "15.1 beta" fails as a whole instead of being read as 15.1.
    const std::pair<const char*, bool> cases[] = {
        {"15.1", true},     {"1.0.272", true},   {"13.4.1.2", true},    {"999.9999", true},
        {"15", false},      {"1.2.3.4.5", false}, {"15.1 beta", false}, {"v15.1", false},
        {"2.1.0-beta", false}, {"1234.1", false}, {"1.12345", false},   {"1..2", false},
        {"1.2.", false},    {"", false},         {"\xd9\xa1.\xd9\xa2", false},  // Arabic-Indic digits
    };
    for (auto [version, safe] : cases) {
        EXPECT_EQ(TelemetryEvent::safeVersion(std::string_view(version)).has_value(), safe) << version;
        // The constructor applies the same test, but the app version is a required member, so a
        // refused one becomes "0.0" and is not left out.
        EXPECT_EQ(make(TelemetryCode::testEvent, {}, {}, {}, {}, version).appVersion, safe ? version : "0.0");
    }
    EXPECT_FALSE(TelemetryEvent::safeVersion(std::nullopt));
}

TEST(TelemetryEventTest, TheConstructorReducesWhatLeavesTheProcess) {
    TelemetryContext context;
    context.pluginVersion = "dev";
    context.lightroomVersion = "14.1";
    context.busy = true;
    // Thirteen crumbs are one more than an event keeps. The first and last are marked with other
    // values, so the checks below can tell that the oldest is dropped and the newest stays.
    std::vector<TelemetryCrumb> crumbs(13, TelemetryCrumb::syncBusy);
    crumbs.front() = TelemetryCrumb::aiDone;
    crumbs.back() = TelemetryCrumb::syncIdle;
    // Adding 3599.9 s stays inside hour 500001, which shows that the hour is rounded down;
    // rounding to the nearest would give 500002.
    TelemetryEvent event(TelemetryCode::syncError, "2.1.0", context, crumbs, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, kEventNow + 3599.9, {26, 1, 0});
    EXPECT_EQ(event.schema, 1);
    EXPECT_EQ(event.appVersion, "2.1.0");
    EXPECT_EQ(event.osMajor, 26);
    EXPECT_EQ(event.osMinor, 1);
    EXPECT_EQ(event.arch, "x86_64");
    EXPECT_EQ(event.occurredHour, 500001);
    // An optional version that does not match the pattern, here "dev", is removed, unlike the app
    // version with its "0.0" fallback.
    EXPECT_FALSE(event.context.pluginVersion);
    EXPECT_EQ(event.context.lightroomVersion, "14.1");
    EXPECT_TRUE(event.context.busy);
    ASSERT_EQ(event.breadcrumbs.size(), 12u);
    EXPECT_EQ(event.breadcrumbs.front(), TelemetryCrumb::syncBusy);
    EXPECT_EQ(event.breadcrumbs.back(), TelemetryCrumb::syncIdle);
    // The identifier is new for each constructed event, even when the code is the same, so tests
    // can follow an event by its id.
    EXPECT_NE(event.id, make(TelemetryCode::syncError).id);

    // Major versions are held to 13 through 99 and minor ones to 0 through 99. Here 11.120 becomes
    // 13.99 and 104.-2 becomes 99.0, so each end of both ranges is reached once.
    EXPECT_EQ(make(TelemetryCode::testEvent, {}, {}, {}, {}, "1.0", {11, 120, 0}).osMajor, 13);
    EXPECT_EQ(make(TelemetryCode::testEvent, {}, {}, {}, {}, "1.0", {11, 120, 0}).osMinor, 99);
    EXPECT_EQ(make(TelemetryCode::testEvent, {}, {}, {}, {}, "1.0", {104, -2, 0}).osMajor, 99);
    EXPECT_EQ(make(TelemetryCode::testEvent, {}, {}, {}, {}, "1.0", {104, -2, 0}).osMinor, 0);
}

TEST(TelemetryEventTest, OnlyTheCodesThatNeedThemKeepTheOptionalParts) {
    TelemetryCrash crash("SIGSEGV", {});
    std::vector<TelemetryEvent> earlier{make(TelemetryCode::syncError)};
    // Each code is offered all four optional parts at once, so a part that is missing afterwards
    // was dropped because of the code and not because nobody supplied it.
    for (TelemetryCode code : allTelemetryCodes()) {
        TelemetryEvent event = make(code, crash, "note", earlier, diagnostic(1));
        EXPECT_EQ(event.crash.has_value(), code == TelemetryCode::nativeCrash) << toString(code);
        EXPECT_EQ(event.unsupported.has_value(), code == TelemetryCode::syncUnsupported) << toString(code);
        EXPECT_EQ(event.note.has_value(), code == TelemetryCode::manualReport) << toString(code);
        EXPECT_EQ(event.recentEvents.has_value(), code == TelemetryCode::manualReport) << toString(code);
    }
    json plain = json::parse(*make(TelemetryCode::syncError, crash, "note", earlier, diagnostic(1)).encoded(false));
    std::vector<std::string> keys;
    for (const auto& [key, value] : plain.items()) keys.push_back(key);
    // nlohmann::json keeps object keys in sorted order, so this list checks which members exist,
    // not the order in which they were written. The context and breadcrumbs are present even when
    // they hold nothing.
    EXPECT_EQ(keys, (std::vector<std::string>{"appVersion", "arch", "breadcrumbs", "code", "context", "id",
                                              "occurredHour", "osMajor", "osMinor", "schema"}));
}

TEST(TelemetryEventTest, AManualReportKeepsTheLastEightAdmissibleEarlierEvents) {
    std::vector<TelemetryEvent> earlier;
    for (int i = 0; i < 12; ++i) earlier.push_back(make(TelemetryCode::syncError));
    // A manual report is not admissible inside another one, so this entry must be skipped.
    earlier[3] = make(TelemetryCode::manualReport, {}, "inner", std::vector<TelemetryEvent>{});
    // Written into the field directly, because the constructor drops earlier events from a sync
    // error. Even an empty list makes the entry inadmissible: what counts is that the part is
    // present.
    earlier[10].recentEvents = std::vector<TelemetryEvent>{};
    TelemetryEvent report = make(TelemetryCode::manualReport, {}, {}, earlier);
    ASSERT_EQ(report.recentEvents->size(), 8u);
    // Of the ten that remain (0-2, 4-9, 11), the last eight: 2, 4-9, 11.
    EXPECT_EQ(report.recentEvents->front().id, earlier[2].id);
    EXPECT_EQ(report.recentEvents->back().id, earlier[11].id);

    // When filtering leaves nothing, the list is still present and is encoded as an empty array.
    // It is absent only if none was passed, as the last check shows.
    auto none = make(TelemetryCode::manualReport, {}, {}, std::vector<TelemetryEvent>{earlier[3]});
    ASSERT_TRUE(none.recentEvents);
    EXPECT_TRUE(none.recentEvents->empty());
    EXPECT_EQ(json::parse(*none.encoded(false))["recentEvents"], json::array());
    EXPECT_FALSE(make(TelemetryCode::manualReport).recentEvents);
}

TEST(TelemetryEventTest, TheNoteLosesControlCharactersAndIsCutToAThousandScalars) {
    std::string note(600, 'a');
    // Of these five control characters the line feed, tab and carriage return stay, while the bell
    // and escape go. Filtering comes before the cut: 600 "a", 3 kept characters and 397 "b" make
    // 1000. Cutting first would spend two places on characters that are then removed and leave
    // 998.
    note += "\a\n\t\r\x1b";
    note += std::string(900, 'b');
    auto filtered = *make(TelemetryCode::manualReport, {}, note).note;
    EXPECT_EQ(filtered.size(), 1000u);
    EXPECT_EQ(filtered.substr(598, 6), "aa\n\t\rb");
    // Scalars, not bytes: 1000 "é" are 2000 bytes; a broken byte reads as U+FFFD.
    std::string accents;
    for (int i = 0; i < 1200; ++i) accents += "\xc3\xa9";
    EXPECT_EQ(make(TelemetryCode::manualReport, {}, accents).note->size(), 2000u);
    EXPECT_EQ(*make(TelemetryCode::manualReport, {}, std::string("x\xffy")).note, "x\xef\xbf\xbdy");
    EXPECT_EQ(*make(TelemetryCode::manualReport, {}, std::string()).note, "");
}

TEST(TelemetryCrashTest, SignalsFramesAndTheirIdentifiersAreReduced) {
    // Signal names are matched exactly, including their case; a name outside the known set becomes
    // "other" and is not carried along as text.
    EXPECT_EQ(TelemetryCrash("SIGKILL", {}).signal, TelemetryCrash::Signal::other);
    EXPECT_EQ(TelemetryCrash("sigsegv", {}).signal, TelemetryCrash::Signal::other);
    EXPECT_EQ(TelemetryCrash("SIGTRAP", {}).signal, TelemetryCrash::Signal::sigtrap);
    EXPECT_EQ(TelemetryCrash("SIGBUS", std::vector<TelemetryCrash::Frame>(25)).frames.size(), 20u);

    const std::string uuid = "0123456789ABCDEFabcdef0123456789";
    // Each case gives what is passed to a frame and what must be left of it. The two identifiers
    // are judged separately, so a bad uuid does not take a good offset with it.
    struct Case {
        Image image;
        std::optional<std::string> uuid, offset;
        std::optional<std::string> keptUuid, keptOffset;
    };
    // System and other images lose both identifiers, even well-formed ones. For the remaining
    // images a uuid must be exactly 32 hexadecimal digits without dashes, and an offset 1 to 16
    // such digits without a prefix: sixteen "f" pass, while a "1" followed by sixteen zeros is one
    // digit too long.
    const Case cases[] = {
        {Image::system, uuid, "1000", std::nullopt, std::nullopt},
        {Image::other, uuid, "1000", std::nullopt, std::nullopt},
        {Image::kestrune, uuid, "1000", uuid, "1000"},
        {Image::updater, uuid, "ffffffffffffffff", uuid, "ffffffffffffffff"},
        {Image::kestrune, "01234567-89AB-CDEF-0123-456789ABCDEF", "1000", std::nullopt, "1000"},
        {Image::kestrune, uuid + "00", "10000000000000000", std::nullopt, std::nullopt},
        {Image::kestrune, std::string(32, 'g'), "", std::nullopt, std::nullopt},
        {Image::kestrune, std::nullopt, "0x10", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        TelemetryCrash::Frame frame(c.image, c.uuid, c.offset);
        EXPECT_EQ(frame.uuid, c.keptUuid);
        EXPECT_EQ(frame.offset, c.keptOffset);
    }
}

TEST(TelemetryEventTest, EncodesCompactOrSortedAndIndentedAndReadsItselfBack) {
    TelemetryCrash crash("SIGABRT", {TelemetryCrash::Frame(Image::kestrune, std::string(32, 'a'), "2f"),
                                     TelemetryCrash::Frame(Image::system, std::nullopt, std::nullopt)});
    TelemetryEvent original = make(TelemetryCode::nativeCrash, crash);
    original.context.pluginVersion = "3.1";
    auto compact = original.encoded(false);
    auto pretty = original.encoded(true);
    ASSERT_TRUE(compact && pretty);
    // This works because no string value in this event contains a blank, so a blank or line break
    // could come only from the layout.
    EXPECT_EQ(compact->find_first_of(" \n"), std::string::npos);
    EXPECT_NE(pretty->find("\n  \"appVersion\""), std::string::npos);
    EXPECT_LT(pretty->find("\"appVersion\""), pretty->find("\"arch\""));
    EXPECT_NE(compact->find("\"id\":\"" + original.id.string() + "\""), std::string::npos);  // upper-case UUID
    // Equality covers the whole event, including the id and the absent frame identifiers, so both
    // layouts must carry the same content.
    EXPECT_EQ(TelemetryEvent::decode(*compact), original);
    EXPECT_EQ(TelemetryEvent::decode(*pretty), original);
    // Absent parts are left out, not written as null.
    EXPECT_EQ(compact->find("null"), std::string::npos);
    EXPECT_EQ(compact->find("lightroomVersion"), std::string::npos);
}

TEST(TelemetryEventTest, DecodingFailsAsAWholeOnAnyMissingMistypedOrUnknownValue) {
    // The starting document has a note and one earlier event, so that the cases below have
    // something to damage in the optional parts too.
    json valid = json::parse(*make(TelemetryCode::manualReport, {}, "n", std::vector<TelemetryEvent>{make(TelemetryCode::syncError)})
                                  .encoded(false));
    ASSERT_TRUE(TelemetryEvent::decode(valid.dump()));
    struct Case {
        const char* pointer;
        json value;  // null removes the member
    };
    const Case cases[] = {
        {"/code", "sync_timeout"},
        {"/id", "not-a-uuid"},
        {"/schema", "1"},
        {"/osMajor", 14.5},
        {"/breadcrumbs/0", "sync_started"},
        {"/breadcrumbs", json::object()},
        {"/context/issue", "offline"},
        {"/context/busy", 1},
        {"/context/selected", nullptr},
        {"/arch", nullptr},
        {"/note", 5},
        {"/recentEvents/0/code", "later"},
        {"/recentEvents", "none"},
    };
    for (const auto& c : cases) {
        json changed = valid;
        if (c.value.is_null()) {
            json::json_pointer pointer(c.pointer);
            // A null in the table means that the member is taken away, which is a different fault
            // from being null. For "/arch" the parent pointer is the document itself; for
            // "/context/selected" it is the context object.
            changed[pointer.parent_pointer()].erase(pointer.back());
        } else {
            changed[json::json_pointer(c.pointer)] = c.value;
        }
        EXPECT_FALSE(TelemetryEvent::decode(changed.dump())) << c.pointer;
    }
    // Optional members may be null; unknown members are ignored.
    json tolerant = valid;
    tolerant["crash"] = nullptr;
    tolerant["extra"] = {1, 2};
    EXPECT_TRUE(TelemetryEvent::decode(tolerant.dump()));
    EXPECT_FALSE(TelemetryEvent::decode("not json"));
}

// Stored events are read as they are; before they are used or sent they are brought back within
// the constructor's rules, keeping what identifies them.
TEST(TelemetryEventTest, StoredEventsAreBroughtWithinTheRulesKeepingIdCodeAndHour) {
    TelemetryEvent stored = make(TelemetryCode::manualReport);
    // These fields are overwritten after construction to stand for a store whose content no longer
    // obeys the limits; the constructor would have corrected them at once.
    stored.schema = 7;
    stored.appVersion = "1.0 (tampered)";
    stored.osMajor = 4;
    stored.osMinor = 1000;
    stored.arch = "arm64";
    stored.occurredHour = 123;
    stored.context.pluginVersion = "secret/path";
    stored.breadcrumbs = std::vector<TelemetryCrumb>(30, TelemetryCrumb::syncBusy);
    stored.crash = TelemetryCrash("SIGSEGV", {});
    stored.unsupported = diagnostic(2);
    stored.note = std::string(2000, 'n') + "\x07";
    std::vector<TelemetryEvent> earlier;
    for (int i = 0; i < 12; ++i) earlier.push_back(make(TelemetryCode::nativeCrash, TelemetryCrash("SIGBUS", {})));
    earlier[0].crash->frames = std::vector<TelemetryCrash::Frame>(30);
    earlier[0].crash->frames[0] = TelemetryCrash::Frame();
    earlier[0].crash->frames[0].image = Image::system;
    earlier[0].crash->frames[0].uuid = std::string(32, 'a');
    // Of the twelve entries this last one becomes inadmissible, leaving 0 to 10. The last eight of
    // those are 3 to 10, hence the check on earlier[3] below.
    earlier[11].recentEvents = std::vector<TelemetryEvent>{};
    stored.recentEvents = earlier;

    TelemetryEvent clean = stored.withinRules();
    EXPECT_EQ(clean.id, stored.id);
    EXPECT_EQ(clean.code, TelemetryCode::manualReport);
    EXPECT_EQ(clean.occurredHour, 123);
    EXPECT_EQ(clean.schema, 1);
    EXPECT_EQ(clean.appVersion, "0.0");
    EXPECT_EQ(clean.osMajor, 13);
    EXPECT_EQ(clean.osMinor, 99);
    EXPECT_EQ(clean.arch, "x86_64");
    EXPECT_FALSE(clean.context.pluginVersion);
    EXPECT_EQ(clean.breadcrumbs.size(), 12u);
    EXPECT_FALSE(clean.crash);
    EXPECT_FALSE(clean.unsupported);
    EXPECT_EQ(clean.note->size(), 1000u);
    ASSERT_EQ(clean.recentEvents->size(), 8u);  // the one carrying earlier events is left out
    EXPECT_EQ(clean.recentEvents->front().id, earlier[3].id);

    // The rules also reach into a crash: 30 frames are cut to 20, and the system frame loses the
    // uuid that was set on it by hand.
    TelemetryEvent crash = earlier[0].withinRules();
    EXPECT_EQ(crash.crash->frames.size(), 20u);
    EXPECT_FALSE(crash.crash->frames[0].uuid);

    TelemetryEvent unsupported = make(TelemetryCode::syncUnsupported, {}, {}, {}, diagnostic(1));
    // The diagnostic is replaced after construction, so withinRules has to do the cutting, from 40
    // fields to 32.
    unsupported.unsupported = diagnostic(40);
    EXPECT_EQ(unsupported.withinRules().unsupported->fields.size(), 32u);
}

// Nested earlier events deeper than any event the system makes are refused, not recursed into.
TEST(TelemetryEventTest, DeeplyNestedEarlierEventsAreRefused) {
    json event = json::parse(*make(TelemetryCode::syncError).encoded(false));
    json nested = event;
    // Each pass wraps the event once more, giving nine levels of earlier events. That is refused,
    // whereas the document two levels further in, with seven, is still read.
    for (int depth = 0; depth < 9; ++depth) {
        json outer = event;
        outer["recentEvents"] = json::array({nested});
        nested = outer;
    }
    EXPECT_FALSE(TelemetryEvent::decode(nested.dump()));
    EXPECT_TRUE(TelemetryEvent::decode(nested["recentEvents"][0]["recentEvents"][0].dump()));
}

class TelemetryPreferenceTest : public testing::PlatformTest {};
// A suite of its own is needed because GoogleTest does not allow TEST and TEST_F to share one
// suite name, and TelemetryEventTest is already used with TEST.
class TelemetryEventOnPlatformTest : public testing::PlatformTest {};

TEST_F(TelemetryPreferenceTest, OnlyAStoredBooleanIsADecision) {
    EXPECT_FALSE(TelemetryPreference::hasDecision(defaults()));
    EXPECT_FALSE(TelemetryPreference::automatic(defaults()));
    // A string is stored under the right key, but it must not be taken as consent, nor as a
    // decision at all.
    defaults().set(TelemetryPreference::key, PlistValue("YES"));
    EXPECT_FALSE(TelemetryPreference::hasDecision(defaults()));
    EXPECT_FALSE(TelemetryPreference::automatic(defaults()));

    // Declining is a decision too: hasDecision turns true while automatic stays false, so the two
    // must not be used in place of each other.
    TelemetryPreference::decide(false, defaults(), 1'800'000'123.5);
    EXPECT_TRUE(TelemetryPreference::hasDecision(defaults()));
    EXPECT_FALSE(TelemetryPreference::automatic(defaults()));
    EXPECT_EQ(defaults().object(TelemetryPreference::dateKey), PlistValue(PlistValue::Date::fromUnixSeconds(1'800'000'123.5)));
    TelemetryPreference::decide(true, defaults(), 1'800'000'200);
    EXPECT_TRUE(TelemetryPreference::automatic(defaults()));
}

TEST_F(TelemetryEventOnPlatformTest, TheConstructorReadsTheSessionsSystemVersion) {
    sim().screenCapture().setOperatingSystemVersion({15, 2, 1});
    // The last constructor argument is left out here, unlike in make, so the version has to come
    // from the simulated session set up just before.
    TelemetryEvent event(TelemetryCode::testEvent, "1.0", {}, {}, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, kEventNow);
    EXPECT_EQ(event.osMajor, 15);
    EXPECT_EQ(event.osMinor, 2);
}

}  // namespace
}  // namespace kestrune
