// Property lists as files of other programs (and damage) hold them: whatever is accepted writes
// back in the binary form and reads back equal, and in the XML form where XML can carry it.
#include "FuzzSupport.hpp"

#include "Platform/PlistValue.hpp"
#include "Support/PlistFixtures.hpp"

#include <cstdint>
#include <string_view>

using kestrune::PlistValue;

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
        FUZZ_CHECK(fromXml.has_value() && *fromXml == kestrune::withWholeSecondDates(*value));
    }
    return 0;
}
