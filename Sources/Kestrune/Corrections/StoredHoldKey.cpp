/*
 * Rebuilds a hold key from an integer code and a text label, each read on its own and counted as
 * absent when stored as another type; only the code has a default to replace it.
 */
#include "Kestrune/Corrections/StoredHoldKey.hpp"

#include "Platform/UserDefaults.hpp"

namespace kestrune {

std::optional<std::int64_t> storedHoldKeyCode(const UserDefaults& defaults, const std::string& key) {
    auto value = defaults.object(key);
    if (!value || !value->integerValue()) return std::nullopt;
    return *value->integerValue();
}

ScrubActivationKey readStoredHoldKey(const UserDefaults& defaults, const std::string& codeKey,
                                     const std::string& labelKey, std::int64_t defaultCode) {
    std::optional<std::string> label;
    if (auto value = defaults.object(labelKey); value && value->stringValue()) label = *value->stringValue();
    return ScrubActivationKey::restored(storedHoldKeyCode(defaults, codeKey).value_or(defaultCode), label);
}

}  // namespace kestrune
