#pragma once

#include <optional>
#include <set>
#include <string>

namespace kestrune {

// Where a key is in force in Lightroom: the modules (empty for every module) and, optionally, the
// Develop tools (absent for any tool; a present empty set admits no tool at all).
struct ShortcutScope {
    std::set<std::string> modules;
    std::optional<std::set<std::string>> tools;

    // Every module, any tool: the scope of every remap, every hold key and every unknown command.
    static ShortcutScope everywhere() { return {}; }

    // Whether the scope admits Lightroom's current module and tool (an absent one counts as an
    // empty name): while no module is known only scopes of every module match.
    bool matches(const std::optional<std::string>& module, const std::optional<std::string>& tool) const;
    // Whether the two scopes can be in force at the same time. Symmetric.
    bool overlaps(const ShortcutScope& other) const;

    bool operator==(const ShortcutScope&) const = default;
};

}  // namespace kestrune
