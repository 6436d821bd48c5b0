/*
 * Turns stored settings, keyboard statistics and an event's JSON into text for support. The
 * updater lines read each key from the defaults and go through small helpers that give missing or
 * unusable values a fixed word, so a line keeps its shape whatever is stored. report() works on
 * its own: it parses the event, adds the support text as an array of lines and writes the document
 * back.
 */
#include "Kestrune/Support/SupportDiagnostics.hpp"

#include "Platform/DateText.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/UpdateFramework.hpp"
#include "Platform/UserDefaults.hpp"

#include <nlohmann/json.hpp>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace kestrune {
namespace {

// A stored value of any kind as text, as the platform describes it.
std::string describeValue(const PlistValue& value) {
    // The kinds are tried in turn and the first that matches decides; arrays and dictionaries call
    // this function again for their members, so nested values come out in one line.
    if (const std::string* text = value.stringValue()) return *text;
    if (const bool* flag = value.boolValue()) return *flag ? "1" : "0";
    if (const std::int64_t* integer = value.integerValue()) return std::to_string(*integer);
    if (const auto* big = value.unsignedIntegerValue()) return std::to_string(big->value);
    if (const double* real = value.realValue()) {
        char buffer[64];
        // Fifteen digits are tried first, and seventeen only when reading them back gives another
        // number: 0.1 stays "0.1", while 0.1 + 0.2 would read back as 0.3 and so becomes
        // "0.30000000000000004".
        std::snprintf(buffer, sizeof buffer, "%.15g", *real);
        if (std::strtod(buffer, nullptr) != *real) std::snprintf(buffer, sizeof buffer, "%.17g", *real);
        return buffer;
    }
    if (const auto* date = value.dateValue()) {
        // Still needed after the check in storedValue(), which looks at the outermost value only:
        // a date inside an array or dictionary can be out of range here.
        return DateText::inRange(date->unixSeconds()) ? DateText::description(date->unixSeconds()) : "?";
    }
    // Gives the byte count only; the content does not enter the text.
    if (const auto* data = value.dataValue()) return "{length = " + std::to_string(data->size()) + "}";
    if (const auto* array = value.arrayValue()) {
        std::string text = "(";
        for (std::size_t index = 0; index < array->size(); ++index) {
            text += index ? ", " : "";
            text += describeValue((*array)[index]);
        }
        return text + ")";
    }
    if (const auto* dictionary = value.dictionaryValue()) {
        std::string text = "{";
        bool first = true;
        for (const auto& [key, member] : *dictionary) {
            text += first ? "" : "; ";
            first = false;
            // Two members come out as "{a = 1; b = 2}", in the dictionary's own order.
            text += key + " = " + describeValue(member);
        }
        return text + "}";
    }
    return "?";
}

// A date that no calendar date stands for counts as no value.
std::optional<PlistValue> storedValue(const UserDefaults& defaults, const char* key) {
    auto value = defaults.object(key);
    // With such a date a skipped version reads "none" and the last check "never".
    if (value && value->dateValue() && !DateText::inRange(value->dateValue()->unixSeconds())) return std::nullopt;
    return value;
}

std::string skipped(const UserDefaults& defaults, const char* key) {
    auto value = storedValue(defaults, key);
    return value ? describeValue(*value) : "none";
}

// Keeps three cases apart: "default" when nothing is stored, "yes" for a stored true, and "no" for
// false or for a value that is not a boolean.
std::string flag(const UserDefaults& defaults, const char* key) {
    auto value = defaults.object(key);
    if (!value) return "default";
    const bool* on = value->boolValue();
    return on && *on ? "yes" : "no";
}

}  // namespace

std::vector<std::string> SupportDiagnostics::updaterLines(const UserDefaults& defaults) {
    using namespace UpdateFrameworkKeys;
    // Stays "never" when the key is missing, holds an unusable date or holds something other than
    // a date.
    std::string when = "never";
    if (auto value = storedValue(defaults, kLastCheckTime)) {
        if (const auto* date = value->dateValue()) when = DateText::iso8601(date->unixSeconds());
    }
    return {
        "Skipped versions: minor " + skipped(defaults, kSkippedVersion) + ", major " +
            skipped(defaults, kSkippedMajorVersion) + ", major subrelease " +
            skipped(defaults, kSkippedMajorSubreleaseVersion),
        "Last update check: " + when + ", checks automatically: " + flag(defaults, kEnableAutomaticChecks) +
            ", installs automatically: " + flag(defaults, kAutomaticallyUpdate),
    };
}

// The "1 s" and "4 s" in the text are fixed words, so they must be changed together with the
// limits the statistics count by. The worst age is rounded to two decimals: 1.234 gives "1.23".
std::string SupportDiagnostics::keyboardLine(const KeyboardContextAgeStats::Snapshot& stats) {
    char worst[64];
    std::snprintf(worst, sizeof worst, "%.2f", stats.worstSeconds);
    return "Plug-in keyboard context (since launch): " + std::to_string(stats.reads) + " reads, " +
           std::to_string(stats.overOneSecond) + " older than 1 s, " + std::to_string(stats.overStallLimit) +
           " older than 4 s, worst " + worst + " s, " + std::to_string(stats.missing) + " without a file";
}

std::optional<std::string> SupportDiagnostics::report(std::string_view eventJSON, std::string_view supportInfo) {
    // With exceptions switched off, bad JSON gives a discarded value instead of a throw. Valid
    // JSON that is not an object, such as an array, is turned down too, as it could not take a
    // key.
    nlohmann::json document = nlohmann::json::parse(eventJSON.begin(), eventJSON.end(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    nlohmann::json lines = nlohmann::json::array();
    for (auto line : Unicode::splitAtLineFeeds(supportInfo)) lines.push_back(std::string(line));
    // Replaces a "supportInfo" the event may already have.
    document["supportInfo"] = std::move(lines);
    // Parsing has already refused an event that is not UTF-8, so it is the support lines that can
    // make dump() throw.
    try {
        // The library keeps object members in key order, at every level.
        return document.dump(2);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // a text that is not UTF-8 cannot be written
    }
}

}  // namespace kestrune
