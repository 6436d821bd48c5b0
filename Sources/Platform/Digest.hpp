#pragma once

#include <string>
#include <string_view>

namespace kestrune {

struct Digest {
    // SHA-256 of the bytes, as 64 lower-case hexadecimal digits.
    static std::string sha256Hex(std::string_view bytes);
};

}  // namespace kestrune
