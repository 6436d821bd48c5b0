/*
 * Decides which macOS key codes can serve as an activation key and what text stands for each. The
 * table holds the supported codes, so a code without an entry gives no key. Callers build a key
 * through make, or through restored for stored values, which falls back to the standard key.
 * Labels pass the key-cap test before being recorded, and label() prefers the recorded text over
 * the table's.
 */
#include "CorrectionCore/ScrubActivationKey.hpp"

#include "Platform/Unicode.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <string_view>
#include <utility>

namespace kestrune {
namespace {

struct KeyLabel {
    std::uint16_t code;
    std::string_view label;
    bool layout;
};

// `layout` marks keys whose cap varies with the keyboard layout. Their label here is only the
// fallback when none was recorded.
constexpr std::array<KeyLabel, 67> kKeyLabels = {{
    {0, "A", false},  {1, "S", false},  {2, "D", false},  {3, "F", false},  {4, "H", false},  {5, "G", false},
    {6, "Z", false},  {7, "X", false},  {8, "C", false},  {9, "V", false},  {11, "B", false}, {12, "Q", false},
    {13, "W", false}, {14, "E", false}, {15, "R", false}, {16, "Y", false}, {17, "T", false}, {18, "1", false},
    {19, "2", false}, {20, "3", false}, {21, "4", false}, {22, "6", false}, {23, "5", false}, {25, "9", false},
    {26, "7", false}, {28, "8", false}, {29, "0", false}, {31, "O", false}, {32, "U", false}, {34, "I", false},
    {35, "P", false}, {37, "L", false}, {38, "J", false}, {40, "K", false}, {45, "N", false}, {46, "M", false},
    {82, "Num 0", false}, {83, "Num 1", false}, {84, "Num 2", false}, {85, "Num 3", false}, {86, "Num 4", false},
    {87, "Num 5", false}, {88, "Num 6", false}, {89, "Num 7", false}, {91, "Num 8", false}, {92, "Num 9", false},
    {10, "§", true},  {24, "=", true},  {27, "-", true},  {30, "]", true},  {33, "[", true},  {39, "'", true},
    {41, ";", true},  {42, "\\", true}, {43, ",", true},  {44, "/", true},  {47, ".", true},  {50, "`", true},
    {65, "Num .", true}, {67, "Num *", true}, {69, "Num +", true}, {75, "Num /", true}, {78, "Num -", true},
    {81, "Num =", true}, {93, "¥", true}, {94, "_", true}, {95, "Num ,", true},
}};

const KeyLabel* entry(std::uint16_t keyCode) {
    for (const auto& key : kKeyLabels) {
        if (key.code == keyCode) return &key;
    }
    return nullptr;
}

// Works on one code point. A plain space is refused too, so "Num ." from the table would not pass
// as a recorded label.
bool acceptableScalar(UChar32 scalar) {
    if (u_charType(scalar) == U_CONTROL_CHAR || u_charType(scalar) == U_PRIVATE_USE_CHAR) return false;
    if (u_isUWhiteSpace(scalar) || Unicode::isNewline(static_cast<char32_t>(scalar))) return false;
    return true;
}

}  // namespace

bool ScrubActivationKey::isPlausibleKeyCap(const std::string& label) {
    // The size limit counts bytes. Validity must be tested before the conversion, because fromUTF8
    // replaces malformed bytes with U+FFFD, which the scalar test would let through.
    if (label.empty() || label.size() > 16 || !Unicode::isValidUtf8(label)) return false;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(label);
    // Steps by code point, so a surrogate pair is tested as one scalar.
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        if (!acceptableScalar(text.char32At(i))) return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return false;
    characters->setText(text);
    int count = 0;
    // Counts user-perceived characters, so a letter with a combining accent counts once.
    for (characters->first(); characters->next() != icu::BreakIterator::DONE;) ++count;
    return count <= 3;
}

bool ScrubActivationKey::isLayoutKey(std::uint16_t keyCode) {
    const KeyLabel* key = entry(keyCode);
    return key && key->layout;
}

std::optional<ScrubActivationKey> ScrubActivationKey::make(std::uint16_t keyCode, std::optional<std::string> label) {
    const KeyLabel* key = entry(keyCode);
    if (!key) return std::nullopt;
    ScrubActivationKey result;
    result.keyCode = keyCode;
    // An unusable label does not reject the key; the key is made without one.
    if (key->layout && label && isPlausibleKeyCap(*label)) result.recordedLabel = std::move(label);
    return result;
}

ScrubActivationKey ScrubActivationKey::restored(std::optional<std::int64_t> code, std::optional<std::string> label) {
    // The range is tested before the cast, which would otherwise wrap: 65549 would become 13, the
    // code of W.
    if (!code || *code < 0 || *code > 65535) return standard();
    return make(static_cast<std::uint16_t>(*code), std::move(label)).value_or(standard());
}

std::string ScrubActivationKey::label() const {
    if (recordedLabel) return *recordedLabel;
    const KeyLabel* key = entry(keyCode);
    return key ? std::string(key->label) : std::string();
}

}  // namespace kestrune
