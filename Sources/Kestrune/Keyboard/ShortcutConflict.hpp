#pragma once

#include "Platform/Uuid.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrune {

// Another owner of a key (or several combined), as a dialog shows it and acts on it.
struct ShortcutConflict {
    // The assignment from which replacing would take the key: a command's key or a remap.
    struct Replacement {
        struct Command {
            std::string id;
            bool operator==(const Command&) const = default;
        };
        struct Remap {
            Uuid id;
            bool operator==(const Remap&) const = default;
        };
        std::variant<Command, Remap> owner;

        static Replacement command(std::string id) { return {Command{std::move(id)}}; }
        static Replacement remap(const Uuid& id) { return {Remap{id}}; }
        const std::string* commandID() const;
        const Uuid* remapID() const;
        bool operator==(const Replacement&) const = default;
    };

    std::string title;  // the owners' names, joined by ", "
    // Absent when the owner cannot be displaced: a hold key, a system key, several owners at once,
    // and every advisory conflict.
    std::optional<Replacement> replacement;
    // The English form where the title is not English text already ("custom remap" for a remap).
    std::optional<std::string> englishTitle;
    // For a remap: the English labels of its source and target keys.
    std::vector<std::string> existingRemapKeys;
    // The other owner keeps working beside the new assignment (a remap's output key).
    bool advisory = false;
    // Exactly one of the two commands is limited to particular modules while the other acts in
    // every module: the caller asks which of them keeps the key.
    bool broadScope = false;

    // `englishTitle` when present, otherwise the title through `shortcutEnglish`.
    std::string english() const;

    bool operator==(const ShortcutConflict&) const = default;
};

// The role of the key being assigned: pressed by the user (a command's key, a remap's source, a
// hold key), or produced (a remap's target).
enum class KeyRole { source, target };

}  // namespace kestrune
