#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Strict reading of stored and received JSON: a required member must be there with its type, an
// optional one may be missing or null, and any other value ends the whole document's decoding.
namespace kestrune::StrictJson {

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The member `key` of an object; throws when the value is not an object or the member is missing
// or null.
const nlohmann::json& required(const nlohmann::json& object, std::string_view key);
// The member `key` of an object, or null when it is missing or null; throws when not an object.
const nlohmann::json* optional(const nlohmann::json& object, std::string_view key);

// A whole number: a JSON integer, or a number with no fraction that fits 64 bits.
std::int64_t integer(const nlohmann::json& value);
double number(const nlohmann::json& value);
const std::string& string(const nlohmann::json& value);
bool boolean(const nlohmann::json& value);
const nlohmann::json::array_t& array(const nlohmann::json& value);

// A case by its raw value; unknown texts throw.
template <class E>
E enumeration(const nlohmann::json& value, std::optional<E> (*parse)(std::string_view)) {
    if (auto parsed = parse(string(value))) return *parsed;
    throw DecodeError("unknown raw value");
}

// Parses bytes as JSON; throws DecodeError for anything that is not JSON.
nlohmann::json parse(std::string_view bytes);
// The compact or the indented text (keys sorted in every object); none when a text is not UTF-8.
std::optional<std::string> dump(const nlohmann::json& value, bool pretty);

}  // namespace kestrune::StrictJson
