/*
 * Supplies the two presets the application brings with it and turns presets into JSON and back.
 * The Two Hands content is kept as JSON text and goes through the same reader as the content of
 * any other preset, while Default is simply empty content. Both are made on first use and then
 * handed out by reference; the built-in list holds copies of them. Reading a preset checks its own
 * fields first, then leaves the content to its reader, and errors come out as the JSON library's
 * exceptions for the caller to catch.
 */
#include "Kestrune/Keyboard/KeyboardPreset.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

// The content of "Kestrune Two Hands" in the preset content's JSON form.
constexpr const char* kTwoHandsContent = R"json({
  "store": {
    "version": 2,
    "commands": {
      "adobe.0842f73eb1169fe9a091": {"keyCode": 10, "modifiers": 0, "keyName": "§"},
      "adobe.13fd19e282cf4b2c4568": {"keyCode": 9, "modifiers": 0, "keyName": "V"},
      "crop": {"keyCode": 8, "modifiers": 0, "keyName": "C"},
      "dust": {"keyCode": 4, "modifiers": 0, "keyName": "H"},
      "masking": {"keyCode": 48, "modifiers": 0, "keyName": "⇥"},
      "menu.3fbc47d4ec5c19ca8e69f3cf61267da5179426c440d989f83720585f5dd0ea38": {"keyCode": 17, "modifiers": 0, "keyName": "T"},
      "menu.946aae8865a33e734e3675d03c5d2553124a9d7fea6a32e9036d2a3a129d9802": {"keyCode": 1, "modifiers": 0, "keyName": "S"}
    },
    "disabled": [],
    "remaps": [
      {"id": "99CE50A3-88E7-4097-BFE2-5B77D2A665EB", "enabled": true,
       "source": {"keyCode": 14, "modifiers": 0, "keyName": "E"}, "target": {"keyCode": 42, "modifiers": 0, "keyName": "\\"}},
      {"id": "CEAC2A45-232E-493B-91AA-A1235C913EAF", "enabled": true,
       "source": {"keyCode": 2, "modifiers": 0, "keyName": "D"}, "target": {"keyCode": 124, "modifiers": 0, "keyName": "→"}},
      {"id": "80B8C586-C6D9-4357-973B-F9597AA016E9", "enabled": true,
       "source": {"keyCode": 0, "modifiers": 0, "keyName": "A"}, "target": {"keyCode": 123, "modifiers": 0, "keyName": "←"}},
      {"id": "3D959D74-D1A8-4B43-A9F8-70CC86AA7B68", "enabled": true,
       "source": {"keyCode": 3, "modifiers": 0, "keyName": "F"}, "target": {"keyCode": 36, "modifiers": 0, "keyName": "↩"}},
      {"id": "E0C65E4D-DA41-4BC0-A42E-CCA4152565CB", "enabled": true,
       "source": {"keyCode": 15, "modifiers": 0, "keyName": "R"}, "target": {"keyCode": 31, "modifiers": 0, "keyName": "O"}}
    ]
  },
  "menuPaths": {
    "menu.3fbc47d4ec5c19ca8e69f3cf61267da5179426c440d989f83720585f5dd0ea38": ["View", "Show Clipping"],
    "menu.946aae8865a33e734e3675d03c5d2553124a9d7fea6a32e9036d2a3a129d9802": ["Tools", "Mask Overlay", "Mask Overlay Mode:"]
  },
  "hold": {
    "correctionActivationKeyCode": 13,
    "correctionActivationKeyCaption": {"code": 13, "label": "W"},
    "correctionWBKey": 12,
    "correctionWBLabel": "Q",
    "correctionCropKey": 7,
    "correctionCropLabel": "X"
  },
  "cropCommitOnRepeat": true
})json";

// A JSON error ends here as empty content, so it does not escape from the static that twoHands()
// initialises; the preset would then set nothing, just like Default.
KeyboardPresetContent twoHandsContent() {
    try {
        return nlohmann::json::parse(kTwoHandsContent).get<KeyboardPresetContent>();
    } catch (const nlohmann::json::exception&) {
        return KeyboardPresetContent{};
    }
}

}  // namespace

const KeyboardPreset& KeyboardPreset::twoHands() {
    static const KeyboardPreset preset{"builtin.two-hands", "Kestrune Two Hands",
                                       "Edit like you are playing: both hands stay on the keys and the mouse.",
                                       twoHandsContent()};
    return preset;
}

// Writing this empty content still stores an assignments value, one with nothing in it, and
// removes the hold keys and the crop option.
const KeyboardPreset& KeyboardPreset::factory() {
    static const KeyboardPreset preset{"builtin.default", "Default", "Kestrune and Lightroom keys as they come.",
                                       KeyboardPresetContent{}};
    return preset;
}

// The order counts: a search for a preset that matches the live keys takes the first hit. The list
// is not changed once made, so pointers to its elements stay good while the program runs.
const std::vector<KeyboardPreset>& KeyboardPreset::builtIns() {
    static const std::vector<KeyboardPreset> presets{twoHands(), factory()};
    return presets;
}

void to_json(nlohmann::json& json, const KeyboardPreset& preset) {
    json = nlohmann::json{{"id", preset.id}, {"name", preset.name}, {"content", preset.content}};
    // An absent summary gets no key at all, which from_json reads back as absent.
    if (preset.summary) json["summary"] = *preset.summary;
}

// The preset is assigned only in the last statement, after the checks and the reading of the
// content, so a throw leaves the passed one as it was. A missing id, name or content throws from
// at().
void from_json(const nlohmann::json& json, KeyboardPreset& preset) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "a preset must be an object", &json);
    const auto& id = json.at("id");
    const auto& name = json.at("name");
    if (!id.is_string() || !name.is_string()) {
        throw nlohmann::json::type_error::create(302, "a preset's id and name must be strings", &json);
    }
    std::optional<std::string> summary;
    // A null summary counts as none; a number or an object in its place is an error.
    if (auto found = json.find("summary"); found != json.end() && !found->is_null()) {
        if (!found->is_string()) throw nlohmann::json::type_error::create(302, "summary must be a string", &*found);
        summary = found->get<std::string>();
    }
    preset = KeyboardPreset{id.get<std::string>(), name.get<std::string>(), std::move(summary),
                            json.at("content").get<KeyboardPresetContent>()};
}

}  // namespace kestrune
