/*
 * Sorts keyboard commands into the editor's groups and converts between groups and their titles. A
 * command is tried against the application's own category, then its top menu title, then words in
 * its category and its id, and the first match decides. Menu words and menu titles pass through
 * the same folding, so they can be compared for equality.
 */
#include "Kestrune/ShortcutEditor/CommandGroup.hpp"
#include "Kestrune/Foundation/MenuTitleForm.hpp"

#include "Kestrune/Keyboard/NativeKeyboardMenuMatching.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrune {
namespace {

// Case-sensitive and matches anywhere, so "rating" is also found inside "Setting ratings".
bool textContains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Compares whole ids: "cropHold" does not match "crop".
bool isOneOfIDs(const std::string& id, std::initializer_list<std::string_view> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The top menus' titles by group, folded as the menu titles are (so "Файл" and "файл" meet).
const std::vector<std::pair<CommandGroup, std::vector<std::string>>>& menuKeywords() {
    // Built on first use and kept. The words are folded by the same function as the menu title in
    // commandGroup; a word added without that folding might never match.
    static const auto table = [] {
        const std::vector<std::pair<CommandGroup, std::vector<std::string>>> words = {
            {CommandGroup::file, {"file", "datei", "\u0444\u0430\u0439\u043b"}},
            {CommandGroup::library,
             {"photo", "foto", "\u0444\u043e\u0442\u043e", "library", "bibliothek",
              "\u0431\u0438\u0431\u043b\u0438\u043e\u0442\u0435\u043a\u0430", "metadata", "metadaten",
              "\u043c\u0435\u0442\u0430\u0434\u0430\u043d\u043d\u044b\u0435"}},
            {CommandGroup::editing,
             {"tools", "werkzeuge", "\u0438\u043d\u0441\u0442\u0440\u0443\u043c\u0435\u043d\u0442\u044b", "settings",
              "einstellungen", "\u043d\u0430\u0441\u0442\u0440\u043e\u0439\u043a\u0438", "develop", "entwickeln",
              "\u043e\u0431\u0440\u0430\u0431\u043e\u0442\u043a\u0430"}},
            {CommandGroup::view,
             {"view", "ansicht", "\u0432\u0438\u0434", "window", "fenster", "\u043e\u043a\u043d\u043e"}},
        };
        std::vector<std::pair<CommandGroup, std::vector<std::string>>> folded;
        for (const auto& [group, list] : words) {
            std::vector<std::string> forms;
            for (const auto& word : list) forms.push_back(MenuTitleForm::comparison(word));
            folded.emplace_back(group, std::move(forms));
        }
        return folded;
    }();
    return table;
}

}  // namespace

// Titles also serve as keys, so they must stay distinct for commandGroupFromTitle to lead back to
// the same group.
std::string_view title(CommandGroup group) {
    switch (group) {
    case CommandGroup::remaps: return "Custom remaps";
    case CommandGroup::editing: return "Develop";
    case CommandGroup::library: return "Library";
    case CommandGroup::file: return "Files and export";
    case CommandGroup::view: return "View and navigation";
    case CommandGroup::other: return "Other commands";
    case CommandGroup::kestrune: return "Kestrune Quick Edit";
    }
    return "";
}

// "Develop" gives editing, while "develop" or an empty text gives nothing.
std::optional<CommandGroup> commandGroupFromTitle(std::string_view text) {
    for (auto group : kAllCommandGroups) {
        if (title(group) == text) return group;
    }
    return std::nullopt;
}

CommandGroup commandGroup(const KeyboardCommand& command) {
    if (command.category == "Kestrune") return CommandGroup::kestrune;
    // Only the first element of the path counts, so "Datei" leads to file whatever follows it. A
    // missing path or an unlisted top menu falls through to the category and id rules.
    if (command.menuPath && !command.menuPath->empty()) {
        const std::string top = MenuTitleForm::comparison(command.menuPath->front());
        for (const auto& [group, words] : menuKeywords()) {
            if (std::find(words.begin(), words.end(), top) != words.end()) return group;
        }
    }
    const std::string& category = command.category;
    // The order of these checks settles overlaps: a category naming both "Develop module" and
    // "panels" belongs to editing, because the view words are tried later.
    if (textContains(category, "Develop module")) return CommandGroup::editing;
    if (isOneOfIDs(command.id, {"crop", "masking", "dust", "autoTone", "autoWB"})) return CommandGroup::editing;
    if (textContains(category, "Library module") || textContains(category, "rating") || textContains(category, "collections") ||
        textContains(category, "managing photos")) {
        return CommandGroup::library;
    }
    if (textContains(category, "views") || textContains(category, "panels") || textContains(category, "navigating") ||
        textContains(category, "secondary window")) {
        return CommandGroup::view;
    }
    // The ids "library" and "develop" go under view, not under the groups of those names, unless
    // an earlier rule has already placed the command.
    if (isOneOfIDs(command.id, {"next", "previous", "library", "develop", "loupe"})) return CommandGroup::view;
    return CommandGroup::other;
}

}  // namespace kestrune
