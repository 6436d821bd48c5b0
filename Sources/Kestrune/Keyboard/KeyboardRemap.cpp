/*
 * Writes a keyboard remap to its stored JSON object, reads it back with strict checks, and builds
 * its display text. Reading collects the fields in locals and assigns the caller's remap only at
 * the end, so input that fails a check leaves that remap as it was.
 */
#include "Kestrune/Keyboard/KeyboardRemap.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {

std::string KeyboardRemap::description() const { return "Remap " + source.label() + " → " + target.label(); }

void to_json(nlohmann::json& json, const KeyboardRemap& remap) {
    json = nlohmann::json{
        {"id", remap.id.string()},
        {"source", remap.source},
        {"target", remap.target},
        {"enabled", remap.enabled},
    };
    if (remap.note) json["note"] = *remap.note;
}

void from_json(const nlohmann::json& json, KeyboardRemap& remap) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "a remap must be an object", &json);
    const auto& id = json.at("id");
    if (!id.is_string()) throw nlohmann::json::type_error::create(302, "id must be a string", &id);
    auto uuid = Uuid::parse(id.get_ref<const std::string&>());
    // A malformed UUID is a string of the right type, hence other_error instead of type_error.
    // Both derive from nlohmann::json::exception, so one catch of that base covers every check
    // here.
    if (!uuid) throw nlohmann::json::other_error::create(501, "id is not a UUID", &id);
    RecordedShortcut source = json.at("source").get<RecordedShortcut>();
    RecordedShortcut target = json.at("target").get<RecordedShortcut>();
    const auto& enabled = json.at("enabled");
    if (!enabled.is_boolean()) throw nlohmann::json::type_error::create(302, "enabled must be a Boolean", &enabled);
    std::optional<std::string> note;
    // The null test must precede the string test, or a stored null would be rejected as a wrong
    // type.
    if (auto found = json.find("note"); found != json.end() && !found->is_null()) {
        if (!found->is_string()) throw nlohmann::json::type_error::create(302, "note must be a string", &*found);
        note = found->get<std::string>();
    }
    remap = KeyboardRemap{*uuid, std::move(source), std::move(target), enabled.get<bool>(), std::move(note)};
}

}  // namespace kestrune
