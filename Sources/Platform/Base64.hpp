#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// Base64 of the standard alphabet with "=" padding.
namespace Base64 {

std::string encode(std::string_view bytes);
// Decodes strictly: only the alphabet, a length that is a multiple of four and padding only at
// the end (no white space, no line breaks). None for anything else.
std::optional<std::string> decode(std::string_view text);

}  // namespace Base64

}  // namespace kestrune
