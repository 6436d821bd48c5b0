/*
 * Turns a recorded key into printable text and into JSON and back. label() puts the modifier
 * glyphs before displayName(), which may ask KeyboardLayoutInfo for the current layout's
 * character. toJson() and fromJson() go through the to_json and from_json hooks, which the JSON
 * library finds by argument type; from_json throws on bad input, and fromJson() turns that into an
 * empty result.
 */
#include "Kestrune/Foundation/RecordedShortcut.hpp"

#include "Kestrune/Foundation/KeyboardLayoutInfo.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace kestrune {
namespace {

constexpr std::array<std::pair<std::uint16_t, std::string_view>, 36> kSpecialKeyNames = {{
    {36, "↩"},     {48, "⇥"},     {49, "Space"},  {51, "⌫"},     {53, "Esc"},       {71, "Clear"},
    {76, "⌅"},     {115, "Home"}, {116, "Page Up"}, {117, "⌦"}, {119, "End"},      {121, "Page Down"},
    {123, "←"},    {124, "→"},    {125, "↓"},     {126, "↑"},    {122, "F1"},       {120, "F2"},
    {99, "F3"},    {118, "F4"},   {96, "F5"},     {97, "F6"},    {98, "F7"},        {100, "F8"},
    {101, "F9"},   {109, "F10"},  {103, "F11"},   {111, "F12"},  {105, "F13"},      {107, "F14"},
    {113, "F15"},  {106, "F16"},  {64, "F17"},    {79, "F18"},   {80, "F19"},       {90, "F20"},
}};

// Every character is ASCII exactly when every UTF-8 byte is below 0x80 (a character made of
// several scalars always holds one that is not).
bool isAllASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A missing key makes at() throw as well, so both failures reach the caller as JSON exceptions.
const nlohmann::json& member(const nlohmann::json& json, const char* key) {
    if (!json.is_object()) {
        throw nlohmann::json::type_error::create(302, "a recorded shortcut must be an object", &json);
    }
    return json.at(key);
}

}  // namespace

std::string RecordedShortcut::label() const {
    std::string text;
    if (modifiers & kControl) text += "⌃";
    if (modifiers & kOption) text += "⌥";
    if (modifiers & kShift) text += "⇧";
    if (modifiers & kCommand) text += "⌘";
    text += displayName(keyCode, keyName);
    return text;
}

// The fixed names win over the recorded one: code 36 reads "↩" whatever the fallback says.
std::string RecordedShortcut::displayName(std::uint16_t code, std::string_view fallback) {
    for (const auto& [special, name] : kSpecialKeyNames) {
        if (special == code) return std::string(name);
    }
    // An empty fallback also counts as all ASCII and comes back empty, without asking the layout.
    if (isAllASCII(fallback)) return std::string(fallback);
    if (auto latin = KeyboardLayoutInfo::latinName(code)) return *latin;
    return std::string(fallback);
}

// The mask keeps the four modifier bits and clears the rest: 0x120100 & 0x1E0000 gives 0x120000.
RecordedShortcut RecordedShortcut::withModifierKeysOnly() const {
    return RecordedShortcut{keyCode, modifiers & kModifierKeyMask, keyName};
}

nlohmann::json RecordedShortcut::toJson() const { return *this; }

std::optional<RecordedShortcut> RecordedShortcut::fromJson(const nlohmann::json& json) {
    try {
        // Needs the struct to be default-constructible, as the library fills a fresh one through
        // from_json. Only JSON exceptions become an empty result; others pass through.
        return json.get<RecordedShortcut>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

void to_json(nlohmann::json& json, const RecordedShortcut& shortcut) {
    json = nlohmann::json{{"keyCode", shortcut.keyCode}, {"modifiers", shortcut.modifiers}, {"keyName", shortcut.keyName}};
}

void from_json(const nlohmann::json& json, RecordedShortcut& shortcut) {
    const auto& keyCode = member(json, "keyCode");
    const auto& modifiers = member(json, "modifiers");
    const auto& keyName = member(json, "keyName");

    if (!keyCode.is_number_integer()) throw nlohmann::json::type_error::create(302, "keyCode must be an integer", &keyCode);
    // The library stores integers as signed or unsigned, and each kind is compared in its own
    // type, so that a huge unsigned value cannot turn negative or a negative one huge. 65535
    // passes; 65536 and -1 do not.
    bool inRange = keyCode.is_number_unsigned()
                       ? keyCode.get<std::uint64_t>() <= std::numeric_limits<std::uint16_t>::max()
                       : keyCode.get<std::int64_t>() >= 0 && keyCode.get<std::int64_t>() <= std::numeric_limits<std::uint16_t>::max();
    if (!inRange) {
        throw nlohmann::json::out_of_range::create(406, "keyCode must lie in 0...65535", &keyCode);
    }
    if (!modifiers.is_number_integer()) throw nlohmann::json::type_error::create(302, "modifiers must be an integer", &modifiers);
    // Only a signed value can be negative; an unsigned one may use all 64 bits.
    if (!modifiers.is_number_unsigned() && modifiers.get<std::int64_t>() < 0) {
        throw nlohmann::json::out_of_range::create(406, "modifiers must not be negative", &modifiers);
    }
    if (!keyName.is_string()) throw nlohmann::json::type_error::create(302, "keyName must be a string", &keyName);

    // Assigned only after all three values have passed, so rejected input leaves `shortcut` as it
    // was. The range check above makes the narrowing to 16 bits lossless.
    shortcut.keyCode = static_cast<std::uint16_t>(keyCode.get<std::uint64_t>());
    shortcut.modifiers = modifiers.get<std::uint64_t>();
    shortcut.keyName = keyName.get<std::string>();
}

}  // namespace kestrune
