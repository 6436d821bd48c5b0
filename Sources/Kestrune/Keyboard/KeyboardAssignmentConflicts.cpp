// Conflicts, free keys, relocation and standing conflicts of KeyboardAssignments.
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"

#include "Kestrune/Keyboard/KeyboardCommand.hpp"
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/Keyboard/RecordedShortcutEnglishLabel.hpp"

#include <algorithm>

namespace kestrune {
namespace {

// Keys compare by key code and the whole stored modifier value.
bool sameKey(const RecordedShortcut& a, const RecordedShortcut& b) {
    // The recorded name of the key is left out, so one key stored under two labels still matches.
    return a.keyCode == b.keyCode && a.modifiers == b.modifiers;
}

ShortcutConflict systemKeyConflict() { return ShortcutConflict{KeyboardAssignments::kSystemKeyTitle, {}, {}, {}, false, false}; }

// A blocking conflict names the remap as its replacement, which is what lets relocate move it; an
// advisory one leaves that empty. Both keep the source and target labels.
ShortcutConflict remapConflict(const KeyboardRemap& remap, bool advisory) {
    ShortcutConflict conflict;
    conflict.title = remap.description();
    if (!advisory) conflict.replacement = ShortcutConflict::Replacement::remap(remap.id);
    conflict.englishTitle = KeyboardAssignments::kRemapEnglishTitle;
    conflict.existingRemapKeys = {englishLabel(remap.source), englishLabel(remap.target)};
    conflict.advisory = advisory;
    return conflict;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += ", ";
        text += parts[i];
    }
    return text;
}

// Folds several conflicts into one text. No replacement is set, even if each part had one, so
// relocate cannot act on a combined conflict. Remap keys survive just for an advisory, from the
// first part that has them; a blocking result is broad-scope as soon as one part is.
ShortcutConflict combined(const std::vector<ShortcutConflict>& conflicts, bool advisory) {
    std::vector<std::string> titles;
    std::vector<std::string> englishes;
    for (const auto& conflict : conflicts) {
        titles.push_back(conflict.title);
        englishes.push_back(conflict.english());
    }
    ShortcutConflict result;
    result.title = joined(titles);
    result.englishTitle = joined(englishes);
    result.advisory = advisory;
    if (advisory) {
        auto withKeys = std::find_if(conflicts.begin(), conflicts.end(),
                                     [](const ShortcutConflict& c) { return !c.existingRemapKeys.empty(); });
        if (withKeys != conflicts.end()) result.existingRemapKeys = withKeys->existingRemapKeys;
    } else {
        result.broadScope = std::any_of(conflicts.begin(), conflicts.end(), [](const ShortcutConflict& c) { return c.broadScope; });
    }
    return result;
}

// The owners of `key` in the source role: enabled commands (by id) whose scope overlaps `scope`,
// enabled remaps by their source key, and for a key without modifiers the hold keys.
std::vector<ShortcutConflict> sourceConflicts(const RecordedShortcut& key, const std::optional<std::string>& excluding,
                                              const std::optional<Uuid>& remapID, const ShortcutScope& scope,
                                              const LoadedAssignments& loaded, UserDefaults& defaults) {
    std::vector<ShortcutConflict> conflicts;
    // Filled at the first owner that overlaps and then reused, so the excluded command is looked
    // up at most once per call.
    std::optional<bool> excludedIsKnown;
    for (const auto& [id, stored] : loaded.enabled) {
        if ((excluding && *excluding == id) || !sameKey(stored, key)) continue;
        if (auto command = KeyboardAssignments::command(id, defaults)) {
            ShortcutScope ownerScope = command->scope(loaded.enabled);
            // Commands whose scopes do not overlap may share a key.
            if (!ownerScope.overlaps(scope)) continue;
            if (!excludedIsKnown) excludedIsKnown = excluding && KeyboardAssignments::command(*excluding, defaults).has_value();
            // Broad means that exactly one of the two scopes names no modules. A command limited
            // to one module against an owner without modules is broad; two limited or two
            // unlimited ones are not. With no known command being edited it stays false.
            bool broad = *excludedIsKnown && (scope.modules.empty() != ownerScope.modules.empty());
            conflicts.push_back({KeyboardShortcutCatalog::listedTitle(*command), ShortcutConflict::Replacement::command(id), {}, {},
                                 false, broad});
        } else if (!KeyboardCommand::isMenuID(id)) {
            // Here the id has no command. Its stored key still blocks, in every scope, under a
            // general title and can be replaced; a menu id without a command is passed over.
            conflicts.push_back(
                {KeyboardAssignments::kSavedAssignmentTitle, ShortcutConflict::Replacement::command(id), {}, {}, false, false});
        }
    }
    // Remaps have no scope test: an enabled one counts wherever the new key would act.
    for (const auto& remap : loaded.state.remaps) {
        if (!remap.enabled || (remapID && *remapID == remap.id)) continue;
        if (sameKey(remap.source, key)) conflicts.push_back(remapConflict(remap, false));
    }
    // Hold keys are bare key codes, so a key with modifiers cannot meet them. They carry no
    // replacement, and relocate therefore cannot move one.
    if (key.modifiers == 0) {
        for (const auto& [id, code] : KeyboardAssignments::holdKeys(defaults)) {
            if (excluding && *excluding == id) continue;
            if (code == key.keyCode) {
                conflicts.push_back({KeyboardAssignments::holdTitle(id), {}, {}, {}, false, false});
            }
        }
    }
    return conflicts;
}

// Finds uses that deserve a note but do not block. A key in the source role is compared with remap
// targets alone; one in the target role also with remap sources, commands and hold keys. Scope is
// not consulted, so command owners in every module are reported.
std::vector<ShortcutConflict> advisoryConflicts(const RecordedShortcut& key, KeyRole role,
                                                const std::optional<std::string>& excluding,
                                                const std::optional<Uuid>& remapID, const LoadedAssignments& loaded,
                                                UserDefaults& defaults) {
    std::vector<ShortcutConflict> conflicts;
    for (const auto& remap : loaded.state.remaps) {
        if (!remap.enabled || (remapID && *remapID == remap.id)) continue;
        if (sameKey(key, remap.target) || (role == KeyRole::target && sameKey(key, remap.source))) {
            conflicts.push_back(remapConflict(remap, true));
        }
    }
    if (role != KeyRole::target) return conflicts;
    for (const auto& [id, stored] : loaded.enabled) {
        if ((excluding && *excluding == id) || !sameKey(stored, key)) continue;
        auto command = KeyboardAssignments::command(id, defaults);
        // Unlike in sourceConflicts, a menu id without a command is reported too, under the
        // saved-assignment title.
        conflicts.push_back({command ? KeyboardShortcutCatalog::listedTitle(*command) : KeyboardAssignments::kSavedAssignmentTitle, {},
                             {}, {}, true, false});
    }
    if (key.modifiers == 0) {
        for (const auto& [id, code] : KeyboardAssignments::holdKeys(defaults)) {
            if (excluding && *excluding == id) continue;
            if (code == key.keyCode) conflicts.push_back({KeyboardAssignments::holdTitle(id), {}, {}, {}, true, false});
        }
    }
    return conflicts;
}

// The scope of the assignment being edited: its command's, or everywhere.
ShortcutScope editedScope(const std::optional<std::string>& excluding, const LoadedAssignments& loaded,
                          UserDefaults& defaults) {
    // An id with no command falls through to everywhere, the widest and so strictest scope.
    if (excluding) {
        if (auto command = KeyboardAssignments::command(*excluding, defaults)) return command->scope(loaded.enabled);
    }
    return ShortcutScope::everywhere();
}

// The system-key conflict for a system key; otherwise the one conflict or the list combined.
std::optional<ShortcutConflict> sourceVerdict(const RecordedShortcut& key, const std::vector<ShortcutConflict>& list) {
    // The system key is tested before the owners, so its verdict hides any that exist.
    if (KeyboardAssignments::isSystemKey(key.keyCode)) return systemKeyConflict();
    if (list.empty()) return std::nullopt;
    if (list.size() == 1) return list.front();
    return combined(list, false);
}

// Every owner of `key` as it stands: no exclusion, every scope.
std::optional<ShortcutConflict> currentConflict(const RecordedShortcut& key, const LoadedAssignments& loaded,
                                                UserDefaults& defaults) {
    return sourceVerdict(key, sourceConflicts(key, std::nullopt, std::nullopt, ShortcutScope::everywhere(), loaded, defaults));
}

// Equal exactly when sameKey holds, which lets keys be grouped in a map. The colon keeps 1 with 23
// ("1:23") apart from 12 with 3 ("12:3").
std::string signature(const RecordedShortcut& key) {
    return std::to_string(key.keyCode) + ":" + std::to_string(key.modifiers);
}

}  // namespace

bool KeyboardAssignments::isSystemKey(std::uint16_t keyCode) {
    return std::find(kSystemKeyCodes.begin(), kSystemKeyCodes.end(), keyCode) != kSystemKeyCodes.end();
}

// Blocking conflicts come first and end the search; notes are gathered only when there are none
// and the caller asked for them. A key in the target role skips the blocking pass, so without
// includeAdvisory it gives nothing. One loaded state serves both passes, which keeps their answers
// consistent.
std::optional<ShortcutConflict> KeyboardAssignments::assignmentConflict(const RecordedShortcut& key, KeyRole role,
                                                                        const std::optional<std::string>& excluding,
                                                                        const std::optional<Uuid>& remapID,
                                                                        const std::optional<ShortcutScope>& scope,
                                                                        UserDefaults& defaults, bool includeAdvisory) {
    auto loaded = ShortcutStore::loadAssignments(defaults);
    if (role == KeyRole::source) {
        ShortcutScope newScope = scope ? *scope : editedScope(excluding, *loaded, defaults);
        if (auto verdict = sourceVerdict(key, sourceConflicts(key, excluding, remapID, newScope, *loaded, defaults))) {
            return verdict;
        }
    }
    if (!includeAdvisory) return std::nullopt;
    auto advisory = advisoryConflicts(key, role, excluding, remapID, *loaded, defaults);
    if (advisory.empty()) return std::nullopt;
    if (advisory.size() == 1) return advisory.front();
    return combined(advisory, true);
}

// The blocking pass of assignmentConflict for the source role, reduced to its text: advisory uses
// are not looked for.
std::optional<std::string> KeyboardAssignments::conflict(const RecordedShortcut& key,
                                                         const std::optional<std::string>& excluding,
                                                         const std::optional<Uuid>& remapID, UserDefaults& defaults,
                                                         bool englishOnly) {
    auto loaded = ShortcutStore::loadAssignments(defaults);
    ShortcutScope scope = editedScope(excluding, *loaded, defaults);
    auto verdict = sourceVerdict(key, sourceConflicts(key, excluding, remapID, scope, *loaded, defaults));
    if (!verdict) return std::nullopt;
    return englishOnly ? verdict->english() : verdict->title;
}

// Stricter than an assignment check: a command holding the key counts whatever its scope, as do
// remap sources, hold keys and system keys. The key being taken is refused first, before the store
// is read.
std::optional<KeyboardAssignments::FreeKeyIssue> KeyboardAssignments::freeKeyIssue(const RecordedShortcut& key,
                                                                                   const RecordedShortcut& taking,
                                                                                   UserDefaults& defaults) {
    if (sameKey(key, taking)) return SameKey{};
    auto loaded = ShortcutStore::loadAssignments(defaults);
    if (auto current = currentConflict(key, *loaded, defaults)) return UsedBy{current->english()};
    return std::nullopt;
}

bool KeyboardAssignments::relocate(const ShortcutConflict& conflict, const RecordedShortcut& from,
                                   const RecordedShortcut& to, UserDefaults& defaults) {
    // The new key is checked again at the moment of the move, as the store may have changed since
    // the caller looked.
    if (freeKeyIssue(to, from, defaults)) return false;
    // Conflicts from system keys, hold keys, notes and combined lists stop here.
    if (!conflict.replacement) return false;

    // The conflict is still current while the owner it would move still holds the key. The
    // caller's conflict was computed in the new assignment's scope (so it may be broad-scope, or
    // leave out owners in other modules); comparing it field by field with the key's owners as
    // they stand would refuse such moves although nothing changed.
    auto loaded = ShortcutStore::loadAssignments(defaults);
    // sourceConflicts does not look for system keys, so this has to.
    if (isSystemKey(from.keyCode)) return false;
    auto owners = sourceConflicts(from, std::nullopt, std::nullopt, ShortcutScope::everywhere(), *loaded, defaults);
    bool stillOwner = std::any_of(owners.begin(), owners.end(), [&](const ShortcutConflict& owner) {
        return owner.replacement && *owner.replacement == *conflict.replacement;
    });
    if (!stillOwner) return false;

    if (auto id = conflict.replacement->commandID()) {
        save(to, *id, defaults);
        return true;
    }
    const Uuid& remapID = *conflict.replacement->remapID();
    // The whole list is copied and handed back, so the other remaps keep their place; only the
    // source of the found one changes, not its target.
    std::vector<KeyboardRemap> remaps = loaded->state.remaps;
    auto found = std::find_if(remaps.begin(), remaps.end(), [&](const KeyboardRemap& remap) { return remap.id == remapID; });
    if (found == remaps.end()) return false;
    found->source = to;
    setRemaps(remaps, defaults);
    return true;
}

// Groups the enabled keys by signature, then compares the owners within a group pair by pair. The
// result maps a row to the titles it clashes with: if A and B act in separate modules and C
// everywhere, A and B each list C, and C lists both. A row without a clash has no entry.
std::map<std::string, ShortcutConflict> KeyboardAssignments::standingConflicts(UserDefaults& defaults) {
    // A hold key has no row: it appears in the others' texts but gets no entry itself.
    struct Owner {
        std::optional<std::string> row;
        std::string title;
        std::string english;
        ShortcutScope scope;
    };
    auto loaded = ShortcutStore::loadAssignments(defaults);
    std::map<std::string, std::vector<Owner>> groups;
    for (const auto& [id, key] : loaded->enabled) {
        auto command = KeyboardAssignments::command(id, defaults);
        if (!command) continue;
        const std::string title = KeyboardShortcutCatalog::listedTitle(*command);
        groups[signature(key)].push_back({id, title, title, command->scope(loaded->enabled)});
    }
    for (const auto& remap : loaded->state.remaps) {
        if (!remap.enabled) continue;
        // The "remap:" prefix keeps these rows apart from command ids in the result.
        groups[signature(remap.source)].push_back(
            {"remap:" + remap.id.string(), remap.description(), kRemapEnglishTitle, ShortcutScope::everywhere()});
    }
    for (const auto& [id, code] : holdKeys(defaults)) {
        groups[signature(RecordedShortcut{code, 0, {}})].push_back({std::nullopt, holdTitle(id), holdTitle(id), ShortcutScope::everywhere()});
    }

    std::map<std::string, ShortcutConflict> result;
    for (const auto& [key, owners] : groups) {
        if (owners.size() < 2) continue;
        for (const auto& owner : owners) {
            if (!owner.row) continue;
            std::vector<std::string> titles;
            std::vector<std::string> englishes;
            for (const auto& other : owners) {
                // Rows are unique, so the first test skips just the owner itself; a hold key's
                // empty row never equals a filled one.
                if (other.row == owner.row || !owner.scope.overlaps(other.scope)) continue;
                titles.push_back(other.title);
                englishes.push_back(other.english);
            }
            if (titles.empty()) continue;
            // Sorting makes the text independent of the order in which owners were gathered. The
            // two lists are sorted apart, so a title and its English form may stand at different
            // places.
            std::sort(titles.begin(), titles.end());
            std::sort(englishes.begin(), englishes.end());
            result[*owner.row] = ShortcutConflict{joined(titles), {}, joined(englishes), {}, false, false};
        }
    }
    return result;
}

}  // namespace kestrune
