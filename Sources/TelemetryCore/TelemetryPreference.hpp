#pragma once

namespace kestrune {

class UserDefaults;

// The user's decision about automatic error reports, kept in the user defaults.
struct TelemetryPreference {
    static constexpr const char* key = "sendTechnicalErrorReports";            // a Boolean
    static constexpr const char* dateKey = "sendTechnicalErrorReportsDecisionDate";  // a date

    // Whether a Boolean is stored under `key` (a value of another type is no decision).
    static bool hasDecision(const UserDefaults& defaults);
    // The Boolean stored under `key`; false when unset or not a Boolean.
    static bool automatic(const UserDefaults& defaults);
    // Stores the answer under `key`, then `now` (Unix seconds) as a date under `dateKey`.
    static void decide(bool answer, UserDefaults& defaults, double now);
};

}  // namespace kestrune
