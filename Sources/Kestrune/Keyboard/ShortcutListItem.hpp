#pragma once

#include "Kestrune/Keyboard/ShortcutEditRules.hpp"
#include "Platform/Uuid.hpp"

#include <optional>
#include <string>
#include <variant>

namespace kestrune {

// One row of the shortcut editor's list, as data. Each row has a stable identity, `id()`.
struct ShortcutListItem {
    // A section title; `separated` gives it more room above.
    struct Label {
        std::string title;
        bool separated = false;
        bool operator==(const Label&) const = default;
    };
    // A command or remap the user added recently.
    struct Recent {
        RecentShortcut item;
        bool operator==(const Recent&) const = default;
    };
    struct Remap {
        Uuid id;
        bool operator==(const Remap&) const = default;
    };
    // The header of a group of commands; `firstRow` is the id of the group's first row.
    struct Header {
        std::string group;
        std::optional<std::string> firstRow;
        bool operator==(const Header&) const = default;
    };
    struct Command {
        std::string id;
        std::optional<std::string> group;  // the group it is listed under
        bool operator==(const Command&) const = default;
    };
    // A hold key by its id ("exposure", "wb", "cropHold", "size", "feather").
    struct Hold {
        std::string id;
        std::optional<std::string> group;
        bool operator==(const Hold&) const = default;
    };
    // A fixed modifier behaviour by its role ("autoSync", "relative", "parameterSync", "fullSync").
    struct Fixed {
        std::string role;
        std::optional<std::string> group;
        bool operator==(const Fixed&) const = default;
    };
    // A message in place of rows.
    struct Empty {
        std::string text;
        bool operator==(const Empty&) const = default;
    };
    // The show-more row of a scope (a group's key, "filter"), or of the search results without one.
    struct More {
        std::optional<std::string> scope;
        int remaining = 0;
        bool operator==(const More&) const = default;
    };
    // The row in which the user drafts a new remap.
    struct Draft {
        bool operator==(const Draft&) const = default;
    };
    struct RecentDivider {
        bool operator==(const RecentDivider&) const = default;
    };
    struct Spacer {
        bool operator==(const Spacer&) const = default;
    };

    std::variant<Label, Recent, Remap, Header, Command, Hold, Fixed, Empty, More, Draft, RecentDivider, Spacer> value;

    // "label:", "recent:remap:", "recent:command:", "remap:", "header:", "command:", "tool:", "fixed:"
    // or "more:" and the payload; "empty", "more:search", "draft", "recent-divider", "spacer".
    std::string id() const;

    bool operator==(const ShortcutListItem&) const = default;
};

}  // namespace kestrune
