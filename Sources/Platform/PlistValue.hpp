#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrune {

// One property-list value: what user defaults, Info.plist and settings files hold.
//
// Values keep exactly what the files hold: texts with their length (a NUL inside included),
// dates as the double of seconds since 2001 that the binary form stores, integers of the whole
// signed and unsigned 64-bit range, and the UIDs of keyed archives.
class PlistValue {
public:
    using Data = std::vector<std::uint8_t>;
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue>;

    // A moment as property lists hold it: seconds since 2001-01-01 00:00:00 UTC, kept as the
    // exact double of the binary form.
    class Date {
    public:
        // Unix seconds and seconds since 2001 differ by this many.
        static constexpr double kReferenceDateUnixSeconds = 978307200.0;

        static Date sinceReferenceDate(double seconds) { return Date(seconds); }
        // Converted once; the double kept is the one since 2001.
        static Date fromUnixSeconds(double seconds) { return Date(seconds - kReferenceDateUnixSeconds); }

        double secondsSinceReferenceDate() const { return seconds_; }
        double unixSeconds() const { return seconds_ + kReferenceDateUnixSeconds; }
        // Same as for reals: NaN equals NaN, 0 and -0 differ.
        bool operator==(const Date& other) const;

    private:
        explicit Date(double seconds) : seconds_(seconds) {}
        double seconds_ = 0;
    };

    // A reference between the objects of a keyed archive.
    struct Uid {
        std::uint64_t value = 0;
        bool operator==(const Uid&) const = default;
    };

    // An integer of 2^63 or more, which `std::int64_t` cannot hold (16-byte integers of the
    // binary form). Smaller values given this way are kept as ordinary integers.
    struct UnsignedInteger {
        std::uint64_t value = 0;
        bool operator==(const UnsignedInteger&) const = default;
    };

    PlistValue() : storage_(std::string()) {}
    PlistValue(bool value) : storage_(value) {}
    PlistValue(int value) : storage_(static_cast<std::int64_t>(value)) {}
    PlistValue(std::int64_t value) : storage_(value) {}
    PlistValue(UnsignedInteger value);
    PlistValue(double value) : storage_(value) {}
    PlistValue(const char* value) : storage_(std::string(value)) {}
    PlistValue(std::string value) : storage_(std::move(value)) {}
    PlistValue(Data value) : storage_(std::move(value)) {}
    PlistValue(Date value) : storage_(value) {}
    PlistValue(Uid value) : storage_(value) {}
    PlistValue(Array value) : storage_(std::move(value)) {}
    PlistValue(Dictionary value) : storage_(std::move(value)) {}

    bool isBool() const { return std::holds_alternative<bool>(storage_); }
    // A signed 64-bit integer; integers of 2^63 and more are `isUnsignedInteger`.
    bool isInteger() const { return std::holds_alternative<std::int64_t>(storage_); }
    bool isUnsignedInteger() const { return std::holds_alternative<UnsignedInteger>(storage_); }
    bool isReal() const { return std::holds_alternative<double>(storage_); }
    bool isNumber() const { return isInteger() || isUnsignedInteger() || isReal(); }
    bool isString() const { return std::holds_alternative<std::string>(storage_); }
    bool isData() const { return std::holds_alternative<Data>(storage_); }
    bool isDate() const { return std::holds_alternative<Date>(storage_); }
    bool isUid() const { return std::holds_alternative<Uid>(storage_); }
    bool isArray() const { return std::holds_alternative<Array>(storage_); }
    bool isDictionary() const { return std::holds_alternative<Dictionary>(storage_); }

    const bool* boolValue() const { return std::get_if<bool>(&storage_); }
    const std::int64_t* integerValue() const { return std::get_if<std::int64_t>(&storage_); }
    const UnsignedInteger* unsignedIntegerValue() const { return std::get_if<UnsignedInteger>(&storage_); }
    const double* realValue() const { return std::get_if<double>(&storage_); }
    const std::string* stringValue() const { return std::get_if<std::string>(&storage_); }
    const Data* dataValue() const { return std::get_if<Data>(&storage_); }
    const Date* dateValue() const { return std::get_if<Date>(&storage_); }
    const Uid* uidValue() const { return std::get_if<Uid>(&storage_); }
    const Array* arrayValue() const { return std::get_if<Array>(&storage_); }
    const Dictionary* dictionaryValue() const { return std::get_if<Dictionary>(&storage_); }

    // A number of any kind as a double, or none.
    std::optional<double> numberValue() const;

    // Equal kind and value; reals (and dates) compare as values that survive a round trip: NaN
    // equals NaN, 0 and -0 differ.
    bool operator==(const PlistValue& other) const;

    // Reads the binary ("bplist00") or the XML form. Answers none for anything that is not a
    // whole, well-formed property list; nothing in the bytes can end the process.
    static std::optional<PlistValue> parse(const std::string& bytes);
    // The same, saying why the bytes were refused.
    static std::optional<PlistValue> parse(std::string_view bytes, std::string& refusal);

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

    // The binary and XML forms, or none when the value cannot be written in that form so that
    // it reads back equal: a text that is not UTF-8 or nesting deeper than a reader accepts; for
    // XML also characters XML cannot carry, dates outside the years 0 to 9999 and a dictionary
    // of the one key "CF$UID" (which XML reads as a UID). XML keeps dates to the whole second.
    std::optional<std::string> encodeBinary() const;
    std::optional<std::string> encodeXml() const;
    // The same, empty when the value cannot be written.
    std::string toXml() const;
    std::string toBinary() const;

    // Values nest at most this deep in either form.
    static constexpr int kMaximumDepth = 128;

private:
    std::variant<bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary, Uid, UnsignedInteger> storage_;
};

}  // namespace kestrune
