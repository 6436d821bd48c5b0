/*
 * Makes random identifiers and converts identifiers between sixteen bytes and their 36-character
 * text. parse() and string() take the bytes in the same order, high digit first, so what string()
 * writes parses back to an equal identifier.
 */
#include "Platform/Uuid.hpp"

#include "Platform/Unicode.hpp"

#include <sys/random.h>

#include <cstdlib>
#include <random>

namespace kestrune {
namespace {

bool isHyphenPosition(std::size_t index) { return index == 8 || index == 13 || index == 18 || index == 23; }

}  // namespace

Uuid Uuid::random() {
    // The kernel's random bytes (what the cryptographic library would draw on as well, without
    // starting it up for sixteen bytes).
    Bytes bytes{};
    // A failed or short read may leave bytes unfilled, so the fallback replaces all sixteen.
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        std::random_device device;
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(device());
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

// Checks the shape only: any version or variant is accepted, and so is the nil identifier.
std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        int value = Unicode::hexDigitValue(text[i]);
        if (value < 0) return std::nullopt;
        auto& byte = bytes[nibble / 2];
        // The high digit overwrites the byte and the low one is merged in: '7' then 'C' gives
        // 0x70, then 0x7C. Hyphens do not advance the count, so the character at index 9 is digit
        // 8 and starts byte 4.
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? value << 4 : byte | value);
        ++nibble;
    }
    return Uuid(bytes);
}

std::string Uuid::string() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Counted in bytes, not characters: four bytes make the first eight digits, so these
        // hyphens land at text positions 8, 13, 18 and 23, where parse() expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kDigits[bytes_[i] >> 4]);
        text.push_back(kDigits[bytes_[i] & 0x0F]);
    }
    return text;
}

}  // namespace kestrune
