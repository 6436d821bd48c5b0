#pragma once

#include <string>
#include <vector>

namespace kestrune {

// The platform's rules for choosing among a bundle's localizations.
struct Localization {
    // The localization of `localizations` that best serves the preference list (language tags
    // such as "de-DE", best first): for the first preference that any localization serves, the
    // one named exactly like it, else the one named by its language alone, else the first one
    // of the same language. Empty when no preference is served.
    static std::vector<std::string> preferredLocalizations(const std::vector<std::string>& localizations,
                                                           const std::vector<std::string>& preferences);

    // The user's preferred languages: "AppleLanguages" of the global preferences domain when
    // it is a non-empty list of texts, otherwise just "en".
    static std::vector<std::string> systemPreferredLanguages();
};

// The preferences domain that every application shares.
inline constexpr const char* kGlobalPreferencesDomain = ".GlobalPreferences";

}  // namespace kestrune
