/*
 * Maps each role to its text, modifier word, flag bit and setting key, and decides from them
 * whether a role is in effect. held() tests the bit that flagBit() derives from modifierWord(),
 * then asks enabled() with the standard defaults. No state is kept here, and the returned views
 * point to string literals.
 */
#include "Kestrune/Foundation/ModifierRole.hpp"

#include "Platform/UserDefaults.hpp"

namespace kestrune {

std::string_view toString(ModifierRole role) {
    switch (role) {
    case ModifierRole::autoSync: return "autoSync";
    case ModifierRole::relative: return "relative";
    case ModifierRole::parameterSync: return "parameterSync";
    case ModifierRole::fullSync: return "fullSync";
    }
    // Reached only by a value outside the four enumerators.
    return "autoSync";
}

std::optional<ModifierRole> modifierRoleFromString(std::string_view text) {
    for (auto role : kAllModifierRoles) {
        if (toString(role) == text) return role;
    }
    return std::nullopt;
}

std::string_view modifierWord(ModifierRole role) {
    switch (role) {
    case ModifierRole::autoSync: return "command";
    case ModifierRole::relative: return "control";
    case ModifierRole::parameterSync: return "shift";
    case ModifierRole::fullSync: return "option";
    }
    return "command";
}

std::uint64_t flagBit(ModifierRole role) {
    std::string_view word = modifierWord(role);
    if (word == "command") return 0x100000;
    if (word == "control") return 0x40000;
    if (word == "option") return 0x80000;
    // The remaining word is "shift"; a further word would also end here unless it gets its own
    // test above.
    return 0x20000;
}

std::string_view settingKey(ModifierRole role) {
    switch (role) {
    case ModifierRole::autoSync: return "commandAutoSyncEnabled";
    case ModifierRole::relative: return "relativeAdjustmentEnabled";
    case ModifierRole::parameterSync: return "shiftParameterSyncEnabled";
    case ModifierRole::fullSync: return "fullSyncModifierEnabled";
    }
    return "commandAutoSyncEnabled";
}

bool enabled(ModifierRole role, const UserDefaults& defaults) {
    std::string key(settingKey(role));
    // An absent switch counts as on, while a stored false stays off.
    if (!defaults.contains(key)) return true;
    return defaults.boolean(key);
}

// With flags 0x120000 (Shift and Command), fullSync fails on its bit 0x80000 without a lookup,
// while parameterSync goes on to its setting.
bool held(ModifierRole role, std::uint64_t flags) {
    // The flags first: most calls come while the modifier is up, and the setting costs a lookup.
    if ((flags & flagBit(role)) == 0) return false;
    return enabled(role, UserDefaults::standard());
}

std::string modifierRoleSymbol(std::string_view word) {
    if (word == "command") return "⌘ Command";
    if (word == "control") return "⌃ Control";
    if (word == "option") return "⌥ Option";
    if (word == "shift") return "⇧ Shift";
    return "Off";
}

}  // namespace kestrune
