#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "CorrectionCore/PublishedValue.hpp"
#include "Kestrune/Keyboard/KeyboardPreset.hpp"
#include "Kestrune/ShortcutEditor/ShortcutMenuAnchor.hpp"
#include "Platform/ApplicationHost.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/RunLoop.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class KeyboardPresetController;

// The sheet that asks for a preset's name. Return and the confirming button act only while the
// trimmed name is not empty; the name is handed on as typed.
struct PresetNameSheet {
    static constexpr double kWidth = 360;
    static constexpr const char* kPlaceholder = "Preset name";

    std::string identity;  // "create" or "rename." and the preset's id
    std::string title;
    std::string confirmLabel;
    std::string name;
    std::function<void(const std::string&)> done;

    bool valid() const;
};

// The one-line bar above the shortcut editor that names the preset in force and offers every
// preset command from one menu; it asks for names in a sheet, clears the controller's notice 8 s
// after the latest one and, once setup is done, introduces presets in a popover until that was
// closed once. It changes nothing stored itself (but the popover's key): every command goes to
// its owner's actions. Main thread only.
class ShortcutPresetBar : public ObservableObject {
public:
    struct Actions {
        std::function<void(const std::string&)> select;
        std::function<void(const std::string&)> duplicate;
        std::function<void(const std::string&)> createFromCurrent;
        std::function<void(const std::string&, const std::string&)> rename;
        std::function<void(const KeyboardPreset&)> confirmDelete;
        std::function<void()> importFile;
        std::function<void(const std::string&)> exportFile;
    };

    static constexpr const char* kHintShownKey = "keyboard.presets.hintShown";
    static constexpr const char* kSetupCompletedKey = "setupCompleted";
    static constexpr double kHintDelay = 0.6;
    static constexpr double kNoticeSeconds = 8;
    static constexpr const char* kHintTitle = "Keyboard presets";
    static constexpr const char* kHintText =
        "Try \u201cKestrune Two Hands\u201d: edit like you are playing a game, with both hands staying on the keys "
        "and the mouse. Your own shortcuts are kept in \u201cMy preset\u201d, so you can always go back.";

    ShortcutPresetBar(KeyboardPresetController& presets, Actions actions, ShortcutMenuAnchor anchor = {});
    ~ShortcutPresetBar() override;

    // The preset in force; "Default" when the active id names none.
    KeyboardPreset currentPreset() const;
    std::string accessibilityLabel() const;
    // The notice while there is one, else what editing the current preset does.
    std::string note() const;

    // The menu for the current state; its actions replace those of the previous opening.
    std::shared_ptr<Menu> makeMenu();
    // Builds the menu and pops it up 4 pt below the anchor; no menu when the anchor has no frame.
    void openMenu();
    const std::vector<std::shared_ptr<ShortcutMenuAction>>& actions() const { return actions_; }

    // The open name sheet, if any; a view edits its `name` through setSheetName.
    PublishedValue<std::optional<PresetNameSheet>> nameSheet{*this, std::nullopt};
    void openCreateSheet();
    void openRenameSheet(const KeyboardPreset& preset);
    void setSheetName(std::string name);
    // Return or the confirming button: runs `done` and closes, only while the name is valid.
    bool confirmSheet();
    // "Cancel" or Escape.
    void cancelSheet();

    // The presets popover. Closing it in any way stores that it was seen.
    PublishedIfChanged<bool> showHint{*this, false};
    void setShowHint(bool shown);
    void hintGotIt() { setShowHint(false); }
    // Closes the popover and opens the menu on a later turn.
    void hintShowMe();

    // The bar came on screen or went away: starts or ends the popover's delay and the notice timer.
    void barShown();
    void barHidden();

private:
    void followNotice();
    void noticeMayHaveChanged();

    KeyboardPresetController& presets_;
    Actions callbacks_;
    ShortcutMenuAnchor anchor_;
    std::vector<std::shared_ptr<ShortcutMenuAction>> actions_;
    TimerHandle hintTimer_;
    TimerHandle noticeTimer_;
    std::optional<std::string> seenNotice_;
    ObserverHandle presetsObserver_;
    std::shared_ptr<ShortcutPresetBar*> self_;
};

}  // namespace kestrune
