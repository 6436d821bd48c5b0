/*
 * Loads JSON scenarios from disk and checks observations against them. scenarioNames() lists an
 * area, loadScenario() reads one file, and expectMatches() compares its "expect" value with the
 * observed JSON. The comparison walks both values together and stops at the first difference,
 * which it reports with its JSON Pointer. Unreadable or malformed files become test failures, and
 * the caller still gets a Scenario.
 */
#include "Support/ScenarioRunner.hpp"
#include "Support/BuildPaths.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace kestrune::testing {

namespace fs = std::filesystem;

fs::path scenarioRoot() { return fs::path(kestrune::testing::scenarioFolder()); }

std::vector<std::string> scenarioNames(const std::string& area) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a missing folder gives an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(scenarioRoot() / area, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") names.push_back(entry.path().stem());
    }
    // Directory order is unspecified; sorting keeps the order of tests stable.
    std::sort(names.begin(), names.end());
    return names;
}

Scenario loadScenario(const std::string& area, const std::string& name) {
    Scenario scenario{area, scenarioRoot() / area / (name + ".json"), {}};
    std::ifstream in(scenario.path);
    if (!in) {
        ADD_FAILURE() << "cannot open " << scenario.path;
        return scenario;
    }
    try {
        scenario.json = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        ADD_FAILURE() << scenario.path << " is not JSON: " << e.what();
        return scenario;
    }
    if (!scenario.json.is_object() || !scenario.json.contains("expect")) {
        ADD_FAILURE() << scenario.path << " has no \"expect\"";
    }
    return scenario;
}

namespace {

// Escapes a key for a JSON Pointer: "a/b" becomes "a~1b". Working character by character keeps the
// added "~" from being escaped again.
std::string escapeToken(const std::string& token) {
    std::string out;
    for (char c : token) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

std::optional<std::string> differenceAt(const std::string& pointer, const nlohmann::json& expected,
                                        const nlohmann::json& observed) {
    auto mismatch = [&] {
        return (pointer.empty() ? std::string("/") : pointer) + ": expected " + expected.dump() + ", observed " +
               observed.dump();
    };
    if (expected.is_object()) {
        if (!observed.is_object()) return mismatch();
        // Only expected keys are visited, so further observed ones are ignored: {"a":1} matches
        // {"a":1,"b":2}.
        for (const auto& [key, value] : expected.items()) {
            auto child = pointer + "/" + escapeToken(key);
            auto found = observed.find(key);
            if (found == observed.end()) return child + ": expected " + value.dump() + ", observed nothing";
            if (auto difference = differenceAt(child, value, *found)) return difference;
        }
        return std::nullopt;
    }
    if (expected.is_array()) {
        if (!observed.is_array()) return mismatch();
        // The common part is compared before the lengths. Expected [1,2,3] against observed [1,2]
        // shares 2 elements and reports "/2: expected 3, observed nothing".
        auto shared = std::min(expected.size(), observed.size());
        for (std::size_t i = 0; i < shared; ++i) {
            if (auto difference = differenceAt(pointer + "/" + std::to_string(i), expected[i], observed[i])) {
                return difference;
            }
        }
        if (expected.size() != observed.size()) {
            auto at = pointer + "/" + std::to_string(shared);
            if (expected.size() > shared) return at + ": expected " + expected[shared].dump() + ", observed nothing";
            return at + ": expected nothing, observed " + observed[shared].dump();
        }
        return std::nullopt;
    }
    // Numbers compare by value, so 1 and 1.0 match.
    if (expected.is_number() && observed.is_number()) {
        if (expected.get<double>() == observed.get<double>()) return std::nullopt;
        return mismatch();
    }
    if (expected != observed) return mismatch();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> firstDifference(const nlohmann::json& expected, const nlohmann::json& observed) {
    return differenceAt("", expected, observed);
}

void expectMatches(const Scenario& scenario, const nlohmann::json& observed) {
    // loadScenario() has already recorded a failure for this case.
    if (!scenario.json.contains("expect")) return;
    if (auto difference = firstDifference(scenario.json.at("expect"), observed)) {
        ADD_FAILURE() << scenario.path.filename().string() << ": first difference at " << *difference
                      << "\nwhole observation: " << observed.dump(2);
    }
}

// GoogleTest accepts only letters, digits and underscores in parameter names, and no empty ones.
// "a-b" and "a.b" both become "a_b", so names in one suite must differ in more than punctuation.
std::string scenarioTestName(const std::string& name) {
    std::string out;
    for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out.empty() ? std::string("unnamed") : out;
}

}  // namespace kestrune::testing
