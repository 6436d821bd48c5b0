#pragma once

#include "Kestrune/Keyboard/KeyboardPreset.hpp"
#include "Kestrune/Recorder/ShortcutDialog.hpp"
#include "Platform/FilePanels.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kestrune {

class KeyboardAssignmentsModel;

// The preset commands of the shortcut editor page, as the preset bar hands them on: each becomes
// calls of the shared preset controller, a change of the shortcuts in force restarts the page's
// undo history, a deletion is asked first, and import and export go through file panels with
// their outcome in the page's hint line. Holds the page weakly: once it is gone, nothing happens.
// Main thread only.
class KeyboardPresetCommands {
public:
    static constexpr const char* kFileExtension = "kestrunepreset";
    static constexpr const char* kNotAPreset = "This is not a Kestrune keyboard preset.";
    static constexpr const char* kSaveFailed = "Could not save the file.";

    explicit KeyboardPresetCommands(std::weak_ptr<KeyboardAssignmentsModel> page) : page_(std::move(page)) {}

    // The preset file's type, and JSON, which an open panel also accepts.
    static FileContentType presetFileType();
    static FileContentType jsonFileType();
    // The file name an export proposes for a preset: "/" and ":" become "-", control characters and
    // leading dots go, blank becomes "Preset", and the preset extension is added.
    static std::string exportFileName(std::string_view presetName);

    void select(const std::string& id) const;
    void duplicate(const std::string& id) const;
    void createFromCurrent(const std::string& name) const;
    void rename(const std::string& id, const std::string& name) const;
    // Shows the delete question in the page; its confirmation deletes.
    void confirmDelete(const KeyboardPreset& preset) const;
    ShortcutDialog deletePresetDialog(const KeyboardPreset& preset) const;
    // Opens the panel; the chosen file is imported.
    void importFile() const;
    // Reads a chosen file (a regular file of at most 1 MiB) and imports it; the outcome goes to the
    // page's hint line.
    void importFrom(const std::filesystem::path& location) const;
    // Makes the preset's file now, then opens the save panel; nothing for an unknown preset.
    void exportFile(const std::string& id) const;

private:
    // The frame around a change of the shortcuts in force: pending, history brought up to date,
    // the call, history restarted, revision raised so that the page reloads.
    template <typename Call>
    void changeInForce(Call call) const;

    std::weak_ptr<KeyboardAssignmentsModel> page_;
};

}  // namespace kestrune
