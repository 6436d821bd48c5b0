#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrune {

// One property-list value: what user defaults, Info.plist and settings files hold.
class PlistValue {
public:
    using Data = std::vector<std::uint8_t>;
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue>;
    struct Date {
        double unixSeconds = 0;
        bool operator==(const Date&) const = default;
    };

    PlistValue() : storage_(std::string()) {}
    PlistValue(bool value) : storage_(value) {}
    PlistValue(int value) : storage_(static_cast<std::int64_t>(value)) {}
    PlistValue(std::int64_t value) : storage_(value) {}
    PlistValue(double value) : storage_(value) {}
    PlistValue(const char* value) : storage_(std::string(value)) {}
    PlistValue(std::string value) : storage_(std::move(value)) {}
    PlistValue(Data value) : storage_(std::move(value)) {}
    PlistValue(Date value) : storage_(value) {}
    PlistValue(Array value) : storage_(std::move(value)) {}
    PlistValue(Dictionary value) : storage_(std::move(value)) {}

    bool isBool() const { return std::holds_alternative<bool>(storage_); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(storage_); }
    bool isReal() const { return std::holds_alternative<double>(storage_); }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isString() const { return std::holds_alternative<std::string>(storage_); }
    bool isData() const { return std::holds_alternative<Data>(storage_); }
    bool isDate() const { return std::holds_alternative<Date>(storage_); }
    bool isArray() const { return std::holds_alternative<Array>(storage_); }
    bool isDictionary() const { return std::holds_alternative<Dictionary>(storage_); }

    const bool* boolValue() const { return std::get_if<bool>(&storage_); }
    const std::int64_t* integerValue() const { return std::get_if<std::int64_t>(&storage_); }
    const double* realValue() const { return std::get_if<double>(&storage_); }
    const std::string* stringValue() const { return std::get_if<std::string>(&storage_); }
    const Data* dataValue() const { return std::get_if<Data>(&storage_); }
    const Date* dateValue() const { return std::get_if<Date>(&storage_); }
    const Array* arrayValue() const { return std::get_if<Array>(&storage_); }
    const Dictionary* dictionaryValue() const { return std::get_if<Dictionary>(&storage_); }

    // A number of either kind as a double, or none.
    std::optional<double> numberValue() const;

    bool operator==(const PlistValue& other) const { return storage_ == other.storage_; }

    // Serialisation through libplist. Parsing answers none for anything that is not a plist.
    static std::optional<PlistValue> parse(const std::string& bytes);

    // Bounds for reading a list from outside: containers nested at most `maxDepth` deep (the
    // root is level 1) and at most `maxValues` values, every key and every use of an object that
    // a binary list shares counted.
    struct Limits {
        int maxDepth = 64;
        std::size_t maxValues = 1'000'000;
    };
    // Checks the list's structure against `limits` before reading anything of it, so that a
    // small file cannot make the reader build a huge or deep value; none when it exceeds them.
    static std::optional<PlistValue> parse(const std::string& bytes, const Limits& limits);
    // The structure check alone: whether the bytes stay within the limits (false also for a
    // binary list whose tables do not hold together).
    static bool withinLimits(const std::string& bytes, const Limits& limits);
    std::string toXml() const;
    std::string toBinary() const;

private:
    std::variant<bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary> storage_;
};

}  // namespace kestrune
