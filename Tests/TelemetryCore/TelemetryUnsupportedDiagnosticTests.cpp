/*
 * Checks how a record of fields, each with a key and a shape before and after, is read from JSON
 * by two routes. The text route, parse, also checks size, schema and time, limits the number of
 * fields, and answers an empty result when it refuses the input. The fromJson route applies just
 * the rules for the fields and pairs with toJson. The builders give valid input by default, so a
 * test changes only the part it is about.
 */
#include "TelemetryCore/TelemetryUnsupportedDiagnostic.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

using nlohmann::json;
constexpr double kDiagnosticNow = 1'800'000'000.0;

json file(json fields, double time = kDiagnosticNow, json schema = 1) {
    return {{"schema", schema}, {"time", time}, {"fields", std::move(fields)}};
}

json field(json key, json before = {{"kind", "number"}}, json after = {{"kind", "table"}, {"entries", 4}}) {
    return {{"key", std::move(key)}, {"before", std::move(before)}, {"after", std::move(after)}};
}

// Goes through dumped text, so the size limit and the JSON parser take part as well as the field
// rules.
std::optional<TelemetryUnsupportedDiagnostic> parse(const json& value, double now = kDiagnosticNow) {
    return TelemetryUnsupportedDiagnostic::parse(value.dump(), now);
}

TEST(TelemetryUnsupportedDiagnosticTest, ReadsShapesOfAFreshSchemaOneFile) {
    auto diagnostic = parse(file(json::array({field("Exposure2012")})));
    ASSERT_TRUE(diagnostic);
    ASSERT_EQ(diagnostic->fields.size(), 1u);
    EXPECT_EQ(diagnostic->fields[0].key, "Exposure2012");
    EXPECT_EQ(diagnostic->fields[0].before.kind, "number");
    EXPECT_FALSE(diagnostic->fields[0].before.entries);
    EXPECT_EQ(diagnostic->fields[0].after.entries, 4);

    // Both ends of the window are included: a file 60 seconds old is read and one of 61 is not,
    // while a time up to 5 seconds ahead of now is still accepted.
    const std::pair<double, bool> times[] = {{kDiagnosticNow - 61, false}, {kDiagnosticNow - 60, true}, {kDiagnosticNow + 5, true}, {kDiagnosticNow + 5.5, false}};
    for (auto [time, read] : times) EXPECT_EQ(parse(file(json::array(), time)).has_value(), read) << time - kDiagnosticNow;
    EXPECT_FALSE(parse(file(json::array(), kDiagnosticNow, 2)));
    EXPECT_FALSE(parse(file(json::array(), kDiagnosticNow, "1")));
    // A missing time and text that is not JSON both give an empty result, not an exception.
    EXPECT_FALSE(TelemetryUnsupportedDiagnostic::parse(R"({"schema":1,"fields":[]})", kDiagnosticNow));
    EXPECT_FALSE(TelemetryUnsupportedDiagnostic::parse("not json", kDiagnosticNow));
}

TEST(TelemetryUnsupportedDiagnosticTest, OddNamesAndKindsAreReplacedAndWrongTypesRefuseTheFile) {
    // 128 characters in all, the longest key that is kept; with "b" added it has 129 and is
    // replaced.
    const std::string longest = "_" + std::string(127, 'a');
    struct Case {
        json field;
        std::optional<std::string> key;  // none: the file is refused
        std::string afterKind;
        std::optional<std::int64_t> afterEntries;
    };
    // Bad values are softened and bad types refuse the file. A table count outside 0 to 100000 is
    // dropped, and so is a null one, but the field stays; a count of "4" or 4.5 refuses
    // everything. The count is looked at only for tables, which is why "many" under the kind
    // "string" does no harm. Kinds are case-sensitive, so "Table" becomes "unknown" and loses its
    // count of 4.
    const Case cases[] = {
        {field("Crop-Left"), "<nonstandard entry>", "table", 4},
        {field("Mask.1"), "<nonstandard entry>", "table", 4},
        {field("1st"), "<nonstandard entry>", "table", 4},
        {field(longest + "b"), "<nonstandard entry>", "table", 4},
        {field(longest), longest, "table", 4},
        {field("K", {{"kind", "number"}}, {{"kind", "Table"}, {"entries", 4}}), "K", "unknown", std::nullopt},
        {field("K", {{"kind", "number"}}, {{"kind", "array"}}), "K", "unknown", std::nullopt},
        {field("K", {{"kind", "number"}}, {{"kind", "table"}, {"entries", 100000}}), "K", "table", 100000},
        {field("K", {{"kind", "number"}}, {{"kind", "table"}, {"entries", 100001}}), "K", "table", std::nullopt},
        {field("K", {{"kind", "number"}}, {{"kind", "table"}, {"entries", -1}}), "K", "table", std::nullopt},
        {field("K", {{"kind", "number"}}, {{"kind", "table"}, {"entries", nullptr}}), "K", "table", std::nullopt},
        {field("K", {{"kind", "number"}}, {{"kind", "string"}, {"entries", "many"}}), "K", "string", std::nullopt},
        {field("K", {{"kind", "number"}}, {{"kind", "table"}, {"entries", "4"}}), std::nullopt, "", std::nullopt},
        {field("K", {{"kind", "number"}}, {{"kind", "table"}, {"entries", 4.5}}), std::nullopt, "", std::nullopt},
        {field("K", {{"kind", 3}}), std::nullopt, "", std::nullopt},
        {field(7), std::nullopt, "", std::nullopt},
        {json{{"key", "K"}, {"before", {{"kind", "nil"}}}}, std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        // The valid entry in front shows that replacing a key leaves its neighbour alone, and the
        // extra member that unknown members are tolerated.
        json fields = json::array({field("Extra"), c.field});
        fields[1]["ignored"] = true;
        auto diagnostic = parse(file(fields));
        ASSERT_EQ(diagnostic.has_value(), c.key.has_value()) << c.field.dump();
        if (!diagnostic) continue;
        EXPECT_EQ(diagnostic->fields[1].key, *c.key) << c.field.dump();
        EXPECT_EQ(diagnostic->fields[1].after.kind, c.afterKind) << c.field.dump();
        EXPECT_EQ(diagnostic->fields[1].after.entries, c.afterEntries) << c.field.dump();
        EXPECT_EQ(diagnostic->fields[0].key, "Extra");
    }
}

TEST(TelemetryUnsupportedDiagnosticTest, ReadsAtMostSixtyFourKiBAndKeepsThirtyTwoFields) {
    json many = json::array();
    // The first 32 are kept in order, Field0 to Field31, and the other eight are dropped without
    // refusing the file.
    for (int i = 0; i < 40; ++i) many.push_back(field("Field" + std::to_string(i)));
    auto diagnostic = parse(file(many));
    ASSERT_TRUE(diagnostic);
    EXPECT_EQ(diagnostic->fields.size(), 32u);
    EXPECT_EQ(diagnostic->fields.back().key, "Field31");

    std::string text = file(json::array({field("K")})).dump();
    // JSON allows trailing spaces, so the padding changes nothing but the length: 65536 bytes are
    // read, 65537 are not.
    std::string exactly = text + std::string(65536 - text.size(), ' ');
    EXPECT_TRUE(TelemetryUnsupportedDiagnostic::parse(exactly, kDiagnosticNow));
    EXPECT_FALSE(TelemetryUnsupportedDiagnostic::parse(exactly + " ", kDiagnosticNow));
}

TEST(TelemetryUnsupportedDiagnosticTest, InsideAnEventTheFieldRulesApplyButNotTheFileChecks) {
    json fields = json::array();
    // All 40 fields stay, so the limit of 32 belongs to parse alone.
    for (int i = 0; i < 40; ++i) fields.push_back(field(i == 0 ? "bad key" : "K" + std::to_string(i)));
    auto diagnostic = TelemetryUnsupportedDiagnostic::fromJson({{"fields", fields}});
    EXPECT_EQ(diagnostic.fields.size(), 40u);
    EXPECT_EQ(diagnostic.fields[0].key, "<nonstandard entry>");
    json written = diagnostic.toJson();
    EXPECT_FALSE(written["fields"][0]["before"].contains("entries"));
    EXPECT_EQ(written["fields"][0]["after"]["entries"], 4);
    EXPECT_FALSE(written.contains("schema"));
    // The placeholder is itself not a valid key, yet reading it again must yield the same text, or
    // a written record would not compare equal.
    EXPECT_EQ(TelemetryUnsupportedDiagnostic::fromJson(written), diagnostic);
}

}  // namespace
}  // namespace kestrune
