#include "Platform/UpdateFramework.hpp"

#include "Platform/Unicode.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

namespace kestrune {
namespace {

// Ordered as parts of different kinds compare: a text is older than anything else, a number newer.
// The end of a version stands between a text and a dash.
enum class PartKind { text, end, dash, separator, number };

struct Part {
    PartKind kind;
    bool period = false;  // a separator that is ".": numeric components are separated by it
    std::string_view text;
};

PartKind kindOf(long c) {
    if (c >= '0' && c <= '9') return PartKind::number;
    if (c == '-') return PartKind::dash;
    if (c == '.') return PartKind::separator;
    // Beyond ASCII the platform's character classes decide, over the code points of one UTF-16
    // unit; anything past them, and bytes that do not decode, are text.
    if (c < 0 || c > 0xFFFF) return PartKind::text;
    const auto character = static_cast<char32_t>(c);
    if (Unicode::isWhitespaceOrNewline(character)) return PartKind::separator;
    if (u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER) return PartKind::number;
    if ((U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0) return PartKind::separator;
    return PartKind::text;
}

// The version's parts, up to its first "-" after its first character.
std::vector<Part> partsOf(std::string_view version) {
    std::vector<Part> parts;
    std::vector<std::size_t> starts;
    std::size_t index = 0;
    while (index < version.size()) {
        const std::size_t start = index;
        long c = Unicode::decodeScalar(version, index);
        if (c < 0) index = start + 1;
        const PartKind kind = kindOf(c);
        if (kind == PartKind::dash && start > 0) break;
        if (!parts.empty() && parts.back().kind == kind && (kind == PartKind::number || kind == PartKind::text)) {
            parts.back().text = version.substr(starts.back(), index - starts.back());
        } else {
            parts.push_back({kind, c == '.', version.substr(start, index - start)});
            starts.push_back(start);
        }
    }
    return parts;
}

// The value of a run of digits: that of its leading ASCII digits, at most the largest 64-bit one.
std::int64_t valueOf(std::string_view digits) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        const int digit = c - '0';
        if (value > (kLargest - digit) / 10) return kLargest;
        value = value * 10 + digit;
    }
    return value;
}

// What a version is compared by: its numeric components (an empty one as -1, trailing zeros
// left out) and the parts after them.
struct Key {
    std::vector<std::int64_t> components;
    std::vector<Part> rest;
};

Key keyOf(std::string_view version) {
    Key key;
    const auto parts = partsOf(version);
    std::size_t index = 0;
    // The number read since the last period; an empty component counts as -1.
    constexpr std::int64_t kEmpty = -1;
    std::int64_t component = kEmpty;
    bool read = false;
    for (; index < parts.size(); ++index) {
        const Part& part = parts[index];
        if (part.kind == PartKind::number) {
            component = valueOf(part.text);
            read = true;
        } else if (part.period) {
            key.components.push_back(component);
            component = kEmpty;
            read = false;
        } else {
            break;
        }
    }
    // A trailing period adds no component.
    if (read) key.components.push_back(component);
    while (!key.components.empty() && key.components.back() == 0) key.components.pop_back();
    key.rest.assign(parts.begin() + static_cast<std::ptrdiff_t>(index), parts.end());
    return key;
}

int sign(std::int64_t difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

int compareParts(const Part& a, const Part& b) {
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    if (a.kind == PartKind::number) {
        const auto x = valueOf(a.text);
        const auto y = valueOf(b.text);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.kind == PartKind::text) return sign(a.text.compare(b.text));
    return 0;
}

int compareKeys(const Key& a, const Key& b) {
    const std::size_t components = std::max(a.components.size(), b.components.size());
    for (std::size_t i = 0; i < components; ++i) {
        const std::int64_t x = i < a.components.size() ? a.components[i] : 0;
        const std::int64_t y = i < b.components.size() ? b.components[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    static const Part kEnd{PartKind::end, false, {}};
    const std::size_t parts = std::max(a.rest.size(), b.rest.size());
    for (std::size_t i = 0; i < parts; ++i) {
        const int order = compareParts(i < a.rest.size() ? a.rest[i] : kEnd, i < b.rest.size() ? b.rest[i] : kEnd);
        if (order != 0) return order;
    }
    return 0;
}

}  // namespace

bool UpdateFrameworkKeys::isUserDefaultsKey(std::string_view key) {
    return std::any_of(kUserDefaults.begin(), kUserDefaults.end(), [&](const char* owned) { return key == owned; });
}

VersionOrder StandardVersionComparator::compare(const std::string& a, const std::string& b) const {
    const int order = compareKeys(keyOf(a), keyOf(b));
    return order < 0 ? VersionOrder::ascending : (order > 0 ? VersionOrder::descending : VersionOrder::same);
}

UpdateError UpdateErrors::make(int code, std::string description) {
    return UpdateError{kDomain, code, std::move(description)};
}

}  // namespace kestrune
