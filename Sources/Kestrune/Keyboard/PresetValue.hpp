#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace kestrune {

class PlistValue;

// One hold-key setting as a keyboard preset carries it: an integer, a text, a Boolean or a
// dictionary of such values. Values from outside (files, the user defaults) are refused beyond
// kMaxDepth nested dictionaries or kMaxMembers dictionary members in all.
class PresetValue {
public:
    using Dictionary = std::map<std::string, PresetValue>;
    static constexpr int kMaxDepth = 8;
    static constexpr std::size_t kMaxMembers = 1000;

    PresetValue() : value_(std::int64_t{0}) {}
    PresetValue(std::int64_t value) : value_(value) {}
    PresetValue(int value) : value_(static_cast<std::int64_t>(value)) {}
    PresetValue(std::string value) : value_(std::move(value)) {}
    PresetValue(const char* value) : value_(std::string(value)) {}
    PresetValue(bool value) : value_(value) {}
    PresetValue(Dictionary value) : value_(std::move(value)) {}

    const std::int64_t* intValue() const { return std::get_if<std::int64_t>(&value_); }
    const std::string* stringValue() const { return std::get_if<std::string>(&value_); }
    const bool* boolValue() const { return std::get_if<bool>(&value_); }
    const Dictionary* dictValue() const { return std::get_if<Dictionary>(&value_); }

    // The property-list form: integer, string, Boolean or dictionary.
    PlistValue plist() const;
    // A Boolean gives `bool`, an integer `int`, a finite real within the integers' range `int` with
    // its fraction cut off, a string `string`, a dictionary `dict` when every value converts; any
    // other value (data, date, array, a real out of range, a value nested too deep) gives none.
    static std::optional<PresetValue> fromPlist(const PlistValue& value);

    bool operator==(const PresetValue&) const = default;

private:
    std::variant<std::int64_t, std::string, bool, Dictionary> value_;
};

// The JSON form is the bare value. Reading tries a Boolean, an integer, a string, then an object;
// anything else (null, an array, a number with a fraction) or a value nested beyond the limits
// throws the JSON reader's error.
void to_json(nlohmann::json& json, const PresetValue& value);
void from_json(const nlohmann::json& json, PresetValue& value);

}  // namespace kestrune
