/*
 * Checks the JSON body built from analytics events: its fields, its time format, its limits and
 * its kinds of failure. Encoding gives either a text or a failure value, and the two fixture
 * helpers each demand one of these before a test looks further. Most tests parse the text again
 * and compare values, while the size test counts raw bytes.
 */
#include "AnalyticsCore/PostHogAnalyticsPayload.hpp"

#include "Support/PlatformTest.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <regex>

namespace kestrune {
namespace {

using nlohmann::json;

class PostHogAnalyticsPayloadTest : public testing::PlatformTest {
protected:
    AnalyticsConfiguration configuration{1, "phc_projectToken1234", AnalyticsConfiguration::builtInOrigin()};

    // With versions set to false both optional version texts are left out. The default time ends
    // in .5 so that the milliseconds in the output are not simply zeros.
    static AnalyticsEvent event(std::optional<double> duration = std::nullopt, bool versions = true, double time = 1773144000.5) {
        AnalyticsEnvironment environment("1.4.2", versions ? std::optional<std::string_view>("1.4") : std::nullopt,
                                         versions ? std::optional<std::string_view>("14.1") : std::nullopt, "de",
                                         AnalyticsCohort::previouslyConfigured, false, {15, 3, 0});
        return AnalyticsEvent(AnalyticsName::syncResult, Uuid::random(), Uuid::random(), environment, AnalyticsStep::ready,
                              AnalyticsOutcome::partial, AnalyticsAction::allSync, duration, time);
    }
    std::string encode(const std::vector<AnalyticsEvent>& events) {
        auto body = PostHogAnalyticsPayload::encode(events, configuration);
        EXPECT_TRUE(std::holds_alternative<std::string>(body));
        // A failure is recorded by the expectation above and becomes an empty text here, which the
        // callers' JSON parser then rejects with an exception.
        return std::holds_alternative<std::string>(body) ? std::get<std::string>(body) : std::string();
    }
    PostHogAnalyticsPayload::Failure failure(const std::vector<AnalyticsEvent>& events) {
        auto body = PostHogAnalyticsPayload::encode(events, configuration);
        EXPECT_TRUE(std::holds_alternative<PostHogAnalyticsPayload::Failure>(body));
        // The fallback value is itself a real failure kind, so a wrongly successful encoding is
        // caught by the expectation above and not by the caller's comparison.
        return std::holds_alternative<PostHogAnalyticsPayload::Failure>(body) ? std::get<PostHogAnalyticsPayload::Failure>(body)
                                                                               : PostHogAnalyticsPayload::Failure::encoding;
    }
};

TEST_F(PostHogAnalyticsPayloadTest, EachEventBecomesOneItemWithTheFixedAndTheEventsProperties) {
    // A duration of 0 is a value and must be sent; it is the absent duration of the second event
    // that must drop the key.
    AnalyticsEvent full = event(0);
    AnalyticsEvent bare = event(std::nullopt, false);
    std::string body = encode({full, bare});
    // This works because no value in these two events contains a space, so any space found would
    // come from formatting.
    EXPECT_EQ(body.find(' '), std::string::npos) << "compact";
    EXPECT_EQ(body.find("null"), std::string::npos);
    json payload = json::parse(body);
    EXPECT_EQ(payload.size(), 2u);
    EXPECT_EQ(payload["api_key"], "phc_projectToken1234");
    ASSERT_EQ(payload["batch"].size(), 2u);

    json item = payload["batch"][0];
    EXPECT_EQ(item.size(), 5u);
    EXPECT_EQ(item["event"], "kestrune_sync_result");
    // The flow identifier becomes distinct_id, while the session identifier goes into the
    // properties as flow_session. Swapping the two would still give valid identifiers, so both are
    // compared with the event.
    EXPECT_EQ(item["distinct_id"], full.flow.string());
    EXPECT_EQ(item["uuid"], full.id.string());
    EXPECT_EQ(item["timestamp"], "2026-03-10T12:00:00.500Z");
    // The whole object is compared, so an additional property fails the test just as a missing one
    // does. The architecture is taken from the event, which keeps the test independent of the
    // machine.
    const json expected = {
        {"$process_person_profile", false}, {"$geoip_disable", true}, {"schema", 1},
        {"source", "kestrune_desktop"},     {"flow_session", full.session.string()},
        {"step", "ready"},                  {"outcome", "partial"},   {"action", "allSync"},
        {"duration_seconds", 0},            {"app_version", "1.4.2"}, {"plugin_version", "1.4"},
        {"lightroom_version", "14.1"},      {"os_major", 15},         {"os_minor", 3},
        {"architecture", full.environment.architecture},
        {"language", "de"},                 {"cohort", "previouslyConfigured"},
        {"in_applications", false},
    };
    EXPECT_EQ(item["properties"], expected);

    json properties = payload["batch"][1]["properties"];
    for (const char* key : {"duration_seconds", "plugin_version", "lightroom_version"}) {
        EXPECT_FALSE(properties.contains(key)) << key;
    }
    // Identifiers in upper case.
    std::regex upper("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    for (const auto& element : payload["batch"]) {
        for (const char* key : {"distinct_id", "uuid"}) EXPECT_TRUE(std::regex_match(element[key].get<std::string>(), upper));
        EXPECT_TRUE(std::regex_match(element["properties"]["flow_session"].get<std::string>(), upper));
    }
}

TEST_F(PostHogAnalyticsPayloadTest, TimesAreUtcWithExactlyThreeFractionalDigitsWhateverTheZone) {
    const char* zone = std::getenv("TZ");
    // The text is copied before setenv, which may invalidate the pointer from getenv. Afterwards
    // the pointer only tells whether the variable was set at all.
    std::string saved = zone ? zone : "";
    ::setenv("TZ", "America/Los_Angeles", 1);
    ::tzset();
    // Both the C library's zone and the simulated system setting are moved away from UTC, so using
    // local time from either source would shift the hour.
    sim().systemSettings().setTimeZoneIdentifier("America/Los_Angeles");
    struct Case {
        double time;
        const char* text;
    };
    // Times are rounded to the nearest millisecond and the carry must reach the seconds:
    // 1773143999.9996 becomes 12:00:00.000, where cutting off digits would give 11:59:59.999.
    for (const Case& c : {Case{1773144000.0, "2026-03-10T12:00:00.000Z"}, Case{1773144000.123, "2026-03-10T12:00:00.123Z"},
                          Case{1773143999.9996, "2026-03-10T12:00:00.000Z"}, Case{978307200.25, "2001-01-01T00:00:00.250Z"}}) {
        EXPECT_EQ(json::parse(encode({event(std::nullopt, true, c.time)}))["batch"][0]["timestamp"], c.text);
    }
    // The zone belongs to the whole process, so it is put back for later tests. An unset variable
    // is removed again and not set to an empty text.
    if (zone) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST_F(PostHogAnalyticsPayloadTest, TwentyEventsPassAndMoreOrABadConfigurationFail) {
    // These are twenty copies of one event with the same id, so the encoder must not refuse or
    // merge duplicates.
    std::vector<AnalyticsEvent> events(20, event());
    EXPECT_EQ(json::parse(encode(events))["batch"].size(), 20u);
    events.push_back(event());
    EXPECT_EQ(failure(events), PostHogAnalyticsPayload::Failure::configuration);
    // An empty list is valid for the encoder, although the transport refuses to post one.
    EXPECT_EQ(json::parse(encode({}))["batch"], json::array());

    configuration.host = "https://us.i.posthog.com";
    EXPECT_EQ(failure({event()}), PostHogAnalyticsPayload::Failure::configuration);
    // The configuration is checked even when there are no events to encode.
    EXPECT_EQ(failure({}), PostHogAnalyticsPayload::Failure::configuration);
}

TEST_F(PostHogAnalyticsPayloadTest, ABodyOfMoreThan32KiBIsRefusedWhole) {
    // A stored event carries what was written, so its texts can make the body any size.
    AnalyticsEvent big = event();
    big.environment.language = "x";
    const std::size_t base = encode({big}).size();
    // The base size already counts one x, hence the + 1. With a base of 700, for example, 32069
    // letters give 700 - 1 + 32069 = 32768 bytes, the largest size allowed.
    big.environment.language = std::string(32768 - base + 1, 'x');
    ASSERT_EQ(encode({big}).size(), 32768u);
    big.environment.language += "x";
    EXPECT_EQ(failure({big}), PostHogAnalyticsPayload::Failure::tooLarge);
    // These two bytes are not valid UTF-8. The text is short again, so the failure comes from its
    // content and not from the size.
    big.environment.language = "\xff\xfe";
    EXPECT_EQ(failure({big}), PostHogAnalyticsPayload::Failure::encoding);
}

}  // namespace
}  // namespace kestrune
