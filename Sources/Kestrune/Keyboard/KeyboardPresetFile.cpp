// The keyboard preset file: export and import of KeyboardPresetController.
#include "Kestrune/Keyboard/KeyboardPresetController.hpp"

#include "Platform/NumberRange.hpp"
#include "Platform/Uuid.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

using PresetFile = KeyboardPresetController::PresetFile;

nlohmann::json fileJson(const PresetFile& file) {
    return nlohmann::json{
        {"format", file.format}, {"version", file.version}, {"name", file.name}, {"content", file.content}};
}

// A JSON number that is a whole number an integer can hold (written as 1 or 1.0 alike).
std::optional<std::int64_t> wholeNumber(const nlohmann::json& json) {
    if (json.is_number_unsigned()) {
        auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (json.is_number_integer()) return json.get<std::int64_t>();
    if (json.is_number_float()) return exactInteger<std::int64_t>(json.get<double>());
    return std::nullopt;
}

// The file's four members, or none when any is missing or of the wrong form.
std::optional<PresetFile> decodeFile(const std::vector<std::uint8_t>& data) {
    if (data.size() > PresetFile::kMaxBytes) return std::nullopt;
    try {
        auto json = nlohmann::json::parse(data.begin(), data.end());
        if (!json.is_object()) return std::nullopt;
        const auto& format = json.at("format");
        const auto& name = json.at("name");
        auto version = wholeNumber(json.at("version"));
        if (!format.is_string() || !name.is_string() || !version) return std::nullopt;
        PresetFile file;
        file.format = format.get<std::string>();
        file.version = *version;
        file.name = name.get<std::string>();
        const auto& content = json.at("content");
        // The content must be present; a null is no content.
        if (content.is_null()) return std::nullopt;
        file.content = content.get<KeyboardPresetContent>();
        return file;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> KeyboardPresetController::exportData(const std::string& id) const {
    auto chosen = preset(id);
    if (!chosen) return std::nullopt;
    PresetFile file;
    file.name = chosen->name;
    file.content = chosen->content;
    try {
        std::string text = fileJson(file).dump(2);
        return std::vector<std::uint8_t>(text.begin(), text.end());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::variant<KeyboardPreset, KeyboardPresetController::ImportFailure> KeyboardPresetController::importPreset(
    const std::vector<std::uint8_t>& data) {
    auto file = decodeFile(data);
    if (!file || file->format != PresetFile::kFormat) return ImportFailure::notAPresetFile;
    if (file->version > PresetFile::kVersion) return ImportFailure::newerFormat;

    // A list another writer stored meanwhile is taken in first, so that the new preset joins it.
    reloadIfStoredChanged();
    KeyboardPreset imported{kUserPrefix + Uuid::random().string(), uniqueName(clean(file->name)), std::nullopt,
                            file->content.withModifierKeysOnly()};
    append(imported);
    persist();
    return imported;
}

}  // namespace kestrune
