#pragma once

#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "Kestrune/Keyboard/KeyboardCommand.hpp"
#include "Kestrune/Foundation/MenuTitleForm.hpp"
#include "Kestrune/Foundation/RecordedShortcut.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kestrune {

// Which of Lightroom's menu items stand for a keyboard command, whether a command's documented key
// is taken by another menu item, and which commands may be offered under one key. Titles are
// compared in the comparison form below; a command is looked for under its title, the titles its
// menu item carries in Lightroom (the aliases) and the Russian and German titles of both.
//
// The id form makes titles that name the same menu item equal across Lightroom's changing undo
// titles and ellipsis spellings; the comparison form further folds it to the letters, marks and
// digits of any script, without case or diacritics.
//
// Every function may be called from any thread; the memos are thread-safe.
struct NativeKeyboardMenuMatching {
    using TitleSet = std::unordered_set<std::string>;

    // The id and comparison forms of MenuTitleForm.

    // The menu titles under which Lightroom shows a documented command, by the command's title
    // (62 titles).
    static const std::unordered_map<std::string, std::vector<std::string>>& aliases();
    // The comparison forms under which a command is looked for; memoised by title.
    static std::shared_ptr<const TitleSet> titles(const KeyboardCommand& command);

    // The documented keys that are never taken as a conflict and always reach Lightroom as
    // documented: ⌘Z and ⇧⌘Z, ⇧⌘R, ⇧⌘S and ⌥⌘S (key name upper-cased, modifiers exact).
    static bool isReservedDocumentedKey(const RecordedShortcut& key);

    // The rows (Lightroom paths only) whose last title matches the command, in list order.
    static std::vector<NativeKeyboardMenuEntry> matches(const KeyboardCommand& command,
                                                        const std::vector<NativeKeyboardMenuEntry>& rows);
    // Whether the command is ambiguous among the rows, or, matching none, its documented key (on
    // the current layout) is held by one of them.
    static bool conflicts(const KeyboardCommand& command, const std::vector<NativeKeyboardMenuEntry>& rows);

    // The rows of one menu read, indexed by their last title's comparison form and by their keys.
    // Immutable once built and cheap to copy.
    class Index {
    public:
        Index();
        explicit Index(const std::vector<NativeKeyboardMenuEntry>& rows);

        // The same rows as the static `matches`, possibly in another order.
        std::vector<NativeKeyboardMenuEntry> matches(const KeyboardCommand& command) const;
        std::size_t matchCount(const KeyboardCommand& command) const;
        // The same answer as the static `conflicts`.
        bool conflicts(const KeyboardCommand& command) const;
        // The candidates, in their order, that may be offered under `key`: available commands of
        // the three kinds that do not conflict here, whose effective keys include `key` and whose
        // menu path (if any) may be offered; of several that do the same thing, the first.
        std::vector<KeyboardCommand> shortcutChoices(
            const RecordedShortcut& key, const std::vector<KeyboardCommand>& candidates,
            const std::function<std::vector<RecordedShortcut>(const KeyboardCommand&)>& effectiveKeys) const;

        // How many rows entered the index.
        std::size_t size() const;
        bool empty() const { return size() == 0; }

    private:
        struct Key {
            std::uint16_t code = 0;
            std::uint64_t modifiers = 0;
            bool operator==(const Key&) const = default;
        };
        struct KeyHash {
            std::size_t operator()(const Key& key) const;
        };
        struct Storage {
            std::vector<NativeKeyboardMenuEntry> rows;
            std::unordered_map<std::string, std::vector<std::size_t>> byTitle;
            std::unordered_set<Key, KeyHash> keys;
        };
        // Steps of the conflict rule after the plug-in action and menu path checks.
        bool keyConflicts(const KeyboardCommand& command) const;
        std::shared_ptr<const Storage> storage_;
    };
};

}  // namespace kestrune
