/*
 * Appends compact JSON piece by piece to a text. Two flags place the commas: one says that a
 * container has no element yet, the other that a key is waiting for its value. A value JSON cannot
 * hold clears ok_ but does not stop the writing, so the flag has to be looked at as well as the
 * text.
 */
#include "AnalyticsCore/AnalyticsJsonWriter.hpp"

#include "Platform/Unicode.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kestrune {

// In {"a":1,"b":2} the key "a" is first, 1 and 2 follow a key, and only "b" gets a comma.
void AnalyticsJsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_) out_ += ',';
    first_ = false;
}

void AnalyticsJsonWriter::open(char bracket) {
    separate();
    out_ += bracket;
    first_ = true;
}

void AnalyticsJsonWriter::close(char bracket) {
    out_ += bracket;
    // The closed container is itself an element of the one around it, so the next sibling needs a
    // comma; no stack is needed for that.
    first_ = false;
}

void AnalyticsJsonWriter::key(std::string_view name) {
    text(name);
    out_ += ':';
    afterKey_ = true;
}

void AnalyticsJsonWriter::text(std::string_view value) {
    separate();
    if (!Unicode::isValidUtf8(value)) ok_ = false;
    out_ += '"';
    for (char c : value) {
        switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out_ += escaped;
            } else {
                out_ += c;
            }
        }
    }
    out_ += '"';
}

void AnalyticsJsonWriter::integer(std::int64_t value) {
    separate();
    out_ += std::to_string(value);
}

void AnalyticsJsonWriter::number(double value) {
    separate();
    if (!std::isfinite(value)) {
        ok_ = false;
        // JSON has no NaN or infinity; the zero keeps the text well-formed.
        out_ += '0';
        return;
    }
    // The shortest text that reads back as the same number.
    char digits[32];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out_.append(digits, result.ptr);
}

void AnalyticsJsonWriter::boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
}

}  // namespace kestrune
