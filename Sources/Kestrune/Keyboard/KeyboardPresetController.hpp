#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "Kestrune/Keyboard/KeyboardPreset.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/PlistValue.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrune {

class UserDefaults;

// The user's keyboard presets and the active one. The active preset follows every change of the
// live keyboard settings, whoever made it: an active user preset takes the change in; with a
// built-in active, the preset that holds exactly the new keys becomes active, or the keys are saved
// as a new user preset and `notice` says so. Carries out the preset bar's and the shortcut editor's
// preset commands, and exports and imports preset files. Main thread only.
class KeyboardPresetController : public ObservableObject {
public:
    using Catalog = std::function<std::vector<NativeKeyboardMenuEntry>()>;

    static constexpr const char* kPresetsKey = "keyboard.presets.v1";
    static constexpr const char* kActiveKey = "keyboard.presets.active";
    // Values found under kPresetsKey that did not read, kept (as an array, oldest first) before the
    // list was written over them.
    static constexpr const char* kUnreadableBackupKey = "keyboard.presets.unreadable.v1";
    static constexpr const char* kDefaultName = "My preset";
    static constexpr const char* kUserPrefix = "user.";
    static constexpr std::size_t kNameLimit = 60;  // characters

    // The preset file: {"content", "format", "name", "version"}, pretty-printed with sorted keys.
    struct PresetFile {
        static constexpr const char* kFormat = "Kestrune Keyboard Preset";
        static constexpr std::int64_t kVersion = 1;
        static constexpr std::size_t kMaxBytes = 1024 * 1024;

        std::string format = kFormat;
        std::int64_t version = kVersion;
        std::string name;
        KeyboardPresetContent content;
    };
    enum class ImportFailure { notAPresetFile, newerFormat };
    static std::string_view message(ImportFailure failure);

    // Over `defaults`; the menu rows of `catalog` (by default those saved in `defaults`) resolve the
    // presets' menu commands. Loads the stored presets; with `observe`, follows every change of the
    // user defaults and every replaced shortcut, one sync per turn of the main queue.
    explicit KeyboardPresetController(UserDefaults& defaults, Catalog catalog = {}, bool observe = true);
    ~KeyboardPresetController() override;

    // The application's one controller: the standard user defaults, the saved menu rows, observing.
    static KeyboardPresetController& shared();

    // The store the presets live in (the preset bar keeps its one-time hint there too).
    UserDefaults& defaults() const { return defaults_; }

    PublishedIfChanged<std::vector<KeyboardPreset>> userPresets{*this, {}};
    PublishedIfChanged<std::string> activeID{*this, "builtin.default"};
    PublishedIfChanged<std::optional<std::string>> notice{*this, std::nullopt};

    // Reads the stored presets and the active id; with none stored, saves the live settings as
    // "My preset" and makes it active.
    void load();
    // Brings the active preset and the live settings in step.
    void syncWithLive();
    // Writes the preset into the live settings and makes it active. An unknown id does nothing; a
    // preset that cannot be written leaves the settings and the active preset as they were.
    void apply(const std::string& id);
    // A new user preset holding the live settings, made active.
    KeyboardPreset createFromCurrent(const std::string& name);
    // Renames a user preset; built-in and unknown ids are left alone.
    void rename(const std::string& id, const std::string& name);
    // A copy of any preset, made active (and written into the live settings unless its source was
    // active already).
    void duplicate(const std::string& id);
    // Deletes a user preset; when it was active, the first remaining one is applied (an empty
    // "My preset" when none remains).
    void remove(const std::string& id);
    // After a settings reset removed the stored presets: forget the presets in memory, load, sync.
    void reload();

    // The first preset with the id among the user presets, then the built-ins.
    std::optional<KeyboardPreset> preset(const std::string& id) const;
    // `name`, or `name` with " 2", " 3"… appended, whichever no other preset (user or built-in, the
    // excluded one aside) has as its name without regard to case.
    std::string uniqueName(const std::string& name, const std::optional<std::string>& excluding = std::nullopt) const;
    // Trimmed; "Preset" when blank; at most 60 characters.
    static std::string clean(std::string_view name);

    // The file of any preset, or none for an unknown id or a preset that cannot be encoded.
    std::optional<std::vector<std::uint8_t>> exportData(const std::string& id) const;
    // Adds the file's preset as a new user preset (not made active); nothing is stored on failure.
    std::variant<KeyboardPreset, ImportFailure> importPreset(const std::vector<std::uint8_t>& data);

private:
    // The preset `preset` answers, without copying it; null when there is none.
    const KeyboardPreset* find(const std::string& id) const;
    void persist();
    // When the stored list is not the one last read or written here (another writer, a settings
    // import, stored one meanwhile), takes that list in and answers true. A live change not yet
    // followed stays to be followed.
    bool reloadIfStoredChanged();
    void scheduleSync();
    // Writes content into the live settings without taking the write for a user edit; false when it
    // could not be written.
    bool writeLive(const KeyboardPresetContent& content);
    void append(KeyboardPreset preset);

    UserDefaults& defaults_;
    Catalog catalog_;
    std::uint64_t lastFingerprint_ = 0;
    bool applying_ = false;
    bool checkScheduled_ = false;
    std::optional<PlistValue> lastStored_;  // the value under kPresetsKey as last read or written here
    bool lastStoredUnreadable_ = false;
    std::vector<ObserverHandle> observers_;
    std::shared_ptr<KeyboardPresetController*> self_;
};

}  // namespace kestrune
