/*
 * Carries out exports and imports and reports their outcome through `message`. An import goes in
 * stages: the picked file is read and parsed, a valid one becomes a dialog placed in
 * `confirmation`, and only that dialog's confirm action replaces settings. Panels and dialog
 * answer through callbacks, so each callback holds a weak reference to `alive_` and tests it
 * before touching the model.
 */
#include "Kestrune/Settings/SettingsBackupSectionModel.hpp"

#include "Kestrune/Foundation/AppRelauncher.hpp"
#include "Platform/DateText.hpp"
#include "Platform/FileManager.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {
namespace {

FileContentType settingsFileType() {
    return FileContentType{"com.kestrune.settings", {SettingsBackup::kExtension}};
}

}  // namespace

std::string SettingsBackupSectionModel::version() {
    auto version = Platform::current().mainBundle.infoString("CFBundleShortVersionString");
    return version ? *version : "?";
}

SettingsBackup SettingsBackupSectionModel::backup() {
    return SettingsBackup{UserDefaults::standard(), Platform::current().mainBundle.bundleIdentifier().value_or("com.kestrune.app")};
}

std::filesystem::path SettingsBackupSectionModel::safetyCopyFolder() {
    return Platform::current().home.applicationSupport() / "SettingsBackups";
}

void SettingsBackupSectionModel::exportSettings() {
    auto& platform = Platform::current();
    SavePanelOptions options;
    // The first ten characters of the ISO 8601 time are its date: "2025-03-09T14:05:00Z" gives
    // "Kestrune Settings 2025-03-09.kestrunesettings".
    options.suggestedName = "Kestrune Settings " + DateText::iso8601(platform.clock.now()).substr(0, 10) + "." +
                            SettingsBackup::kExtension;
    options.allowedContentTypes = {settingsFileType()};
    options.canCreateDirectories = true;
    std::weak_ptr<bool> alive = alive_;
    platform.filePanels.beginSave(options, [this, alive](std::optional<std::filesystem::path> location) {
        // A cancelled panel leaves the earlier message standing.
        if (alive.expired() || !location) return;
        auto bytes = backup().exportData(version(), Platform::current().clock.now());
        // Without bytes nothing is written; that case and a failed write end in the same message.
        bool saved = bytes && Files::writeAtomically(*location, *bytes);
        message = saved ? kExported : kSaveFailed;
    });
}

void SettingsBackupSectionModel::chooseFile() {
    OpenPanelOptions options;
    // Plain property lists can be picked too; parse() decides by the content whether one is a
    // settings file.
    options.allowedContentTypes = {settingsFileType(), FileContentType::propertyList()};
    options.allowsMultipleSelection = false;
    options.canChooseDirectories = false;
    options.canChooseFiles = true;
    std::weak_ptr<bool> alive = alive_;
    Platform::current().filePanels.beginOpen(options, [this, alive](std::vector<std::filesystem::path> locations) {
        if (alive.expired() || locations.empty()) return;
        importSettings(locations.front());
    });
}

void SettingsBackupSectionModel::importSettings(const std::filesystem::path& location) {
    // The size and the kind of file are checked before anything is read.
    auto data = Files::readRegularFile(location, SettingsBackup::kMaximumFileSize);
    if (!data) {
        // A default Failure is of kind notASettingsFile, so a file over 8,388,608 bytes (8 * 1024
        // * 1024) gets the same message as one of a foreign format.
        message = SettingsBackup::Failure{}.message();
        return;
    }
    auto parsed = SettingsBackup::parse(*data);
    if (auto* failure = std::get_if<SettingsBackup::Failure>(&parsed)) {
        message = failure->message();
        return;
    }
    confirmImport(std::get<SettingsBackup::Contents>(parsed));
}

void SettingsBackupSectionModel::confirmImport(const SettingsBackup::Contents& contents) {
    const auto& preview = contents.preview;
    std::string date = preview.exported
                           ? DateText::formatForUser(*preview.exported, DateText::Style::medium, DateText::Style::none)
                           : "unknown date";
    ShortcutDialog dialog;
    dialog.title = "Import these settings?";
    dialog.detail = std::to_string(preview.count) + " settings from Kestrune " + preview.appVersion + ", exported " + date +
                    ". They replace your current settings and shortcuts; the current ones are saved first. Kestrune "
                    "restarts to apply them.";
    dialog.confirmLabel = "Import";
    dialog.cancelLabel = "Cancel";
    dialog.destructive = false;
    std::weak_ptr<bool> alive = alive_;
    // Copied, because `contents` refers to a local of importSettings() that may be gone when the
    // user answers.
    auto settings = contents.settings;
    dialog.confirm = [this, alive, settings] {
        if (alive.expired()) return;
        auto& platform = Platform::current();
        auto store = backup();
        // The copy has to come before apply(), which replaces the current settings: if it fails,
        // the import stops while they are still untouched.
        if (!store.saveSafetyCopy(safetyCopyFolder(), version(), platform.clock.now(), SettingsBackup::kSafetyCopiesKept,
                                  FileManager::standard())) {
            message = kCopyFailed;
            return;
        }
        store.apply(settings);
        // The settings are already replaced here; a failed relaunch only delays their effect until
        // the next start.
        if (!AppRelauncher::relaunch()) message = kAppliesNextStart;
    };
    confirmation = dialog;
}

}  // namespace kestrune
