#pragma once

#include "Platform/PlistValue.hpp"

#include <bit>
#include <cmath>
#include <ostream>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// How failing checks show a value.
inline void PrintTo(const PlistValue& value, std::ostream* out) {
    if (auto b = value.boolValue()) {
        *out << (*b ? "true" : "false");
    } else if (auto i = value.integerValue()) {
        *out << *i;
    } else if (auto u = value.unsignedIntegerValue()) {
        *out << u->value << "u";
    } else if (auto r = value.realValue()) {
        *out << *r << "r";
    } else if (auto text = value.stringValue()) {
        *out << '"';
        for (unsigned char c : *text) {
            if (c < 0x20 || c >= 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                *out << hex;
            } else {
                *out << c;
            }
        }
        *out << '"';
    } else if (auto data = value.dataValue()) {
        *out << "<" << data->size() << " bytes>";
    } else if (auto date = value.dateValue()) {
        *out << "date(" << date->secondsSinceReferenceDate() << ")";
    } else if (auto uid = value.uidValue()) {
        *out << "uid(" << uid->value << ")";
    } else if (auto array = value.arrayValue()) {
        *out << "[";
        for (const auto& item : *array) {
            PrintTo(item, out);
            *out << ",";
        }
        *out << "]";
    } else if (auto entries = value.dictionaryValue()) {
        *out << "{";
        for (const auto& [key, item] : *entries) {
            PrintTo(PlistValue(key), out);
            *out << ":";
            PrintTo(item, out);
            *out << ",";
        }
        *out << "}";
    }
}

// The value as its XML form reads it back: dates to the whole second.
inline PlistValue withWholeSecondDates(const PlistValue& value) {
    if (auto date = value.dateValue()) {
        return PlistValue::Date::sinceReferenceDate(std::floor(date->secondsSinceReferenceDate()));
    }
    if (auto array = value.arrayValue()) {
        PlistValue::Array items;
        for (const auto& item : *array) items.push_back(withWholeSecondDates(item));
        return items;
    }
    if (auto entries = value.dictionaryValue()) {
        PlistValue::Dictionary out;
        for (const auto& [key, item] : *entries) out.emplace(key, withWholeSecondDates(item));
        return out;
    }
    return value;
}

}  // namespace kestrune

namespace kestrune::testing {

// Binary property lists made by hand, byte for byte, to show what a reader meets in files that
// other programs (or damage) wrote. Objects are given as their encoded bytes; references are one
// byte wide, offsets two.
namespace BinaryPlistFixture {

inline std::string bigEndian(std::uint64_t value, std::size_t width) {
    std::string out;
    for (std::size_t i = width; i-- > 0;) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

inline std::string file(const std::vector<std::string>& objects, std::uint64_t top = 0) {
    std::string out = "bplist00";
    std::vector<std::size_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    const std::size_t table = out.size();
    for (std::size_t offset : offsets) out += bigEndian(offset, 2);
    out += std::string(6, '\0') + '\x02' + '\x01';
    out += bigEndian(objects.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
    return out;
}

inline std::string ascii(std::string_view text) { return static_cast<char>(0x50 | text.size()) + std::string(text); }

inline std::string utf16(const std::vector<std::uint16_t>& units) {
    std::string out(1, static_cast<char>(0x60 | units.size()));
    for (auto unit : units) out += bigEndian(unit, 2);
    return out;
}

inline std::string date(double sinceReferenceDate) { return "\x33" + bigEndian(std::bit_cast<std::uint64_t>(sinceReferenceDate), 8); }

// A 16-byte integer: the upper and the lower eight bytes.
inline std::string wideInteger(std::uint64_t upper, std::uint64_t lower) {
    return "\x14" + bigEndian(upper, 8) + bigEndian(lower, 8);
}

inline std::string smallInteger(std::uint8_t value) { return std::string("\x10") + static_cast<char>(value); }

// A file whose top object is a dictionary of one entry: `key` → `value`.
inline std::string oneEntry(const std::string& key, const std::string& value) {
    return file({std::string("\xD1\x01\x02", 3), key, value});
}

}  // namespace BinaryPlistFixture
}  // namespace kestrune::testing
