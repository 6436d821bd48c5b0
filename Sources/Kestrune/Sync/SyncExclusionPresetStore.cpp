/*
 * Turns the list of exclusion presets into JSON bytes in the user defaults and back. Decoding is
 * all or nothing, and saving uses it to test the old value before replacing it, so that an
 * unreadable one can be set aside in the same write.
 */
#include "Kestrune/Sync/SyncExclusionPresetStore.hpp"

#include "Platform/UserDefaults.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {

std::optional<std::string> SyncExclusionPresetStore::encode(const std::vector<SyncExclusionPreset>& presets) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& preset : presets) {
        nlohmann::json object;  // keys kept sorted: "exclusions", "id", "name"
        object["exclusions"] = preset.exclusions;
        object["id"] = preset.id.string();
        object["name"] = preset.name;
        list.push_back(std::move(object));
    }
    // dump throws on text that is not valid UTF-8, exclusions included; the caller then gets no
    // bytes at all.
    try {
        return list.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<SyncExclusionPreset>> SyncExclusionPresetStore::decode(const PlistValue& stored) {
    const auto* data = stored.dataValue();
    if (!data) return std::nullopt;
    // The final false turns parse exceptions off, so malformed JSON comes back as a discarded
    // value.
    auto json = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
    if (json.is_discarded() || !json.is_array()) return std::nullopt;
    std::vector<SyncExclusionPreset> presets;
    for (const auto& element : json) {
        // One bad element refuses the whole list, so a partly read list is never returned. Unknown
        // extra keys are ignored.
        if (!element.is_object()) return std::nullopt;
        auto id = element.find("id");
        auto name = element.find("name");
        auto exclusions = element.find("exclusions");
        if (id == element.end() || name == element.end() || exclusions == element.end()) return std::nullopt;
        if (!id->is_string() || !name->is_string() || !exclusions->is_array()) return std::nullopt;
        auto uuid = Uuid::parse(id->get_ref<const std::string&>());
        if (!uuid) return std::nullopt;
        SyncExclusionPreset preset;
        preset.id = *uuid;
        preset.name = name->get<std::string>();
        for (const auto& entry : *exclusions) {
            if (!entry.is_string()) return std::nullopt;
            preset.exclusions.insert(entry.get<std::string>());
        }
        presets.push_back(std::move(preset));
    }
    return presets;
}

std::vector<SyncExclusionPreset> SyncExclusionPresetStore::load(const UserDefaults& defaults) {
    auto stored = defaults.object(kKey);
    if (!stored) return {};
    // An unreadable value looks the same as an empty list to the caller; only save tells them
    // apart.
    return decode(*stored).value_or(std::vector<SyncExclusionPreset>{});
}

void SyncExclusionPresetStore::save(const std::vector<SyncExclusionPreset>& presets, UserDefaults& defaults) {
    auto bytes = encode(presets);
    if (!bytes) return;
    PlistValue::Dictionary values{{kKey, PlistValue::Data(bytes->begin(), bytes->end())}};
    // When the old value decodes, the set-aside key is left out of the write, so a copy kept
    // earlier stays.
    if (auto stored = defaults.object(kKey); stored && !decode(*stored)) values[kUnreadableKey] = *stored;
    defaults.setMany(values);
}

}  // namespace kestrune
