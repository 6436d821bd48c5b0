#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "CorrectionCore/PublishedValue.hpp"
#include "Kestrune/Recorder/ShortcutDialog.hpp"
#include "Kestrune/Settings/SettingsBackup.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// The "Backup and reset" card's behaviour: exporting the settings through a save panel,
// importing a file through an open panel and a confirmation, the status line, and the reset row.
// Main thread only.
class SettingsBackupSectionModel : public ObservableObject {
public:
    static constexpr const char* kExported = "Settings exported.";
    static constexpr const char* kSaveFailed = "Could not save the file.";
    static constexpr const char* kCopyFailed = "Could not save a copy of the current settings, so nothing was imported.";
    static constexpr const char* kAppliesNextStart = "Settings imported. They apply the next time Kestrune starts.";

    PublishedIfChanged<std::string> message{*this, std::string()};
    PublishedValue<std::optional<ShortcutDialog>> confirmation{*this, std::nullopt};
    // Given by the page: without `onReset` the reset row is not shown.
    std::function<void()> onReset;
    std::string resetMessage;

    // The application's version, or "?".
    static std::string version();
    // The store and domain whose settings travel.
    static SettingsBackup backup();
    // Where the safety copies go.
    static std::filesystem::path safetyCopyFolder();

    void exportSettings();
    void chooseFile();
    void importSettings(const std::filesystem::path& location);

private:
    void confirmImport(const SettingsBackup::Contents& contents);
    // Panel answers and the dialog's confirmation do nothing once the card is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
