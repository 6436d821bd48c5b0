#pragma once

#include "Kestrune/Keyboard/KeyboardPresetContent.hpp"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// A named keyboard setup: one of the application's own (ids beginning "builtin.") or the user's.
struct KeyboardPreset {
    static constexpr const char* kBuiltInPrefix = "builtin.";

    std::string id;
    std::string name;
    std::optional<std::string> summary;
    KeyboardPresetContent content;

    bool operator==(const KeyboardPreset&) const = default;

    // "Kestrune Two Hands": keys, remaps and hold keys for both hands on the keys and the mouse.
    static const KeyboardPreset& twoHands();
    // "Default": nothing assigned, remapped or held; everything falls back to its own default.
    static const KeyboardPreset& factory();
    // The two, Two Hands first. Made once, on first use.
    static const std::vector<KeyboardPreset>& builtIns();

    bool isBuiltIn() const { return id.compare(0, 8, kBuiltInPrefix) == 0; }
};

// JSON: {"id": text, "name": text, "summary": text (left out when absent), "content": content};
// "summary" is optional when reading, the others are required.
void to_json(nlohmann::json& json, const KeyboardPreset& preset);
void from_json(const nlohmann::json& json, KeyboardPreset& preset);

}  // namespace kestrune
