/*
 * Describes the installation an event comes from, and moves that description to and from its
 * stored form. New values pass the rules in the constructor, while stored ones come through
 * fromJson unchecked and are brought within the same rules by cleaned. Both use the same helpers
 * and limits, so a change to a rule has to be made in both places. Writing applies no rules of its
 * own.
 */
#include "AnalyticsCore/AnalyticsEnvironment.hpp"

#include "AnalyticsCore/AnalyticsJsonWriter.hpp"
#include "Platform/Platform.hpp"
#include "Platform/StrictJson.hpp"
#include "Platform/VersionPattern.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace kestrune {
namespace {

// Only the bare code matches: "en" stays, while "en-US" and "EN" become "other".
std::string knownLanguage(std::string_view language) {
    if (language == "ru" || language == "en" || language == "de") return std::string(language);
    return "other";
}

}  // namespace

#if defined(__x86_64__)
// Chosen when the program is built, so it names the processor the build is for. It is also what
// cleaned puts in place of a name it does not accept.
const char* const AnalyticsEnvironment::kArchitecture = "x86_64";
#elif defined(__aarch64__)
const char* const AnalyticsEnvironment::kArchitecture = "arm64";
#else
const char* const AnalyticsEnvironment::kArchitecture = "unknown";
#endif

AnalyticsEnvironment::AnalyticsEnvironment(std::string_view appVersion, std::optional<std::string_view> pluginVersion,
                                           std::optional<std::string_view> lightroomVersion, std::string_view language,
                                           AnalyticsCohort cohort, bool inApplications)
    : AnalyticsEnvironment(appVersion, pluginVersion, lightroomVersion, language, cohort, inApplications,
                           // The seam reports the running system's version with its screen-capture service.
                           Platform::current().screenCapture.operatingSystemVersion()) {}

// The parameters hide the members of the same name, so each initializer reads what the caller
// passed. A system version 12.7 becomes 13.7, and a major of 120 becomes 99. The architecture is
// not a parameter and keeps its default, this build's.
AnalyticsEnvironment::AnalyticsEnvironment(std::string_view appVersion, std::optional<std::string_view> pluginVersion,
                                           std::optional<std::string_view> lightroomVersion, std::string_view language,
                                           AnalyticsCohort cohort, bool inApplications, OperatingSystemVersion system)
    : appVersion(version(appVersion).value_or("0.0")),
      pluginVersion(version(pluginVersion)),
      lightroomVersion(version(lightroomVersion)),
      osMajor(std::clamp(system.major, 13, 99)),
      osMinor(std::clamp(system.minor, 0, 99)),
      language(knownLanguage(language)),
      cohort(cohort),
      inApplications(inApplications) {}

std::optional<std::string> AnalyticsEnvironment::version(std::optional<std::string_view> text) {
    if (!text || !matchesVersionPattern(*text)) return std::nullopt;
    return std::string(*text);
}

// Works on a copy and leaves this value as it was. The cohort and inApplications need no rule, as
// their types allow no free text. Cleaning a second time changes nothing.
AnalyticsEnvironment AnalyticsEnvironment::cleaned() const {
    AnalyticsEnvironment clean = *this;
    clean.appVersion = version(appVersion).value_or("0.0");
    clean.pluginVersion = pluginVersion ? version(*pluginVersion) : std::nullopt;
    clean.lightroomVersion = lightroomVersion ? version(*lightroomVersion) : std::nullopt;
    // The type is spelled out because the member and the int literals would otherwise deduce
    // different types and not compile.
    clean.osMajor = std::clamp<std::int64_t>(osMajor, 13, 99);
    clean.osMinor = std::clamp<std::int64_t>(osMinor, 0, 99);
    // Either known name is kept even when it is not this build's: a stored "arm64" stays "arm64"
    // in an x86_64 build.
    if (architecture != "x86_64" && architecture != "arm64") clean.architecture = kArchitecture;
    clean.language = knownLanguage(language);
    return clean;
}

void AnalyticsEnvironment::write(AnalyticsJsonWriter& writer) const {
    writer.beginObject();
    writer.field("appVersion", appVersion);
    // A missing version leaves out its key instead of writing null, and fromJson then leaves the
    // member empty.
    if (pluginVersion) writer.field("pluginVersion", *pluginVersion);
    if (lightroomVersion) writer.field("lightroomVersion", *lightroomVersion);
    writer.field("osMajor", osMajor);
    writer.field("osMinor", osMinor);
    writer.field("architecture", architecture);
    writer.field("language", language);
    writer.field("cohort", rawValue(cohort));
    writer.field("inApplications", inApplications);
    writer.endObject();
}

// Goes through write, so the member names and rules for leaving them out exist only once. With
// exceptions switched off, text that does not parse gives a discarded value, which the caller can
// tell by is_discarded.
nlohmann::json AnalyticsEnvironment::toJson() const {
    std::string text;
    AnalyticsJsonWriter writer(text);
    write(writer);
    return nlohmann::json::parse(text, nullptr, false);
}

AnalyticsEnvironment AnalyticsEnvironment::fromJson(const nlohmann::json& json) {
    using namespace StrictJson;
    AnalyticsEnvironment environment;
    environment.appVersion = string(required(json, "appVersion"));
    if (const auto* value = optional(json, "pluginVersion")) environment.pluginVersion = string(*value);
    if (const auto* value = optional(json, "lightroomVersion")) environment.lightroomVersion = string(*value);
    // No limits are applied here: a stored 5 stays 5 until cleaned makes it 13.
    environment.osMajor = integer(required(json, "osMajor"));
    environment.osMinor = integer(required(json, "osMinor"));
    environment.architecture = string(required(json, "architecture"));
    environment.language = string(required(json, "language"));
    environment.cohort = enumeration<AnalyticsCohort>(required(json, "cohort"), analyticsCohortFromRawValue);
    environment.inApplications = boolean(required(json, "inApplications"));
    return environment;
}

}  // namespace kestrune
