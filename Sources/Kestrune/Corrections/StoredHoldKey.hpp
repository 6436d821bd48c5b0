#pragma once

#include "CorrectionCore/ScrubActivationKey.hpp"

#include <string>

namespace kestrune {

class UserDefaults;

// Stand-in helper of the hold-key readers. Reads a hold key stored as an integer code and a text label, with a default code for a key that
// is missing or stored as another type.
ScrubActivationKey readStoredHoldKey(const UserDefaults& defaults, const std::string& codeKey,
                                     const std::string& labelKey, std::int64_t defaultCode);
std::optional<std::int64_t> storedHoldKeyCode(const UserDefaults& defaults, const std::string& key);

}  // namespace kestrune
