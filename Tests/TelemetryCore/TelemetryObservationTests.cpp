/*
 * Checks how a text record of thirteen lines is turned into an observation with count ranges, a
 * busy flag, an error code and a rejected request. Each test takes a valid record, replaces one
 * line or alters the text as a whole, and parses it against a fixed time. A failed check on
 * format, size, age or number gives no observation at all, not a partial one.
 */
#include "TelemetryCore/TelemetryObservation.hpp"

#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

class TelemetryObservationTest : public testing::PlatformTest {
protected:
    // The record's own time is a quarter of a second later than this, well within the tolerance.
    static constexpr double kNow = 1'800'000'000.0;

    // A valid record with one line replaced (1-based), or a line-ending style applied.
    static std::string record(int line = 0, const std::string& value = "") {
        std::vector<std::string> lines = {"v1", "1800000000.250", "3", "0", "recording", "idle", "", "v3",
                                          "catalog-1/photo-7", "dispatch-v1", "", "", ""};
        if (line > 0) lines[static_cast<std::size_t>(line - 1)] = value;
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
        return text;
    }
    std::optional<TelemetryObservation> parse(const std::string& text, double now = kNow) {
        return TelemetryObservation::parse(text, now);
    }
};

TEST_F(TelemetryObservationTest, AValidRecordGivesBucketsBusyErrorAndRejectedRequest) {
    auto observation = parse(record());
    ASSERT_TRUE(observation);
    // A count of 3 falls into the range 2-10 and 0 into its own; the observation holds the range,
    // not the number.
    EXPECT_EQ(observation->selected, TelemetryBucket::small);
    EXPECT_EQ(observation->recorded, TelemetryBucket::zero);
    EXPECT_FALSE(observation->busy);
    EXPECT_FALSE(observation->error);
    EXPECT_FALSE(observation->rejected);

    // The identifier is accepted in lower case and given back in upper case. The word "none" means
    // the same as an empty line: no rejected request, in a record that is still valid.
    auto rejected = parse(record(13, "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"));
    ASSERT_TRUE(rejected && rejected->rejected);
    EXPECT_EQ(rejected->rejected->string(), "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    auto none = parse(record(13, "none"));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->rejected);
    EXPECT_TRUE(parse(record(6, "busy"))->busy);
}

TEST_F(TelemetryObservationTest, TheErrorLineNamesItsKind) {
    // The wording is matched without regard to case, and "supported" alone is not enough to count
    // as unsupported. A single blank is not trimmed away, so it is an error, unlike the empty
    // line.
    const std::pair<const char*, std::optional<TelemetryCode>> cases[] = {
        {"", std::nullopt},
        {"Photo is locked", TelemetryCode::syncError},
        {"Not Supported yet", TelemetryCode::syncUnsupported},
        {"This setting is NOT YET SUPPORTED", TelemetryCode::syncUnsupported},
        {"unsupported value", TelemetryCode::syncUnsupported},
        {"supported", TelemetryCode::syncError},
        {" ", TelemetryCode::syncError},
    };
    for (auto [text, code] : cases) {
        auto observation = parse(record(7, text));
        ASSERT_TRUE(observation) << text;
        EXPECT_EQ(observation->error, code) << text;
    }
}

TEST_F(TelemetryObservationTest, AnyFailedCheckGivesNothing) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    std::string withReturns;
    for (char c : record()) {
        if (c == '\n') withReturns += '\r';
        withReturns += c;
    }
    // The ninth line is replaced by enough "x" to bring the record to the size limit: the plain
    // record has 73 bytes, 17 of them in that line, so 8192 - 73 + 17 = 8136 are needed.
    std::string padded = record(9, std::string(8192 - record().size() + std::string("catalog-1/photo-7").size(), 'x'));
    // The time must be less than 5 s away in either direction, so exactly 5 s is refused. Counts
    // may carry one sign as long as the value is not negative, which lets "-0" pass but not "+-0".
    const Case cases[] = {
        {"carriage returns", withReturns, false},
        {"trailing line break", record() + "\n", false},
        {"twelve lines", record().substr(0, record().rfind('\n')), false},
        {"4.9 s behind", record(2, "1799999995.1"), true},
        {"4.9 s ahead", record(2, "1800000004.9"), true},
        {"5 s behind", record(2, "1799999995"), false},
        {"5 s ahead", record(2, "1800000005"), false},
        {"time with a blank", record(2, "1800000000 "), false},
        {"time not finite", record(2, "inf"), false},
        {"time in exponent form", record(2, "1.8e9"), true},
        {"count +7", record(3, "+7"), true},
        {"count -0", record(3, "-0"), true},
        {"count -1", record(3, "-1"), false},
        {"count +-0", record(3, "+-0"), false},
        {"count with a blank", record(4, "7 "), false},
        {"count empty", record(4, ""), false},
        {"count too large", record(3, "99999999999999999999"), false},
        {"Busy", record(6, "Busy"), false},
        {"tag v2", record(1, "v2"), false},
        {"extension tag", record(8, "v4"), false},
        {"dispatch tag", record(10, "dispatch-v2"), false},
        {"8192 bytes", padded, true},
        {"8193 bytes", padded + "x", false},
    };
    // Makes sure that the padding came out right, since otherwise the two size cases would not be
    // testing the limit.
    ASSERT_EQ(padded.size(), 8192u);
    for (const auto& c : cases) EXPECT_EQ(parse(c.text).has_value(), c.valid) << c.name;
    EXPECT_EQ(parse(record(3, "+7"))->selected, TelemetryBucket::small);
    EXPECT_EQ(parse(record(3, "-0"))->selected, TelemetryBucket::zero);
}

}  // namespace
}  // namespace kestrune
