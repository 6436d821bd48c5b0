#pragma once

#include "Platform/PlistValue.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {

// The user's decision about usage analytics, in the user defaults.
// Stand-in until analytics are built: the keys and `decide` as the privacy card uses them.
struct AnalyticsConsent {
    static constexpr const char* key = "shareUsageAnalytics";
    static constexpr const char* dateKey = "usageAnalyticsConsentDate";
    static constexpr const char* versionKey = "usageAnalyticsConsentVersion";

    // Stores the choice, then `now` (Unix seconds) as a date, then the consent version 1.
    static void decide(bool choice, UserDefaults& defaults, double now) {
        defaults.set(key, PlistValue(choice));
        defaults.set(dateKey, PlistValue(PlistValue::Date{now}));
        defaults.set(versionKey, PlistValue(1));
    }
    static bool enabled(const UserDefaults& defaults) {
        auto value = defaults.object(key);
        return value && value->boolValue() && *value->boolValue();
    }
};

}  // namespace kestrune
