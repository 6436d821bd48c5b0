#pragma once

#include "Kestrune/Foundation/RecordedShortcut.hpp"
#include "Kestrune/Keyboard/ShortcutConflict.hpp"
#include "Kestrune/Recorder/ShortcutDialog.hpp"

#include <functional>
#include <optional>
#include <string>

namespace kestrune {

// The questions asked when a key the user entered already belongs to another assignment: the
// "Shortcut already in use" dialog and the question that moves the other owner to a free key. The
// shortcut recorder and the shortcut editor page both build them here and put their own actions in.
struct ShortcutConflictDialogs {
    // The other owner's name: the conflict's title, or in English-only mode its English title (the
    // title through `shortcutEnglish` when it has none).
    static std::string ownerName(const ShortcutConflict& conflict, bool englishOnly);

    // The sentence after "Assigned to “…”.": an advisory conflict keeps both assignments (a target
    // key says so in its own words); otherwise the replacement's consequence, or "Choose a different
    // shortcut." when nothing can be replaced.
    static std::string consequence(const ShortcutConflict& conflict, KeyRole role);
    // "Assigned to “owner”.", the consequence and, for a broad scope, the sentence about commands not
    // tied to a module.
    static std::string detail(const ShortcutConflict& conflict, KeyRole role, bool englishOnly);

    // "Shortcut already in use" for the key's keycap: "Keep Both" (advisory) or "Replace Anyway";
    // `confirm` is kept only when the conflict is advisory or has a replacement, so that otherwise
    // only "Cancel" is offered. `alternative` as the caller gives it.
    static ShortcutDialog inUse(const std::string& keyLabel, const ShortcutConflict& conflict, KeyRole role,
                                bool englishOnly, std::function<void()> confirm,
                                std::optional<ShortcutDialog::Alternative> alternative);

    // Why `candidate` cannot be the other owner's new key while `taking` is being assigned (the
    // sentence of `ShortcutDialog::reason`); none when it is free.
    static std::optional<std::string> freeKeyReason(const RecordedShortcut& candidate, const RecordedShortcut& taking,
                                                    bool englishOnly);

    // "Move “owner” to another key" with `detail`, asking with a key picker for a free key to which
    // the owner moves ("Move and Keep Both", "Cancel"). Every question that keeps both assignments
    // is this one; its callers differ in the owner, the detail and the picker's rules.
    static ShortcutDialog keepBoth(const std::string& owner, const std::string& detail, bool englishOnly,
                                   ShortcutDialog::KeyPicker picker);
    // The same for the other owner of a conflict, which moves to the free key.
    static ShortcutDialog keepBoth(const ShortcutConflict& conflict, bool englishOnly, ShortcutDialog::KeyPicker picker);
};

}  // namespace kestrune
