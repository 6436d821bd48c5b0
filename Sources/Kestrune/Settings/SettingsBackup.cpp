/*
 * Turns the app's stored settings into a property list file and back, and keeps dated safety
 * copies of them. isExportable() is the single rule for which keys take part, and export, parsing
 * and import all apply it, so a key left out of a file is also left alone by an import. parse()
 * only checks a file and gathers its settings with a preview; nothing is stored until apply() is
 * called with them. saveSafetyCopy() writes the same format as an export and then prunes older
 * copies in its folder.
 */
#include "Kestrune/Settings/SettingsBackup.hpp"

#include "Kestrune/Keyboard/KeyboardPresetController.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/Sync/SyncExclusionPresetStore.hpp"
#include "Platform/DateText.hpp"
#include "Platform/FileManager.hpp"
#include "Platform/Files.hpp"
#include "Platform/UpdateFramework.hpp"
#include "Platform/UserDefaults.hpp"

#include <algorithm>

namespace kestrune {
namespace {

// The number in a Failure is the file's version and matters for newerFormat; the other kinds carry
// 0.
SettingsBackup::Failure notASettingsFile() { return {SettingsBackup::Failure::Kind::notASettingsFile, 0}; }

}  // namespace

// Matched as whole names: "panelX" is excluded, while a key such as "panelXOffset" would not be.
const std::vector<std::string>& SettingsBackup::excludedKeys() {
    static const std::vector<std::string> keys = {
        "shareUsageAnalytics",      "setupCompleted",       "panelX",         "panelY",
        "LightroomPreferredInputSourceID", "hoverPaintDiagnosticsUntil", "nativeDevelopProbeUntil",
        "KestruneSettingsShown",    "quorLanguage",         "firstStartTourDone",
    };
    return keys;
}

// Matched against the start of a key, with case: "NS" covers "NSWindow" but not "nsWindow". A
// short prefix catches every key that begins with it, so a new setting must not start with one of
// these unless it is meant to stay out.
const std::vector<std::string>& SettingsBackup::excludedPrefixes() {
    static const std::vector<std::string> prefixes = {
        "SU", "NS", "Apple", "com.apple", "legacyMigration", "usageAnalyticsConsent", "sendTechnicalErrorReports",
        "diagnose", "keyboard.menuCatalog", "keyboard.assignments.legacyBackup",
    };
    return prefixes;
}

// A key is exportable unless one of the rules below excludes it, so a new setting joins backups
// without being registered. One that must stay on this Mac has to be added to a list.
bool SettingsBackup::isExportable(const std::string& key) {
    const auto& keys = excludedKeys();
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return false;
    // The update framework's own settings stay on this Mac, whatever they are named.
    if (UpdateFrameworkKeys::isUserDefaultsKey(key)) return false;
    // So do the unreadable bytes that the stores keep rather than lose: they are this Mac's
    // recovery data, neither sent elsewhere nor removed by an import.
    if (key == ShortcutStore::kUnreadableBackupKey || key == KeyboardPresetController::kUnreadableBackupKey ||
        key == SyncExclusionPresetStore::kUnreadableKey) {
        return false;
    }
    const auto& prefixes = excludedPrefixes();
    return std::none_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) { return key.starts_with(prefix); });
}

std::string SettingsBackup::Failure::message() const {
    switch (kind) {
    case Kind::nothingToImport: return "The file contains no settings to import.";
    case Kind::newerFormat: return "This file comes from a newer version of Kestrune. Update Kestrune and try again.";
    case Kind::notASettingsFile: return "This is not a Kestrune settings file.";
    }
    // Reached only if kind holds a value outside the three cases, each of which returns.
    return "This is not a Kestrune settings file.";
}

PlistValue::Dictionary SettingsBackup::exportableSettings() const {
    PlistValue::Dictionary settings;
    // A domain with nothing stored counts as an empty dictionary, so the result is empty and not
    // an error.
    for (const auto& [key, value] : defaults.persistentDomain(domain).value_or(PlistValue::Dictionary{})) {
        if (isExportable(key)) settings.emplace(key, value);
    }
    return settings;
}

std::optional<std::string> SettingsBackup::exportData(const std::string& appVersion, double now) const {
    PlistValue::Dictionary file{
        {"format", kFormat},
        {"version", kVersion},
        {"app", appVersion},
        {"exported", PlistValue::Date::fromUnixSeconds(now)},
        {"settings", exportableSettings()},
    };
    std::string xml = PlistValue(std::move(file)).toXml();
    // An empty text means the list could not be written as XML. Having no settings is no failure
    // here: the file is still produced, though parse() would answer it with nothingToImport.
    if (xml.empty()) return std::nullopt;
    return xml;
}

// Tests go from cheap to detailed: size, property list, format mark, version, settings. Each step
// relies on the ones before it, and the first that fails decides the answer.
std::variant<SettingsBackup::Contents, SettingsBackup::Failure> SettingsBackup::parse(const std::string& data) {
    // Checked before parsing, so an oversized file costs no parsing work. A file of exactly the
    // maximum size is still accepted.
    if (data.size() > kMaximumFileSize) return notASettingsFile();
    auto root = PlistValue::parse(data, PlistValue::Limits{});
    if (!root || !root->dictionaryValue()) return notASettingsFile();
    const auto& file = *root->dictionaryValue();
    // Gives null for an absent field. The pointer leads into root, so it is valid only while root
    // lives; whatever is returned has to be copied out.
    auto field = [&](const char* key) -> const PlistValue* {
        auto found = file.find(key);
        return found == file.end() ? nullptr : &found->second;
    };
    const PlistValue* format = field("format");
    if (!format || !format->stringValue() || *format->stringValue() != kFormat) return notASettingsFile();
    const PlistValue* version = field("version");
    if (!version || !version->integerValue()) return notASettingsFile();
    const PlistValue* settings = field("settings");
    if (!settings || !settings->dictionaryValue()) return notASettingsFile();
    // The same version or a lower one goes on; kVersion + 1 gives newerFormat with that number. As
    // the settings field is tested first, a newer file without a settings dictionary is reported
    // as no settings file.
    if (*version->integerValue() > kVersion) return Failure{Failure::Kind::newerFormat, *version->integerValue()};

    Contents contents;
    for (const auto& [key, value] : *settings->dictionaryValue()) {
        // The file's own content is filtered too, since it may hold keys that an export would
        // leave out. Of the three keys "panelX", "NSWindow" and "theme" only the last is taken,
        // and the preview counts 1.
        if (isExportable(key)) contents.settings.emplace(key, value);
    }
    if (contents.settings.empty()) return Failure{Failure::Kind::nothingToImport, 0};
    contents.preview.count = static_cast<int>(contents.settings.size());
    const PlistValue* app = field("app");
    // The app version is only shown in the preview, so a missing or wrongly typed one gives "?"
    // and does not refuse the file.
    contents.preview.appVersion = app && app->stringValue() ? *app->stringValue() : "?";
    const PlistValue* exported = field("exported");
    // A date no calendar holds counts as none.
    if (exported && exported->dateValue() && DateText::inRange(exported->dateValue()->unixSeconds())) {
        contents.preview.exported = exported->dateValue()->unixSeconds();
    }
    return contents;
}

// Replaces the exportable settings instead of merging: one that is stored now but absent from the
// import is removed and so falls back to its default. Excluded keys are neither removed nor
// written.
void SettingsBackup::apply(const PlistValue::Dictionary& settings) const {
    std::vector<std::string> removals;
    for (const auto& [key, value] : defaults.persistentDomain(domain).value_or(PlistValue::Dictionary{})) {
        if (isExportable(key)) removals.push_back(key);
    }
    PlistValue::Dictionary kept;
    for (const auto& [key, value] : settings) {
        // Filters again because the dictionary comes from the caller and need not have passed
        // through parse().
        if (isExportable(key)) kept.emplace(key, value);
    }
    // Removals and new values go in one call. A setting that exists now and is also imported is in
    // both lists, so its new value has to win over the removal.
    defaults.setMany(kept, removals);
}

std::string SettingsBackup::safetyCopyName(double now) {
    std::string time = DateText::iso8601(now);
    // Colons are awkward in file names on the Mac, so a time of 10:20:30 becomes 10-20-30. The
    // order of the parts is unchanged, so the names still sort by time.
    std::replace(time.begin(), time.end(), ':', '-');
    return std::string(kSafetyCopyPrefix) + time + "." + kExtension;
}

// Writes the new copy before it deletes anything. If the folder, the export or the write fails, it
// returns nullopt and the older copies stay as they were.
std::optional<std::filesystem::path> SettingsBackup::saveSafetyCopy(const std::filesystem::path& folder,
                                                                    const std::string& appVersion, double now, int keep,
                                                                    FileManager& fileManager) const {
    if (!Files::createDirectory(folder, 0700)) return std::nullopt;
    auto bytes = exportData(appVersion, now);
    if (!bytes) return std::nullopt;
    auto written = folder / safetyCopyName(now);
    // Readable and writable by the owner only, as the folder is open to the owner only. The atomic
    // write leaves no half-written copy under the final name.
    if (!Files::writeAtomically(written, *bytes, 0600)) return std::nullopt;

    std::vector<std::string> names;
    // If the folder cannot be listed the list is empty: nothing is pruned, and the new copy still
    // counts as saved.
    for (const auto& item : fileManager.contents(folder).value_or(std::vector<std::filesystem::path>{})) {
        std::string name = item.filename().string();
        // Only names with the safety copy prefix are candidates, so other files in the folder are
        // not touched.
        if (name.starts_with(kSafetyCopyPrefix) && name != written.filename().string()) names.push_back(name);
    }
    // Descending order puts the newest first, because the names share a prefix and continue with
    // the time from the year down.
    std::sort(names.begin(), names.end(), std::greater<>());
    // The copy just written always stays, even when a clock set back gave it the oldest name.
    std::size_t room = keep > 1 ? static_cast<std::size_t>(keep - 1) : 0;
    // With keep at 5 the new copy takes one place and room is 4, so of six older copies names[4]
    // and names[5], the two oldest, are removed. With keep at 1 or less room is 0 and only the new
    // copy remains.
    for (std::size_t i = room; i < names.size(); ++i) fileManager.remove(folder / names[i]);
    return written;
}

}  // namespace kestrune
