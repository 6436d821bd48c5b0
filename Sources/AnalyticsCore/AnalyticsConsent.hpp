#pragma once

#include <string>

namespace kestrune {

class UserDefaults;

// The user's answer to the usage-analytics question, kept in the user defaults with the consent
// version and the time of the decision.
struct AnalyticsConsent {
    static constexpr const char* key = "shareUsageAnalytics";               // a Boolean
    static constexpr const char* decisionKey = "usageAnalyticsConsentVersion";  // an integer
    static constexpr const char* dateKey = "usageAnalyticsConsentDate";         // a date
    static constexpr int version = 1;

    // Whether a decision of the current version is stored (the version reads exactly 1).
    static bool hasDecision(const UserDefaults& defaults);
    // Whether analytics is allowed: a decision, and a stored Boolean true (or the number 1).
    static bool enabled(const UserDefaults& defaults);
    // Stores the answer, then `now` (Unix seconds) as a date, then the version, in this order.
    static void decide(bool answer, UserDefaults& defaults, double now);
    // Adopts an answer stored before consent versions existed: when no version is stored at all,
    // a Boolean (or 0 or 1) under `key` in the persistent domain `domain` is written back with the
    // version. No date is written.
    static void migrateLegacyChoice(UserDefaults& defaults, const std::string& domain);
};

}  // namespace kestrune
