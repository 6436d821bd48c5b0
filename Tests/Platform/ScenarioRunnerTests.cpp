/*
 * Holds the JSON matcher and the scenario naming helper to exact results. Each row of the first
 * test parses an expected and an observed text and compares the returned message word for word, so
 * both its wording and its path are part of the contract; no message means a match.
 */
#include "Support/ScenarioRunner.hpp"

namespace kestrune::testing {
namespace {

using nlohmann::json;

// The matcher decides whether every scenario passes, so it must see each kind of difference.
TEST(ScenarioMatchTest, ReportsTheFirstDifferenceOrNothing) {
    struct Case {
        const char* expected;
        const char* observed;
        const char* difference;  // null: matches
    };
    // Objects may hold extra observed keys at any depth, while arrays must agree in length, so [1]
    // against [1,2] differs at /a/1. Paths are JSON Pointers, in which a "/" inside a key is
    // written ~1.
    const Case cases[] = {
        {R"({"a":1})", R"({"a":1,"b":2})", nullptr},
        {R"({"a":1})", R"({"a":1.0})", nullptr},
        {R"({"a":{"b":[1,"x"]}})", R"({"a":{"b":[1,"x"],"c":0}})", nullptr},
        {R"({"a":1})", R"({"a":2})", "/a: expected 1, observed 2"},
        {R"({"a":1})", R"({"b":1})", "/a: expected 1, observed nothing"},
        {R"({"a":[1,2]})", R"({"a":[1]})", "/a/1: expected 2, observed nothing"},
        {R"({"a":[1]})", R"({"a":[1,2]})", "/a/1: expected nothing, observed 2"},
        {R"({"a":[{"k":"x"}]})", R"({"a":[{"k":"y"}]})", R"(/a/0/k: expected "x", observed "y")"},
        {R"({"a/b":true})", R"({"a/b":false})", "/a~1b: expected true, observed false"},
        {R"({"a":{}})", R"({"a":[]})", "/a: expected {}, observed []"},
        {R"({"a":null})", R"({"a":0})", "/a: expected null, observed 0"},
        {R"([1])", R"({"0":1})", "/: expected [1], observed {\"0\":1}"},
    };
    for (const auto& c : cases) {
        auto difference = firstDifference(json::parse(c.expected), json::parse(c.observed));
        if (c.difference) {
            EXPECT_EQ(difference.value_or("(none)"), c.difference) << c.expected << " vs " << c.observed;
        } else {
            EXPECT_FALSE(difference) << c.expected << " vs " << c.observed << ": " << *difference;
        }
    }
}

TEST(ScenarioMatchTest, TestNamesKeepOnlyLettersDigitsAndUnderscores) {
    EXPECT_EQ(scenarioTestName("remap-rewrites key.v2"), "remap_rewrites_key_v2");
    EXPECT_EQ(scenarioTestName(""), "unnamed");
    EXPECT_TRUE(scenarioNames("no-such-area").empty());
}

}  // namespace
}  // namespace kestrune::testing
