/*
 * Picks the localization that best fits a ranked list of language tags, and reads that ranked list
 * from the shared preferences. Tags are compared in one normal form, while the result keeps the
 * spelling the caller offered.
 */
#include "Platform/Localization.hpp"

#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>

namespace kestrune {
namespace {

// Makes "de_DE" and "de-de" compare equal: both become "de-de".
std::string canonicalTag(const std::string& tag) {
    std::string result;
    result.reserve(tag.size());
    for (char c : tag) result.push_back(c == '_' ? '-' : Unicode::asciiLower(c));
    return result;
}

// A tag without a hyphen is its own language, since substr with npos takes it whole.
std::string languageOf(const std::string& canonical) { return canonical.substr(0, canonical.find('-')); }

}  // namespace

std::vector<std::string> Localization::preferredLocalizations(const std::vector<std::string>& localizations,
                                                              const std::vector<std::string>& preferences) {
    for (const auto& preference : preferences) {
        std::string wanted = canonicalTag(preference);
        if (wanted.empty()) continue;
        std::string language = languageOf(wanted);
        const std::string* sameLanguage = nullptr;
        const std::string* languageAlone = nullptr;
        for (const auto& localization : localizations) {
            std::string offered = canonicalTag(localization);
            // An exact match ends the search at once; weaker matches are only remembered, as a
            // later entry may still be exact. For "de-AT" against {"de-DE", "de"}, both are noted
            // and "de" wins after the loop.
            if (offered == wanted) return {localization};
            if (!languageAlone && offered == language) languageAlone = &localization;
            if (!sameLanguage && languageOf(offered) == language) sameLanguage = &localization;
        }
        if (languageAlone) return {*languageAlone};
        if (sameLanguage) return {*sameLanguage};
    }
    return {};
}

std::vector<std::string> Localization::systemPreferredLanguages() {
    std::vector<std::string> languages;
    if (Platform::isInstalled()) {
        auto list = Platform::current().defaults.suite(kGlobalPreferencesDomain).array("AppleLanguages");
        if (list) {
            for (const auto& entry : *list) {
                if (const auto* text = entry.stringValue()) languages.push_back(*text);
            }
        }
    }
    // Also reached when no platform is installed or the list holds no texts, so the result has at
    // least one entry.
    if (languages.empty()) languages.push_back("en");
    return languages;
}

}  // namespace kestrune
