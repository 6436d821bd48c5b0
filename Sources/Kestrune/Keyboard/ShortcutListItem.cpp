/*
 * Turns one list row into its identity string by visiting the variant. A payload follows a prefix
 * of its own kind, so a command listed both as recent and in its group gets two distinct ids.
 */
#include "Kestrune/Keyboard/ShortcutListItem.hpp"

namespace kestrune {
namespace {

// Inherits the call operator of every lambda so std::visit picks one by type. With no catch-all, a
// new alternative fails to compile until it has a handler.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

std::string ShortcutListItem::id() const {
    return std::visit(
        Overloaded{
            [](const Label& label) { return "label:" + label.title; },
            [](const Recent& recent) {
                // An item without a remap id must hold a command id, which the next line
                // dereferences unchecked.
                if (const auto* remap = recent.item.remapID()) return "recent:remap:" + remap->string();
                return "recent:command:" + *recent.item.commandID();
            },
            [](const Remap& remap) { return "remap:" + remap.id.string(); },
            [](const Header& header) { return "header:" + header.group; },
            [](const Command& command) { return "command:" + command.id; },
            [](const Hold& hold) { return "tool:" + hold.id; },
            [](const Fixed& fixed) { return "fixed:" + fixed.role; },
            [](const Empty&) { return std::string("empty"); },
            [](const More& more) { return "more:" + more.scope.value_or("search"); },
            [](const Draft&) { return std::string("draft"); },
            [](const RecentDivider&) { return std::string("recent-divider"); },
            [](const Spacer&) { return std::string("spacer"); },
        },
        value);
}

}  // namespace kestrune
