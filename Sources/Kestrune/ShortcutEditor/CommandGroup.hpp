#pragma once

#include "Kestrune/Keyboard/KeyboardCommand.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The groups of the shortcut editor's list. A group is named by its title wherever it is keyed by
// text (the browsing list's groups, the open groups, the row limits, a row's group).
enum class CommandGroup { remaps, editing, library, file, view, other, kestrune };

inline constexpr std::array<CommandGroup, 7> kAllCommandGroups = {CommandGroup::remaps, CommandGroup::editing,
                                                                  CommandGroup::library, CommandGroup::file,
                                                                  CommandGroup::view, CommandGroup::other,
                                                                  CommandGroup::kestrune};

// "Custom remaps", "Develop", "Library", "Files and export", "View and navigation", "Other
// commands", "Kestrune Quick Edit".
std::string_view title(CommandGroup group);
// The group whose title is exactly `text`.
std::optional<CommandGroup> commandGroupFromTitle(std::string_view text);
// The group a command is listed under: the application's own commands in `kestrune`; a menu command
// by its top menu (English, German and Russian titles); otherwise by its category and id. Never
// `remaps`.
CommandGroup commandGroup(const KeyboardCommand& command);

}  // namespace kestrune
