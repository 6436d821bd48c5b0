#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

class UserDefaults;

// The four modifier keys that turn a click, a drag or a key into a sync behaviour, each with its
// own on/off setting. The text form (raw value and identity) is the case name.
enum class ModifierRole { autoSync, relative, parameterSync, fullSync };

inline constexpr std::array<ModifierRole, 4> kAllModifierRoles = {
    ModifierRole::autoSync, ModifierRole::relative, ModifierRole::parameterSync, ModifierRole::fullSync};

std::string_view toString(ModifierRole role);
// The role whose text form equals `text` exactly (case included), otherwise none.
std::optional<ModifierRole> modifierRoleFromString(std::string_view text);

// "command", "control", "shift" or "option".
std::string_view modifierWord(ModifierRole role);
// The modifier-flag bit that follows from the role's word.
std::uint64_t flagBit(ModifierRole role);
// The user-defaults key of the role's on/off switch.
std::string_view settingKey(ModifierRole role);

// The role's switch in `defaults`: true while the key is absent, otherwise the stored value read as
// a Boolean (a number is true when it is not zero).
bool enabled(ModifierRole role, const UserDefaults& defaults);
// True when the role is switched on in the standard user defaults and its flag bit is set in
// `flags`; other modifiers may be down too. Reads the setting afresh on every call.
bool held(ModifierRole role, std::uint64_t flags);

// "⌘ Command", "⌃ Control", "⌥ Option" or "⇧ Shift" for the four modifier words; "Off" for any other.
std::string modifierRoleSymbol(std::string_view word);

}  // namespace kestrune
