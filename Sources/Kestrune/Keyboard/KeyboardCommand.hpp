#pragma once

#include "Kestrune/Foundation/KeyboardToolToggle.hpp"
#include "Kestrune/Foundation/RecordedShortcut.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

struct ShortcutScope;

// The keys assigned to commands, by command id.
using AssignedShortcuts = std::map<std::string, RecordedShortcut>;

// One command a key can be assigned to. Ids come in three forms: "adobe." and 20 lower-case
// hexadecimal digits for a documented Lightroom command, a plain lower-camel-case word for a
// built-in command, and "menu." and 64 lower-case hexadecimal digits for a command read from
// Lightroom's menus.
struct KeyboardCommand {
    std::string id;
    std::string title;  // English
    bool native = false;  // the Lightroom plug-in carries the command out by its id
    std::string category;
    std::optional<RecordedShortcut> documentedShortcut;  // Lightroom's own key for it
    std::vector<std::string> modules;                    // module keys; empty for every module
    std::optional<std::string> requiredTool;             // absent for any tool
    std::optional<std::string> unavailableReason;        // why no key can carry it out
    std::optional<std::vector<std::string>> menuPath;    // for a menu command, the titles down to it

    // Whether the id is of the form of a command read from Lightroom's menus ("menu." first).
    static bool isMenuID(const std::string& id) { return id.compare(0, 5, "menu.") == 0; }

    // A command is identified by its id alone.
    bool operator==(const KeyboardCommand& other) const { return id == other.id; }

    // The 22 built-in commands: fourteen the plug-in carries out, eight of the application's own.
    static const std::vector<KeyboardCommand>& builtIn();

    // The plug-in action by the command's own fields: a native command's id, an action known by
    // the title, a module switch, a star rating; none otherwise.
    std::optional<std::string> sdkAction() const;
    // The Develop tools in which six documented commands act, in place of their required tool.
    std::optional<std::set<std::string>> contextualDevelopTools() const;
    // Where the command's key is in force, given the keys assigned by command id.
    ShortcutScope scope(const AssignedShortcuts& assigned) const;

    // The texts under which a Lightroom menu title may appear in Lightroom's interface languages:
    // the title, its form without a trailing ":", and the known translations of that form.
    static std::vector<std::string> menuTitleVariants(std::string_view title);
};

// The tool a command switches on and off: the built-in "crop", "dust" and "masking", and the
// documented commands that select the same tools (not the menu commands of those titles). No
// command gives `redEye`.
std::optional<KeyboardToolToggle> assignedCommand(const KeyboardCommand& command);

}  // namespace kestrune
