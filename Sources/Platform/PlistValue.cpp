#include "Platform/PlistValue.hpp"

#include "Platform/PlistCodec.hpp"

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

// Reals compare as values that survive a round trip through either form.
bool sameReal(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace

namespace PlistText {

long decodeUtf8(std::string_view text, std::size_t& index) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(index);
    if (lead < 0x80) {
        ++index;
        return lead;
    }
    std::size_t extra = 0;
    long c = 0;
    long minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        c = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        c = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        c = lead & 0x07;
        minimum = 0x10000;
    } else {
        return -1;
    }
    if (text.size() - index <= extra) return -1;
    for (std::size_t i = 1; i <= extra; ++i) {
        const unsigned char next = byte(index + i);
        if ((next & 0xC0) != 0x80) return -1;
        c = (c << 6) | (next & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
    index += extra + 1;
    return c;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace PlistText

bool PlistValue::Date::operator==(const Date& other) const { return sameReal(seconds_, other.seconds_); }

PlistValue::PlistValue(UnsignedInteger value) {
    if (value.value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        storage_ = static_cast<std::int64_t>(value.value);
    } else {
        storage_ = value;
    }
}

bool PlistValue::operator==(const PlistValue& other) const {
    if (storage_.index() != other.storage_.index()) return false;
    if (auto r = realValue()) return sameReal(*r, *other.realValue());
    return storage_ == other.storage_;
}

std::optional<double> PlistValue::numberValue() const {
    if (auto i = integerValue()) return static_cast<double>(*i);
    if (auto u = unsignedIntegerValue()) return static_cast<double>(u->value);
    if (auto r = realValue()) return *r;
    return std::nullopt;
}

std::optional<PlistValue> PlistValue::parse(const std::string& bytes) {
    std::string refusal;
    return parse(std::string_view(bytes), refusal);
}

std::optional<PlistValue> PlistValue::parse(std::string_view bytes, std::string& refusal) {
    if (bytes.empty()) {
        refusal = "empty";
        return std::nullopt;
    }
    if (BinaryPlist::looksLike(bytes)) return BinaryPlist::read(bytes, refusal);
    return XmlPlist::read(bytes, refusal);
}

std::optional<std::string> PlistValue::encodeBinary() const {
    std::string refusal;
    return BinaryPlist::write(*this, refusal);
}

std::optional<std::string> PlistValue::encodeXml() const {
    std::string refusal;
    return XmlPlist::write(*this, refusal);
}

std::string PlistValue::toXml() const { return encodeXml().value_or(std::string()); }

std::string PlistValue::toBinary() const { return encodeBinary().value_or(std::string()); }

}  // namespace kestrune
