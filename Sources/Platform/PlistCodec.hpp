#pragma once

#include "Platform/PlistValue.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The two file forms of property lists, read strictly and written so that they read back equal.
// Readers check every length, offset and reference against the bytes they were given, refuse
// cycles, and bound nesting and the size of what they build; they never assert.
namespace BinaryPlist {

// Whether the bytes claim the binary form ("bplist").
bool looksLike(std::string_view bytes);
std::optional<PlistValue> read(std::string_view bytes, std::string& refusal);
std::optional<std::string> write(const PlistValue& value, std::string& refusal);

}  // namespace BinaryPlist

namespace XmlPlist {

std::optional<PlistValue> read(std::string_view bytes, std::string& refusal);
std::optional<std::string> write(const PlistValue& value, std::string& refusal);

}  // namespace XmlPlist

}  // namespace kestrune
