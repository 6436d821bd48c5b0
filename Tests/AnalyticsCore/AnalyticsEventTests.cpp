/*
 * Checks how analytics events are built, written to JSON, read back and cleaned. The constructors
 * bring versions, language, system numbers and durations into a fixed range or vocabulary, while
 * fromJson accepts stored values as they are and throws only when the structure or a required
 * value is wrong. Calling cleaned on a decoded event then applies the construction rules and keeps
 * its id and time. Code that reads stored events therefore has to call cleaned before relying on
 * those ranges.
 */
#include "AnalyticsCore/AnalyticsEvent.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>

namespace kestrune {
namespace {

using nlohmann::json;

AnalyticsEnvironment environment(std::string_view app = "1.2.3") {
    return AnalyticsEnvironment(app, "2.0", "13.3", "en", AnalyticsCohort::firstObserved, false, {14, 5, 0});
}

TEST(AnalyticsEventTest, RawValuesParseExactlyAndRoundTrip) {
    // The loop needs the enumerators to run without gaps from 0 up to syncResult. A name added
    // after syncResult would not be visited, so the bound has to move with it.
    for (int i = 0; i <= static_cast<int>(AnalyticsName::syncResult); ++i) {
        auto name = static_cast<AnalyticsName>(i);
        EXPECT_EQ(analyticsNameFromRawValue(rawValue(name)), name) << rawValue(name);
    }
    // The raw texts are pinned literally because they cannot be derived from the enumerator names:
    // permissionGranted is written with "accessibility_granted", and lightroomRequested gains the
    // word "open".
    EXPECT_EQ(rawValue(AnalyticsName::permissionGranted), "kestrune_accessibility_granted");
    EXPECT_EQ(rawValue(AnalyticsName::lightroomRequested), "kestrune_lightroom_open_requested");
    EXPECT_EQ(rawValue(AnalyticsStep::waitingForPlugin), "waitingForPlugin");
    EXPECT_EQ(rawValue(AnalyticsCohort::previouslyConfigured), "previouslyConfigured");
    // Parsing neither folds case, trims spaces nor adds the prefix, so each of these near misses
    // gives no name.
    for (std::string_view text : {"KESTRUNE_APP_OPENED", "kestrune_app_opened ", "", "opened"}) {
        EXPECT_FALSE(analyticsNameFromRawValue(text)) << text;
    }
    EXPECT_FALSE(analyticsOutcomeFromRawValue("Succeeded"));
    EXPECT_EQ(analyticsOutcomeFromRawValue("unconfirmed"), AnalyticsOutcome::unconfirmed);
    EXPECT_EQ(analyticsActionFromRawValue("connectionHelp"), AnalyticsAction::connectionHelp);
    EXPECT_EQ(analyticsStepFromRawValue("ready"), AnalyticsStep::ready);
}

TEST(AnalyticsEventTest, TheEnvironmentCleansWhatItIsGiven) {
    struct Case {
        std::string app;
        std::string expected;
    };
    // Three and four numeric parts pass unchanged. A suffix, a leading letter, a single part, a
    // fifth part, four digits in the first part or five in the second replace the whole version
    // with "0.0"; nothing is cut down to fit.
    for (const Case& c : std::initializer_list<Case>{{"1.2.3", "1.2.3"},
                                                     {"1.2.3.4", "1.2.3.4"},
                                                     {"1.2.3-beta", "0.0"},
                                                     {"v1.2", "0.0"},
                                                     {"7", "0.0"},
                                                     {"1234.5", "0.0"},
                                                     {"1.23456", "0.0"},
                                                     {"1.2.3.4.5", "0.0"},
                                                     {"development", "0.0"}}) {
        EXPECT_EQ(environment(c.app).appVersion, c.expected) << c.app;
    }
    // Varies the four inputs under test and fixes the rest. The cohort and the true flag differ
    // from those in the environment helper, so the checks at the end show that they are passed
    // through and not defaulted.
    auto make = [](std::optional<std::string_view> plugin, std::optional<std::string_view> lightroom, std::string_view language,
                   OperatingSystemVersion system) {
        return AnalyticsEnvironment("1.0", plugin, lightroom, language, AnalyticsCohort::previouslyConfigured, true, system);
    };
    // A plug-in version that is empty or malformed becomes absent, whereas a bad app version
    // becomes "0.0". The two fields fail differently because the app version is not optional.
    EXPECT_EQ(make("", "13.3", "en", {14, 0, 0}).pluginVersion, std::nullopt);
    EXPECT_EQ(make("2.1 beta", "13.3", "en", {14, 0, 0}).pluginVersion, std::nullopt);
    EXPECT_EQ(make("2.1", std::nullopt, "en", {14, 0, 0}).pluginVersion, "2.1");
    EXPECT_EQ(make("2.1", "13.3", "en", {14, 0, 0}).lightroomVersion, "13.3");
    // The language must match one of three codes exactly, so even "EN" falls to "other".
    for (auto [given, expected] : std::initializer_list<std::pair<const char*, const char*>>{
             {"en", "en"}, {"de", "de"}, {"ru", "ru"}, {"EN", "other"}, {"fr", "other"}, {"", "other"}}) {
        EXPECT_EQ(make(std::nullopt, std::nullopt, given, {14, 0, 0}).language, expected) << given;
    }
    // Major and minor are limited separately: 12.7 becomes 13.7, because only the major number is
    // below its minimum of 13. The minor number is not reset when the major one is raised.
    auto old = make(std::nullopt, std::nullopt, "en", {12, 7, 0});
    EXPECT_EQ(old.osMajor, 13);
    EXPECT_EQ(old.osMinor, 7);
    auto current = make(std::nullopt, std::nullopt, "en", {15, 3, 0});
    EXPECT_EQ(current.osMajor, 15);
    EXPECT_EQ(current.osMinor, 3);
    // Both numbers stop at 99, so 120.140 becomes 99.99.
    auto far = make(std::nullopt, std::nullopt, "en", {120, 140, 0});
    EXPECT_EQ(far.osMajor, 99);
    EXPECT_EQ(far.osMinor, 99);
    EXPECT_EQ(current.cohort, AnalyticsCohort::previouslyConfigured);
    EXPECT_TRUE(current.inApplications);
    // The value depends on the machine the test is built for, so only its presence can be checked.
    EXPECT_FALSE(std::string(AnalyticsEnvironment::kArchitecture).empty());
}

TEST(AnalyticsEventTest, DurationsRoundHalvesAwayFromZeroWithinADay) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> given;
        std::optional<std::int64_t> expected;
    };
    // Finite values are rounded and kept within 0 to 86400: 2.5 gives 3, 2.49 gives 2, -2.5 ends
    // at 0, and 1000000 is cut to 86400. Values that are not finite give no duration at all.
    // Negative infinity yields none instead of 0, so the finiteness test has to come before the
    // limiting.
    for (const Case& c : std::initializer_list<Case>{{2.5, 3},
                                                     {2.49, 2},
                                                     {-2.5, 0},
                                                     {0, 0},
                                                     {86400.4, 86400},
                                                     {1000000, 86400},
                                                     {std::nullopt, std::nullopt},
                                                     {nan, std::nullopt},
                                                     {infinity, std::nullopt},
                                                     {-infinity, std::nullopt}}) {
        AnalyticsEvent event(AnalyticsName::setupClosed, Uuid::random(), Uuid::random(), environment(),
                             AnalyticsStep::unknown, AnalyticsOutcome::none, AnalyticsAction::none, c.given, 100);
        EXPECT_EQ(event.durationSeconds, c.expected) << (c.given ? *c.given : -1);
        // A missing duration leaves the key out of the JSON instead of writing null.
        EXPECT_EQ(event.toJson().contains("durationSeconds"), c.expected.has_value());
    }
}

TEST(AnalyticsEventTest, StoredFormUsesUpperCaseIdsAndTimesSince2001AndLeavesOutWhatIsMissing) {
    Uuid flow = Uuid::random();
    Uuid session = Uuid::random();
    AnalyticsEnvironment bare("1.0", std::nullopt, std::nullopt, "de", AnalyticsCohort::firstObserved, false, {14, 5, 0});
    // The constructor takes Unix seconds, and 978307200 is the start of 2001 in that scale. The
    // stored timestamp is therefore 1000.25, and the quarter second has an exact binary form.
    AnalyticsEvent event(AnalyticsName::syncResult, flow, session, bare, AnalyticsStep::ready, AnalyticsOutcome::partial,
                         AnalyticsAction::allSync, 4, 978307200.0 + 1000.25);
    AnalyticsEvent twin(AnalyticsName::syncResult, flow, session, bare, AnalyticsStep::ready, AnalyticsOutcome::partial,
                        AnalyticsAction::allSync, 4, 978307200.0 + 1000.25);
    // Both events get identical arguments, so the difference can only come from the fresh id made
    // by each construction.
    EXPECT_NE(event.id, twin.id);

    json stored = event.toJson();
    EXPECT_EQ(stored["id"], event.id.string());
    EXPECT_EQ(stored["flow"].get<std::string>(), flow.string());
    // Only the letters a to f can show case in a UUID; digits and hyphens pass this check either
    // way.
    for (char c : stored["session"].get<std::string>()) EXPECT_FALSE(c >= 'a' && c <= 'f');
    EXPECT_DOUBLE_EQ(stored["timestamp"].get<double>(), 1000.25);
    EXPECT_EQ(stored["name"], "kestrune_sync_result");
    EXPECT_EQ(stored["durationSeconds"], 4);
    // The lookup uses contains because operator[] on a json object that is not const would insert
    // the missing key as null.
    EXPECT_FALSE(stored["environment"].contains("pluginVersion"));
    EXPECT_FALSE(stored["environment"].contains("lightroomVersion"));
    EXPECT_EQ(stored["environment"]["cohort"], "firstObserved");
    EXPECT_EQ(AnalyticsEvent::fromJson(stored), event);
}

TEST(AnalyticsEventTest, DecodingIsStrictAboutRequiredValuesAndTakesStoredValuesAsTheyAre) {
    AnalyticsEvent event(AnalyticsName::opened, Uuid::random(), Uuid::random(), environment(), AnalyticsStep::unknown,
                         AnalyticsOutcome::none, AnalyticsAction::none, std::nullopt, 1.7e9);
    const json good = event.toJson();
    // fromJson reports bad input by throwing, and this turns the exception into false so that the
    // table can list plain results.
    auto decodes = [](const json& value) {
        try {
            AnalyticsEvent::fromJson(value);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    struct Change {
        const char* name;
        std::function<void(json&)> apply;
        bool decodes;
    };
    // Required values must be present, well typed and known. Optional ones may be null, which
    // reads the same as missing, and extra keys are ignored at both levels. UUIDs are accepted in
    // lower case although they are written in upper case.
    const Change changes[] = {
        {"unknown name", [](json& j) { j["name"] = "kestrune_unknown"; }, false},
        {"no cohort", [](json& j) { j["environment"].erase("cohort"); }, false},
        {"bad UUID", [](json& j) { j["flow"] = "not-a-uuid"; }, false},
        {"timestamp as text", [](json& j) { j["timestamp"] = "1"; }, false},
        {"no step", [](json& j) { j.erase("step"); }, false},
        {"null plug-in version", [](json& j) { j["environment"]["pluginVersion"] = nullptr; }, true},
        {"null duration", [](json& j) { j["durationSeconds"] = nullptr; }, true},
        {"unknown keys", [](json& j) { j["extra"] = 1; j["environment"]["more"] = "x"; }, true},
        {"lower-case ids", [](json& j) { j["id"] = "0123abcd-0000-4000-8000-00000000abcd"; }, true},
    };
    for (const auto& change : changes) {
        // The change goes to a fresh copy, so one row's damage cannot decide the result of the
        // next.
        json changed = good;
        change.apply(changed);
        EXPECT_EQ(decodes(changed), change.decodes) << change.name;
    }
    // These values would not survive construction: it would give "0.0", 13 and 86400. Decoding
    // leaves them untouched, which keeps reading separate from cleaning.
    json raw = good;
    raw["environment"]["appVersion"] = "1.2.3-beta";
    raw["environment"]["osMajor"] = 7;
    raw["durationSeconds"] = 100000;
    AnalyticsEvent stored = AnalyticsEvent::fromJson(raw);
    EXPECT_EQ(stored.environment.appVersion, "1.2.3-beta");
    EXPECT_EQ(stored.environment.osMajor, 7);
    EXPECT_EQ(stored.durationSeconds, 100000);
}

TEST(AnalyticsEventTest, CleaningAStoredEventAppliesTheMakingRulesAndKeepsItsIdentity) {
    AnalyticsEvent event(AnalyticsName::setupClosed, Uuid::random(), Uuid::random(), environment(), AnalyticsStep::ready,
                         AnalyticsOutcome::none, AnalyticsAction::none, 5, 1.7e9);
    // The fields are assigned directly to get past the constructor's limits and imitate an event
    // decoded from bad data.
    event.environment.appVersion = "1.2.3-beta";
    event.environment.pluginVersion = "2.0 (build 7)";
    event.environment.lightroomVersion = "14.1";
    event.environment.osMajor = 250;
    event.environment.osMinor = -4;
    event.environment.language = "French";
    event.environment.architecture = "sparc";
    event.durationSeconds = -30;
    AnalyticsEvent clean = event.cleaned();
    // A new construction would draw another id, so cleaned has to carry the old one over.
    // Otherwise a cleaned event could no longer be matched to the stored one for removal.
    EXPECT_EQ(clean.id, event.id);
    EXPECT_EQ(clean.timestamp, event.timestamp);
    EXPECT_EQ(clean.environment.appVersion, "0.0");
    EXPECT_EQ(clean.environment.pluginVersion, std::nullopt);
    EXPECT_EQ(clean.environment.lightroomVersion, "14.1");
    EXPECT_EQ(clean.environment.osMajor, 99);
    // The minor number has a lower limit of 0, unlike the major one with 13, so -4 becomes 0.
    EXPECT_EQ(clean.environment.osMinor, 0);
    EXPECT_EQ(clean.environment.language, "other");
    EXPECT_EQ(clean.environment.architecture, AnalyticsEnvironment::kArchitecture);
    EXPECT_EQ(clean.durationSeconds, 0);
    // 90000 is one hour over a day and is cut to 86400, while the -30 before it was raised to 0.
    event.durationSeconds = 90000;
    EXPECT_EQ(event.cleaned().durationSeconds, 86400);
}

}  // namespace
}  // namespace kestrune
