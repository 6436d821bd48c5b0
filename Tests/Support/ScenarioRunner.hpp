#pragma once

// Scenario files: behaviour over time written down as JSON, one file per scenario, in
// Tests/Scenarios/<area>/. A file gives the starting state, the timed input and the expected
// output; each area has one driver that runs a file on a fresh simulated platform and returns
// what it observed in the same shape as "expect". The runner compares the two and reports the
// first difference.
//
//   {
//     "name": "a remapped key is rewritten",        (optional, for people)
//     "setup":  { ... },                             (the area's starting state)
//     "steps":  [ ... ],                             (the area's timed input)
//     "expect": { ... }                              (what must be observed)
//   }
//
// "expect" is matched as a pattern: every member it names must be observed with an equal value;
// members it leaves out are not checked. Arrays are compared element by element and must have
// the same length, so an expected list of events is the whole list.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrune::testing {

struct Scenario {
    std::string area;
    std::filesystem::path path;
    nlohmann::json json;
};

// The folder that holds every area's scenario files.
std::filesystem::path scenarioRoot();

// The names (file stems) of an area's scenario files, sorted. Empty when the folder is missing.
std::vector<std::string> scenarioNames(const std::string& area);

// Loads one scenario; a file that is not JSON or lacks "expect" fails the calling test.
Scenario loadScenario(const std::string& area, const std::string& name);

// The first place where `observed` does not match the pattern `expected`, as a JSON pointer
// with both values; nothing when they match.
std::optional<std::string> firstDifference(const nlohmann::json& expected, const nlohmann::json& observed);

// Fails the calling test with the first difference, if any.
void expectMatches(const Scenario& scenario, const nlohmann::json& observed);

// gtest parameter names may hold only letters, digits and underscores.
std::string scenarioTestName(const std::string& name);

}  // namespace kestrune::testing

// Registers one test per file in Tests/Scenarios/<area>/ for the test suite `Suite`, which must be
// a ::testing::TestWithParam<std::string> (the parameter is the file's stem). Its TEST_P body
// loads the file with `loadScenario` and checks the driver's output with `expectMatches`.
#define KESTRUNE_SCENARIOS(Suite, area)                                                                  \
    GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Suite);                                                \
    INSTANTIATE_TEST_SUITE_P(Files, Suite, ::testing::ValuesIn(::kestrune::testing::scenarioNames(area)), \
                             [](const ::testing::TestParamInfo<std::string>& info) {                     \
                                 return ::kestrune::testing::scenarioTestName(info.param);               \
                             })
