/*
 * Stores a yes-or-no answer with its time and reads it back; an unset answer and a refusal both
 * make automatic false, and only hasDecision tells them apart.
 */
#include "TelemetryCore/TelemetryPreference.hpp"

#include "Platform/UserDefaults.hpp"

namespace kestrune {

bool TelemetryPreference::hasDecision(const UserDefaults& defaults) {
    auto value = defaults.object(key);
    return value && value->isBool();
}

bool TelemetryPreference::automatic(const UserDefaults& defaults) {
    auto value = defaults.object(key);
    return value && value->boolValue() && *value->boolValue();
}

void TelemetryPreference::decide(bool answer, UserDefaults& defaults, double now) {
    defaults.set(key, PlistValue(answer));
    defaults.set(dateKey, PlistValue(PlistValue::Date::fromUnixSeconds(now)));
}

}  // namespace kestrune
