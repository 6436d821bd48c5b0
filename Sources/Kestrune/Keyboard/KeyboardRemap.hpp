#pragma once

#include "Kestrune/Foundation/RecordedShortcut.hpp"
#include "Platform/Uuid.hpp"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace kestrune {

// One key that Lightroom receives as another key.
struct KeyboardRemap {
    Uuid id = Uuid::random();
    RecordedShortcut source;  // the key the user presses
    RecordedShortcut target;  // the key Lightroom receives instead
    bool enabled = true;      // false keeps the remap stored without applying it
    std::optional<std::string> note;

    // "Remap <source label> → <target label>", how a remap is named to the user.
    std::string description() const;

    // Equal when all five fields are equal (shortcuts by key code, every modifier bit and name).
    bool operator==(const KeyboardRemap&) const = default;
};

// The stored form: {"id": standard UUID text, "source": shortcut, "target": shortcut,
// "enabled": Boolean, "note": text (left out when absent)}. Reading requires the first four and
// throws the JSON reader's error otherwise; a missing or null "note" reads as absent.
void to_json(nlohmann::json& json, const KeyboardRemap& remap);
void from_json(const nlohmann::json& json, KeyboardRemap& remap);

}  // namespace kestrune
