/*
 * Turns bytes into Base64 text and back, three bytes to four characters at a time. Both directions
 * share one alphabet: encoding indexes it directly, and decoding uses a reverse table built from
 * it at compile time.
 */
#include "Platform/Base64.hpp"

#include <array>
#include <cstdint>

namespace kestrune::Base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each byte as a Base64 digit, or -1 outside the alphabet. "=" gets -1 too, so decode
// handles it before the lookup.
constexpr std::array<int, 256> makeTable() {
    std::array<int, 256> table{};
    for (auto& value : table) value = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr auto kTable = makeTable();

}  // namespace

std::string encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                                (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    // One or two bytes remain. The single byte "M" (0x4D) gives digits 19 and 16, so "TQ==".
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (left == 2) n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += left == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::uint32_t n = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            int value = 0;
            if (c == '=') {
                // "=" may stand only in the last `padding` places of the last group. "A===" counts
                // as padding 2 and is refused at its second character.
                if (!last || j < 4 - padding) return std::nullopt;
            } else {
                value = kTable[static_cast<unsigned char>(c)];
                if (value < 0) return std::nullopt;
            }
            n = (n << 6) | std::uint32_t(value);
        }
        out += char((n >> 16) & 0xff);
        // Each "=" went in as zero bits, and the byte it stands for is left out here.
        if (!last || padding < 2) out += char((n >> 8) & 0xff);
        if (!last || padding < 1) out += char(n & 0xff);
    }
    return out;
}

}  // namespace kestrune::Base64
