#pragma once

#include "Platform/Uuid.hpp"

#include <functional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace kestrune {

// A row the user added recently: a remap by its id, or a command by its id.
struct RecentShortcut {
    struct Remap {
        Uuid id;
        bool operator==(const Remap&) const = default;
    };
    struct Command {
        std::string id;
        bool operator==(const Command&) const = default;
    };
    std::variant<Remap, Command> value;

    static RecentShortcut remap(Uuid id) { return RecentShortcut{Remap{id}}; }
    static RecentShortcut command(std::string id) { return RecentShortcut{Command{std::move(id)}}; }

    const Uuid* remapID() const {
        const auto* remap = std::get_if<Remap>(&value);
        return remap ? &remap->id : nullptr;
    }
    const std::string* commandID() const {
        const auto* command = std::get_if<Command>(&value);
        return command ? &command->id : nullptr;
    }

    bool operator==(const RecentShortcut&) const = default;
};

// The rules that keep the shortcut editor's list of recently added rows right across edits, undo
// and redo, and the rows of keycaps the shortcut dialog shows. Pure functions.
struct ShortcutEditRules {
    static constexpr std::size_t kRecentLimit = 3;

    struct Changes {
        std::vector<RecentShortcut> added;
        std::vector<RecentShortcut> removed;
        bool operator==(const Changes&) const = default;
    };

    // The remaps and keyed commands that a change added and removed: remaps first, by the upper-case
    // text of their ids, then commands by id.
    static Changes recentChanges(const std::set<Uuid>& oldRemaps, const std::set<Uuid>& newRemaps,
                                 const std::set<std::string>& oldCommands, const std::set<std::string>& newCommands);
    // The list with `item` first and the others after it, at most three.
    static std::vector<RecentShortcut> remembering(const RecentShortcut& item, const std::vector<RecentShortcut>& recent);
    // The list without the removed items, then with each added item remembered in turn.
    static std::vector<RecentShortcut> applying(const std::vector<RecentShortcut>& recent,
                                                const std::vector<RecentShortcut>& added,
                                                const std::vector<RecentShortcut>& removed);
    // The new keys when any of them is not among the keys in use, then the keys in use when there
    // are any.
    static std::vector<std::vector<std::string>> dialogRows(const std::vector<std::string>& keys,
                                                            const std::vector<std::string>& existingKeys);
};

}  // namespace kestrune

// Combines the case (0 for a remap, 1 for a command) and then the payload.
template <>
struct std::hash<kestrune::RecentShortcut> {
    std::size_t operator()(const kestrune::RecentShortcut& item) const noexcept {
        std::size_t payload = item.remapID() ? std::hash<kestrune::Uuid>{}(*item.remapID())
                                             : std::hash<std::string>{}(*item.commandID());
        return (item.value.index() * 0x9E3779B97F4A7C15ULL) ^ (payload + 0x9E3779B97F4A7C15ULL + (payload << 6));
    }
};
