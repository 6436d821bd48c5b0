/*
 * Reads JSON values by exact kind and turns each mismatch into a DecodeError, so a decoder can
 * chain calls and let the first bad value end the work. Member lookup hands out references into
 * the caller's document, which the typed readers then check.
 */
#include "Platform/StrictJson.hpp"

#include "Platform/NumberRange.hpp"

namespace kestrune::StrictJson {

const nlohmann::json& required(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = optional(object, key);
    if (!value) throw DecodeError("missing member " + std::string(key));
    return *value;
}

const nlohmann::json* optional(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) throw DecodeError("not an object");
    auto it = object.find(key);
    // An explicit null counts as absent, so `required` throws for it just as for a missing key.
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::int64_t integer(const nlohmann::json& value) {
    // The library keeps non-negative parsed integers as unsigned, so they are range-checked first:
    // 9223372036854775808 would otherwise turn negative in the cast.
    if (value.is_number_integer() && value.is_number_unsigned()) {
        auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) throw DecodeError("integer out of range");
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // 3.0 is taken as 3, while 3.5 falls through to the throw.
        if (auto whole = exactInteger<std::int64_t>(value.get<double>())) return *whole;
    }
    throw DecodeError("not an integer");
}

double number(const nlohmann::json& value) {
    if (!value.is_number()) throw DecodeError("not a number");
    return value.get<double>();
}

const std::string& string(const nlohmann::json& value) {
    if (!value.is_string()) throw DecodeError("not a string");
    return value.get_ref<const std::string&>();
}

bool boolean(const nlohmann::json& value) {
    if (!value.is_boolean()) throw DecodeError("not a Boolean");
    return value.get<bool>();
}

const nlohmann::json::array_t& array(const nlohmann::json& value) {
    if (!value.is_array()) throw DecodeError("not an array");
    return value.get_ref<const nlohmann::json::array_t&>();
}

nlohmann::json parse(std::string_view bytes) {
    // The last argument turns the library's exceptions off, so a syntax error comes back as a
    // discarded value.
    auto value = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded()) throw DecodeError("not JSON");
    return value;
}

std::optional<std::string> dump(const nlohmann::json& value, bool pretty) {
    try {
        // The strict handler throws on ill-formed UTF-8, which the catch turns into no result.
        return value.dump(pretty ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace kestrune::StrictJson
