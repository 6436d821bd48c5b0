/*
 * Resolves the channel step by step, with an absent entry, a non-text entry and an unrecognised
 * text each ending in the installed channel; nothing is written back.
 */
#include "Kestrune/Updates/UpdateChannelPreference.hpp"

#include "Platform/UserDefaults.hpp"

namespace kestrune {

KestruneReleaseChannel UpdateChannelPreference::load(const UserDefaults& defaults, KestruneReleaseChannel installed) {
    const auto stored = defaults.object(kKey);
    if (!stored) return installed;
    const std::string* text = stored->stringValue();
    if (!text) return installed;
    return releaseChannelFromString(*text).value_or(installed);
}

}  // namespace kestrune
