/*
 * Tests where a shortcut applies, against the current module and tool or against another scope.
 * Modules and tools are separate conditions, and both must hold.
 */
#include "Kestrune/Keyboard/ShortcutScope.hpp"

#include <algorithm>

namespace kestrune {
namespace {

bool intersect(const std::set<std::string>& a, const std::set<std::string>& b) {
    return std::any_of(a.begin(), a.end(), [&](const std::string& name) { return b.count(name) > 0; });
}

}  // namespace

bool ShortcutScope::matches(const std::optional<std::string>& module, const std::optional<std::string>& tool) const {
    if (!modules.empty() && modules.count(module.value_or("")) == 0) return false;
    // With tools {"crop"} and no current tool, the lookup is for the empty name and the scope does
    // not match.
    if (tools && tools->count(tool.value_or("")) == 0) return false;
    return true;
}

bool ShortcutScope::overlaps(const ShortcutScope& other) const {
    bool modulesOverlap = modules.empty() || other.modules.empty() || intersect(modules, other.modules);
    bool toolsOverlap = !tools || !other.tools || (!tools->empty() && !other.tools->empty() && intersect(*tools, *other.tools));
    return modulesOverlap && toolsOverlap;
}

}  // namespace kestrune
