/*
 * Converts preset values to and from property lists and JSON. Both readers recurse through
 * dictionaries with a depth and one shared member budget, so nesting and total size stay bounded.
 * They differ on fractions and failure: a property list real is cut to its integer part and a bad
 * value gives none, while JSON refuses a fraction and throws.
 */
#include "Kestrune/Keyboard/PresetValue.hpp"

#include "Platform/NumberRange.hpp"
#include "Platform/PlistValue.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

// Counts dictionary members across one whole value while it is read.
struct Budget {
    // The count runs over the whole tree, not per dictionary: a root of 2 members that each hold 3
    // uses 8.
    std::size_t members = 0;
    bool take(std::size_t count) {
        members += count;
        return members <= PresetValue::kMaxMembers;
    }
};

// Converts `value` into `out`; false when it (or anything in it) does not convert.
bool convert(const PlistValue& value, int depth, Budget& budget, PresetValue& out) {
    if (auto flag = value.boolValue()) {
        out = PresetValue(*flag);
    } else if (auto integer = value.integerValue()) {
        out = PresetValue(*integer);
    } else if (auto real = value.realValue()) {
        // Only a real whose integer part an integer can hold converts.
        auto whole = truncatedInteger<std::int64_t>(*real);
        if (!whole) return false;
        out = PresetValue(*whole);
    } else if (auto text = value.stringValue()) {
        out = PresetValue(*text);
    } else if (auto dictionary = value.dictionaryValue()) {
        // The root has depth 0. Only dictionaries are checked, so a plain value may still sit at
        // the maximum depth. Members are charged before any is converted.
        if (depth >= PresetValue::kMaxDepth || !budget.take(dictionary->size())) return false;
        PresetValue::Dictionary converted;
        for (const auto& [key, member] : *dictionary) {
            if (!convert(member, depth + 1, budget, converted[key])) return false;
        }
        out = PresetValue(std::move(converted));
    } else {
        return false;
    }
    return true;
}

// Throws the library's own type error, so callers handle it like any other failed conversion.
// Being noreturn, it can end branches that return nothing.
[[noreturn]] void refuse(const char* message, const nlohmann::json& json) {
    throw nlohmann::json::type_error::create(302, message, &json);
}

PresetValue fromJson(const nlohmann::json& json, int depth, Budget& budget) {
    if (json.is_boolean()) return PresetValue(json.get<bool>());
    if (json.is_number_integer()) {
        // Without this check a value such as 9223372036854775808 would turn negative in the signed
        // conversion.
        if (json.is_number_unsigned() &&
            json.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            refuse("the integer is out of range", json);
        }
        return PresetValue(json.get<std::int64_t>());
    }
    if (json.is_number_float()) {
        // A number written with a point or an exponent reads as an integer only when it is one.
        if (auto whole = exactInteger<std::int64_t>(json.get<double>())) return PresetValue(*whole);
        refuse("a number with a fraction is no preset value", json);
    }
    if (json.is_string()) return PresetValue(json.get<std::string>());
    if (json.is_object()) {
        if (depth >= PresetValue::kMaxDepth) refuse("preset values nest too deep", json);
        if (!budget.take(json.size())) refuse("a preset value has too many members", json);
        PresetValue::Dictionary converted;
        for (const auto& [key, member] : json.items()) converted.emplace(key, fromJson(member, depth + 1, budget));
        return PresetValue(std::move(converted));
    }
    refuse("not a preset value", json);
}

}  // namespace

PlistValue PresetValue::plist() const {
    if (auto integer = intValue()) return PlistValue(*integer);
    if (auto text = stringValue()) return PlistValue(*text);
    if (auto flag = boolValue()) return PlistValue(*flag);
    PlistValue::Dictionary dictionary;
    // The dereference relies on a value being a dictionary whenever it is no integer, text or
    // flag.
    for (const auto& [key, member] : *dictValue()) dictionary.emplace(key, member.plist());
    return PlistValue(std::move(dictionary));
}

// One member that does not convert makes the whole result none; no partial value comes back.
std::optional<PresetValue> PresetValue::fromPlist(const PlistValue& value) {
    Budget budget;
    PresetValue converted;
    if (!convert(value, 0, budget, converted)) return std::nullopt;
    return converted;
}

void to_json(nlohmann::json& json, const PresetValue& value) {
    if (auto integer = value.intValue()) {
        json = *integer;
    } else if (auto text = value.stringValue()) {
        json = *text;
    } else if (auto flag = value.boolValue()) {
        json = *flag;
    } else {
        // Starting from an object makes an empty dictionary come out as {} and not as null.
        json = nlohmann::json::object();
        for (const auto& [key, member] : *value.dictValue()) json[key] = member;
    }
}

void from_json(const nlohmann::json& json, PresetValue& value) {
    Budget budget;
    // The target is assigned only after the whole conversion succeeded, so an exception leaves it
    // as it was.
    value = fromJson(json, 0, budget);
}

}  // namespace kestrune
