/*
 * Groups the documented shortcut rows that stand for one action and answers from those groups
 * where a key acts, what a command is called and which commands are listed. The groups are built
 * from the catalog on first use and then shared, unchanged, by the lookups. The first row of a
 * group represents it: its title, its built-in route and its menu matches count for the whole
 * group. The presentation joins the groups with assigned ids, built-in commands and menu commands,
 * and drops ids already listed.
 */
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"

#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuMatching.hpp"
#include "Kestrune/Keyboard/ShortcutTitleStyle.hpp"
#include "Kestrune/Foundation/KeyboardLayoutInfo.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace kestrune {
namespace {

// The key by which rows are grouped. All four fields must match, so a row that requires a tool
// never shares a group with an otherwise equal row that requires none.
struct Route {
    std::string title;
    std::uint16_t keyCode = 0;
    std::uint64_t modifiers = 0;
    std::optional<std::string> tool;
    bool operator==(const Route&) const = default;
};

// Hashes the same four fields that equality compares, so equal routes get equal hashes. An absent
// tool contributes a fixed value; should that collide with a tool's hash, equality still keeps the
// routes apart.
struct RouteHash {
    std::size_t operator()(const Route& route) const {
        std::size_t hash = std::hash<std::string>{}(route.title);
        auto combine = [&hash](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); };
        combine(std::hash<std::uint16_t>{}(route.keyCode));
        combine(std::hash<std::uint64_t>{}(route.modifiers));
        combine(route.tool ? std::hash<std::string>{}(*route.tool) : 0x51ed27);
        return hash;
    }
};

// The map stores positions in the vector, so the groups must keep their order once it is filled.
struct Groups {
    std::vector<std::vector<KeyboardCommand>> groups;
    // Every row of a group of two or more rows, to its group's position.
    std::unordered_map<std::string, std::size_t> equivalentByID;
};

Groups buildGroups() {
    Groups built;
    built.groups = KeyboardShortcutCatalog::group(AdobeKeyboardCatalog::commands(), KeyboardLayoutInfo::localizationMap());
    for (std::size_t index = 0; index < built.groups.size(); ++index) {
        // Rows that stand alone are left out, so a failed lookup by id means that the command has
        // no equivalents.
        if (built.groups[index].size() < 2) continue;
        for (const auto& row : built.groups[index]) built.equivalentByID.emplace(row.id, index);
    }
    return built;
}

const Groups& catalogGroups() {
    // A function-local static is initialised once even when several threads make the first call,
    // and it is only read afterwards.
    static const Groups groups = buildGroups();
    return groups;
}

constexpr std::string_view kKeyAlreadyAssigned = "Key already assigned: ";

// Whether `rest` starts a character of its own (its first scalar extends nothing before it).
bool startsCharacter(std::string_view rest) {
    // With nothing after the prefix there is nothing that could join its last character.
    if (rest.empty()) return true;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(rest.data(), static_cast<int32_t>(rest.size())));
    // A combining accent here would merge with the prefix's final space into one character, so the
    // text would not begin with the prefix as whole characters.
    auto kind = u_getIntPropertyValue(text.char32At(0), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind != U_GCB_EXTEND && kind != U_GCB_SPACING_MARK && kind != U_GCB_ZWJ;
}

}  // namespace

const std::vector<std::vector<KeyboardCommand>>& KeyboardShortcutCatalog::groups() { return catalogGroups().groups; }

std::vector<std::vector<KeyboardCommand>> KeyboardShortcutCatalog::group(
    const std::vector<KeyboardCommand>& rows, const std::map<std::uint16_t, std::uint16_t>& localization) {
    std::vector<std::vector<KeyboardCommand>> groups;
    std::unordered_map<Route, std::size_t, RouteHash> positions;
    for (const auto& row : rows) {
        if (row.unavailableReason || !row.documentedShortcut) continue;
        std::uint16_t keyCode = row.documentedShortcut->keyCode;
        if (!row.menuPath) {
            if (auto found = localization.find(keyCode); found != localization.end()) keyCode = found->second;
        }
        Route route{row.title, keyCode, row.documentedShortcut->modifiers, row.requiredTool};
        // The size before insertion is the position a new group will get. For routes A, B, A the
        // first two rows get 0 and 1; the third finds A at 0, its offered 2 is ignored, and the
        // result is {A, A}, {B}.
        auto [position, inserted] = positions.emplace(std::move(route), groups.size());
        if (inserted) groups.emplace_back();
        groups[position->second].push_back(row);
    }
    return groups;
}

// Widens a command's modules to those of its whole group. With rows P in {X} and Q in {X, Y}, a
// key on P alone acts in X and Y; once Q has a key too, P falls back to {X}.
std::vector<std::string> KeyboardShortcutCatalog::allowedModules(const KeyboardCommand& command,
                                                                 const AssignedShortcuts& assigned) {
    const Groups& all = catalogGroups();
    auto found = all.equivalentByID.find(command.id);
    if (found == all.equivalentByID.end()) return command.modules;
    const auto& group = all.groups[found->second];
    for (const auto& row : group) {
        if (row.id != command.id && assigned.count(row.id)) return command.modules;
    }
    // This must come before the union: an empty list means every module, and merging it with {X}
    // would wrongly narrow the result to {X}.
    if (std::any_of(group.begin(), group.end(), [](const KeyboardCommand& row) { return row.modules.empty(); })) {
        return {};
    }
    std::vector<std::string> modules;
    for (const auto& row : group) {
        for (const auto& module : row.modules) {
            if (std::find(modules.begin(), modules.end(), module) == modules.end()) modules.push_back(module);
        }
    }
    return modules;
}

const std::set<std::string>& KeyboardShortcutCatalog::redundantIDs() {
    static const std::set<std::string> ids{
        "adobe.4a612b11890e85bf735c",
        "adobe.82fc6aeda956a5b5c599",
        "adobe.bf5fdfcce37d5623f12c",
        "adobe.2d744ff71e5da9044865",
    };
    return ids;
}

// Three ids have fixed routes, and any other command answers with its own sdkAction(). The result
// need not name an existing built-in, so callers look it up before using it.
std::optional<std::string> KeyboardShortcutCatalog::builtInRoute(const KeyboardCommand& command) {
    if (command.id == "adobe.3e36a3bf24e9f5a83eb5") return std::string("crop");
    if (command.id == "adobe.9fd49d4d39f7e7e87d75") return std::string("masking");
    if (command.id == "adobe.adbc918a6a8bfd5549a9") return std::string("dust");
    return command.sdkAction();
}

std::string KeyboardShortcutCatalog::listedTitle(const KeyboardCommand& command) {
    // A built-in command is listed with the first group whose action it carries out.
    static const std::unordered_map<std::string, std::string> actionTitles = [] {
        std::unordered_map<std::string, std::string> titles;
        for (const auto& group : groups()) {
            if (group.empty()) continue;
            if (auto route = builtInRoute(group.front())) titles.try_emplace(*route, group.front().title);
        }
        return titles;
    }();
    // Points either at the caller's command or into the static map, both of which outlive this
    // call, so no title is copied before it is formatted.
    const std::string* title = &command.title;
    const auto& builtIns = KeyboardCommand::builtIn();
    const bool builtIn = std::any_of(builtIns.begin(), builtIns.end(), [&](const KeyboardCommand& each) { return each.id == command.id; });
    if (builtIn) {
        if (auto found = actionTitles.find(command.id); found != actionTitles.end()) title = &found->second;
    }
    return ShortcutTitleStyle::display(shortcutEnglish(*title));
}

KeyboardShortcutCatalog::Presentation KeyboardShortcutCatalog::presentation(const std::set<std::string>& assigned,
                                                                           const std::vector<KeyboardCommand>& menuCommands) {
    return presentation(groups(), assigned, menuCommands, KeyboardLayoutInfo::localizationMap());
}

// Works in two stages: first each assigned menu command is tied to the one group it matches, then
// the groups are walked in order to gather their commands, with the remaining built-ins last.
KeyboardShortcutCatalog::Presentation KeyboardShortcutCatalog::presentation(
    const std::vector<std::vector<KeyboardCommand>>& groups, const std::set<std::string>& assigned,
    const std::vector<KeyboardCommand>& menuCommands, const std::map<std::uint16_t, std::uint16_t>& localization) {
    const auto& builtIns = KeyboardCommand::builtIn();
    std::unordered_map<std::string_view, const KeyboardCommand*> builtInByID;
    for (const auto& command : builtIns) builtInByID.emplace(command.id, &command);

    // The assigned menu commands that may be offered, and one enabled menu entry for each.
    std::unordered_map<std::string_view, const KeyboardCommand*> menuByID;
    std::vector<NativeKeyboardMenuEntry> entries;
    for (const auto& command : menuCommands) {
        if (!command.menuPath || !assigned.count(command.id)) continue;
        if (!NativeKeyboardMenuEntry::isSelectablePath(*command.menuPath)) continue;
        // When an id occurs twice, the first command wins and the second adds no entry.
        if (!menuByID.emplace(command.id, &command).second) continue;
        entries.push_back(NativeKeyboardMenuEntry{*command.menuPath, command.documentedShortcut, true});
    }

    // The menu ids that are the same action as exactly one group, by that group's first row.
    std::unordered_map<std::string, std::vector<std::string>> representativesByMenuID;
    if (!entries.empty()) {
        const NativeKeyboardMenuMatching::Index index(entries);
        std::map<std::vector<std::string>, std::string> idByPath;
        for (const auto& group : groups) {
            if (group.empty()) continue;
            const KeyboardCommand& representative = group.front();
            const auto& documented = representative.documentedShortcut;
            // The 0 is only a placeholder; the comparison below reads the code only when a
            // documented key exists.
            std::uint16_t code = documented ? documented->keyCode : 0;
            if (documented && !representative.menuPath) {
                if (auto found = localization.find(code); found != localization.end()) code = found->second;
            }
            for (const auto& entry : index.matches(representative)) {
                // Only two known keys that differ rule a match out. If the documented code 5
                // translates to 7, an entry with a key must have code 7 and the same modifiers,
                // while an entry without a key still matches.
                const bool sameKey = !entry.shortcut || !documented ||
                                     (entry.shortcut->keyCode == code && entry.shortcut->modifiers == documented->modifiers);
                if (!sameKey) continue;
                auto [id, added] = idByPath.try_emplace(entry.path);
                if (added) id->second = NativeKeyboardMenuEntry::idForPath(entry.path);
                representativesByMenuID[id->second].push_back(representative.id);
            }
        }
    }
    std::unordered_map<std::string, std::vector<const KeyboardCommand*>> menuTwins;
    for (const auto& [menuID, representatives] : representativesByMenuID) {
        // A menu command claimed by two groups is ambiguous, so it is attached to neither.
        if (representatives.size() != 1) continue;
        if (auto command = menuByID.find(menuID); command != menuByID.end()) {
            menuTwins[representatives.front()].push_back(command->second);
        }
    }

    Presentation result;
    std::unordered_set<std::string_view> presented;
    auto present = [&](const KeyboardCommand& command, const KeyboardCommand* representative) {
        // The set holds views of the ids in the source commands, not in the catalog copies,
        // because a growing catalog moves its strings. The first group to present an id also fixes
        // which documented row it stands for.
        if (!presented.insert(command.id).second) return;
        result.catalog.push_back(command);
        if (representative) result.documented.emplace(command.id, *representative);
    };
    std::vector<const KeyboardCommand*> listed;
    for (const auto& group : groups) {
        if (group.empty()) continue;
        const KeyboardCommand& representative = group.front();
        const KeyboardCommand* twin = nullptr;
        if (auto route = builtInRoute(representative)) {
            if (auto found = builtInByID.find(*route); found != builtInByID.end()) twin = found->second;
        }
        listed.clear();
        for (const auto& row : group) {
            if (assigned.count(row.id)) listed.push_back(&row);
        }
        // An unassigned twin is not added beside assigned rows; it then reaches the list through
        // the final loop over the built-ins, without a documented row.
        if (twin && assigned.count(twin->id)) listed.push_back(twin);
        if (auto twins = menuTwins.find(representative.id); twins != menuTwins.end()) {
            auto& commands = twins->second;
            // The twins were collected from an unordered map, so sorting by id keeps the listing
            // order stable.
            std::sort(commands.begin(), commands.end(),
                      [](const KeyboardCommand* left, const KeyboardCommand* right) { return left->id < right->id; });
            listed.insert(listed.end(), commands.begin(), commands.end());
        }
        if (listed.empty()) listed.push_back(twin ? twin : &representative);
        for (const KeyboardCommand* command : listed) present(*command, &representative);
    }
    for (const auto& command : builtIns) present(command, nullptr);
    return result;
}

std::string shortcutEnglish(std::string_view text) {
    // The prefix comparison must come first: it proves the text is long enough for the second
    // substr, which throws when its start lies past the end.
    if (text.substr(0, kKeyAlreadyAssigned.size()) == kKeyAlreadyAssigned &&
        startsCharacter(text.substr(kKeyAlreadyAssigned.size()))) {
        // The rest is converted too, so a prefix repeated twice is reworded twice. Each call
        // removes one prefix, which ends the recursion.
        return "Shortcut already assigned: " + shortcutEnglish(text.substr(kKeyAlreadyAssigned.size()));
    }
    return std::string(text);
}

}  // namespace kestrune
