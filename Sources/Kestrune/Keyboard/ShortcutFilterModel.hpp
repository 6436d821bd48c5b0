#pragma once

#include "Kestrune/Keyboard/ShortcutListItem.hpp"
#include "Platform/Uuid.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrune {

// Which rows the shortcut editor's filter keeps.
struct ShortcutRule {
    enum class Case { all, conflicts, customized, noKey, remaps, module };
    Case kind = Case::all;
    std::string module;  // the lower-case module name of a `module` rule

    static ShortcutRule all() { return {}; }
    static ShortcutRule conflicts() { return {Case::conflicts, {}}; }
    static ShortcutRule customized() { return {Case::customized, {}}; }
    static ShortcutRule noKey() { return {Case::noKey, {}}; }
    static ShortcutRule remaps() { return {Case::remaps, {}}; }
    static ShortcutRule forModule(std::string name) { return {Case::module, std::move(name)}; }

    // The modules the editor offers rules for, in its order.
    static const std::array<const char*, 7>& modules();
    // "All commands", "Conflicts and duplicates", "Customized", "Without a key", "Remaps only", or the
    // module's name with its first character upper-cased and " module".
    std::string heading() const;

    bool operator==(const ShortcutRule&) const = default;
};

// The order of the filtered rows.
enum class ShortcutSort { group, name, key };
inline constexpr std::array<ShortcutSort, 3> kAllShortcutSorts = {ShortcutSort::group, ShortcutSort::name, ShortcutSort::key};
std::string_view toString(ShortcutSort sort);
std::optional<ShortcutSort> shortcutSortFromString(std::string_view text);

// One command or remap row as the filter sees it.
struct ShortcutFilterRow {
    struct Command {
        std::string id;
        bool operator==(const Command&) const = default;
    };
    struct Remap {
        Uuid id;
        bool operator==(const Remap&) const = default;
    };
    std::variant<Command, Remap> kind;
    std::string title;
    std::optional<std::uint16_t> keyCode;  // none when the row has no key
    std::uint64_t modifiers = 0;           // every stored bit
    bool customized = false;
    std::vector<std::string> modules;  // empty for every module; remaps carry none
    bool clashing = false;             // a standing conflict
    bool duplicate = false;            // the exact key is used more than once

    bool isRemap() const { return std::holds_alternative<Remap>(kind); }
    bool operator==(const ShortcutFilterRow&) const = default;
};

// The model behind the shortcut editor's filter button. Pure functions; any thread.
struct ShortcutFilterModel {
    // The rows the rule keeps, in the chosen order; rows equal on every criterion keep their order.
    static std::vector<ShortcutFilterRow> apply(const std::vector<ShortcutFilterRow>& rows, const ShortcutRule& rule,
                                                ShortcutSort sort);
    // "<heading> · <count>", then " · A–Z" or " · By key" unless in group order.
    static std::string heading(const ShortcutRule& rule, ShortcutSort sort, std::size_t count);
    // The heading, then the first `limit` rows, a show-more row for the rest and a spacer; or the
    // heading and "No commands match this filter." when no row is kept.
    static std::vector<ShortcutListItem> items(const std::vector<ShortcutFilterRow>& rows, const ShortcutRule& rule,
                                               ShortcutSort sort, int limit);
};

}  // namespace kestrune
