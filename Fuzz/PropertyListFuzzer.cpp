// Property lists as files of other programs (and damage) hold them: whatever is accepted writes
// back in the binary form and reads back equal, and in the XML form where XML can carry it.
#include "FuzzSupport.hpp"

#include "Platform/PlistValue.hpp"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

using kestrune::PlistValue;

PlistValue wholeSecondDates(const PlistValue& value) {
    if (auto date = value.dateValue()) {
        return PlistValue::Date::sinceReferenceDate(std::floor(date->secondsSinceReferenceDate()));
    }
    if (auto array = value.arrayValue()) {
        PlistValue::Array items;
        for (const auto& item : *array) items.push_back(wholeSecondDates(item));
        return items;
    }
    if (auto entries = value.dictionaryValue()) {
        PlistValue::Dictionary out;
        for (const auto& [key, item] : *entries) out.emplace(key, wholeSecondDates(item));
        return out;
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string refusal;
    auto value = PlistValue::parse(std::string_view(reinterpret_cast<const char*>(data), size), refusal);
    if (!value) {
        FUZZ_CHECK(!refusal.empty());
        return 0;
    }
    // Everything a reader accepts can be written in the binary form, and reads back equal.
    auto binary = value->encodeBinary();
    FUZZ_CHECK(binary.has_value());
    auto again = PlistValue::parse(*binary);
    FUZZ_CHECK(again.has_value() && *again == *value);
    FUZZ_CHECK(again->encodeBinary() == binary);
    if (auto xml = value->encodeXml()) {
        auto fromXml = PlistValue::parse(*xml);
        FUZZ_CHECK(fromXml.has_value() && *fromXml == wholeSecondDates(*value));
    }
    return 0;
}
