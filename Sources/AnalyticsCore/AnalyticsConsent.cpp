/*
 * Stores and reads the answer as separate entries, of which the version makes the answer count.
 * Both writers therefore store the version last: if a first decision is cut off before that, the
 * answer stands without a version and reads as not enabled.
 */
#include "AnalyticsCore/AnalyticsConsent.hpp"

#include "Platform/PlistValue.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {
namespace {

// A Boolean, or a number that is exactly 0 or 1.
std::optional<bool> storedBoolean(const PlistValue& value) {
    if (const bool* flag = value.boolValue()) return *flag;
    if (auto number = value.numberValue(); number && (*number == 0 || *number == 1)) return *number == 1;
    return std::nullopt;
}

}  // namespace

bool AnalyticsConsent::hasDecision(const UserDefaults& defaults) { return defaults.integer(decisionKey) == version; }

bool AnalyticsConsent::enabled(const UserDefaults& defaults) {
    if (!hasDecision(defaults)) return false;
    auto value = defaults.object(key);
    // A stored value that is no Boolean, 0 or 1 gives none here, which differs from true, so it
    // counts as a no.
    return value && storedBoolean(*value) == std::optional<bool>(true);
}

void AnalyticsConsent::decide(bool answer, UserDefaults& defaults, double now) {
    defaults.set(key, PlistValue(answer));
    defaults.set(dateKey, PlistValue(PlistValue::Date::fromUnixSeconds(now)));
    defaults.set(decisionKey, PlistValue(static_cast<std::int64_t>(version)));
}

void AnalyticsConsent::migrateLegacyChoice(UserDefaults& defaults, const std::string& domain) {
    // A version other than 1 also stops here, so an answer that belongs to another version is not
    // adopted for this one.
    if (defaults.object(decisionKey)) return;
    auto stored = defaults.persistentDomain(domain);
    if (!stored) return;
    auto found = stored->find(key);
    if (found == stored->end()) return;
    auto answer = storedBoolean(found->second);
    if (!answer) return;
    defaults.set(key, PlistValue(*answer));
    defaults.set(decisionKey, PlistValue(static_cast<std::int64_t>(version)));
}

}  // namespace kestrune
