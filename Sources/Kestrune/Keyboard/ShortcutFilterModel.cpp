/*
 * Narrows the shortcut rows by a rule, sorts them and lays them out as list items. `items` drives
 * the work: it calls `apply`, which asks `keeps` about each row, then puts the heading on top and
 * cuts the rows to the limit. The heading counts the rows kept before that cut, so it can exceed
 * the number displayed. The input rows are never changed, since sorting works on a copy.
 */
#include "Kestrune/Keyboard/ShortcutFilterModel.hpp"

#include "Kestrune/Keyboard/ShortcutListBuilder.hpp"
#include "Platform/Platform.hpp"

#include <algorithm>
#include <numeric>

namespace kestrune {
namespace {

bool keeps(const ShortcutRule& rule, const ShortcutFilterRow& row) {
    switch (rule.kind) {
        case ShortcutRule::Case::all:
            return true;
        case ShortcutRule::Case::conflicts:
            return row.clashing || row.duplicate;
        case ShortcutRule::Case::customized:
            return row.customized;
        case ShortcutRule::Case::noKey:
            // Remaps are left out even when they carry no key code, so this rule lists commands
            // only.
            return !row.isRemap() && !row.keyCode;
        case ShortcutRule::Case::remaps:
            return row.isRemap();
        case ShortcutRule::Case::module:
            // The row must name the module itself; a command with an empty module list is not kept
            // by a module rule.
            return !row.isRemap() && std::find(row.modules.begin(), row.modules.end(), rule.module) != row.modules.end();
    }
    // Reached only if `kind` holds a value outside the enumerators.
    return false;
}

}  // namespace

const std::array<const char*, 7>& ShortcutRule::modules() {
    static constexpr std::array<const char*, 7> names = {"library", "develop", "map", "book", "slideshow", "print", "web"};
    return names;
}

std::string ShortcutRule::heading() const {
    switch (kind) {
        case Case::all:
            return "All commands";
        case Case::conflicts:
            return "Conflicts and duplicates";
        case Case::customized:
            return "Customized";
        case Case::noKey:
            return "Without a key";
        case Case::remaps:
            return "Remaps only";
        case Case::module: {
            // Upper-cases the first character only; the rest stays as it is.
            const TextServices& text = Platform::current().text;
            auto bounds = text.characterBoundaries(module);
            // The second boundary ends the first character, so "develop" splits after "d" and
            // gives "Develop module". With fewer than two boundaries nothing is split off.
            std::size_t firstEnd = bounds.size() > 1 ? bounds[1] : 0;
            return text.uppercased(module.substr(0, firstEnd)) + module.substr(firstEnd) + " module";
        }
    }
    return "All commands";
}

std::string_view toString(ShortcutSort sort) {
    switch (sort) {
        case ShortcutSort::group:
            return "group";
        case ShortcutSort::name:
            return "name";
        case ShortcutSort::key:
            return "key";
    }
    return "group";
}

std::optional<ShortcutSort> shortcutSortFromString(std::string_view text) {
    // Comparing through `toString` keeps both directions in step; the match is exact, so "Name"
    // gives none.
    for (auto sort : kAllShortcutSorts) {
        if (toString(sort) == text) return sort;
    }
    return std::nullopt;
}

std::vector<ShortcutFilterRow> ShortcutFilterModel::apply(const std::vector<ShortcutFilterRow>& rows,
                                                          const ShortcutRule& rule, ShortcutSort sort) {
    std::vector<ShortcutFilterRow> kept;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(kept), [&](const ShortcutFilterRow& row) { return keeps(rule, row); });
    // Group order is simply the order in which the rows came in.
    if (sort == ShortcutSort::group) return kept;

    auto order = Platform::current().text.localizedStandardOrder();
    auto byTitle = [&](const ShortcutFilterRow& a, const ShortcutFilterRow& b) { return order->before(a.title, b.title); };
    auto byKey = [&](const ShortcutFilterRow& a, const ShortcutFilterRow& b) {
        // Rows with a key go before rows without one. Past this line both rows have a key code or
        // both lack one, which is why the next line may dereference `b.keyCode` after testing only
        // `a`.
        if (a.keyCode.has_value() != b.keyCode.has_value()) return a.keyCode.has_value();
        if (a.keyCode && *a.keyCode != *b.keyCode) return *a.keyCode < *b.keyCode;
        if (a.keyCode && a.modifiers != b.modifiers) return a.modifiers < b.modifiers;
        // Decides between rows with the same key and modifiers, and between two rows without a
        // key.
        return byTitle(a, b);
    };
    if (sort == ShortcutSort::name) {
        // A stable sort leaves rows with equal titles in their incoming order.
        std::stable_sort(kept.begin(), kept.end(), byTitle);
    } else {
        std::stable_sort(kept.begin(), kept.end(), byKey);
    }
    return kept;
}

std::string ShortcutFilterModel::heading(const ShortcutRule& rule, ShortcutSort sort, std::size_t count) {
    std::string text = rule.heading() + " \u00B7 " + std::to_string(count);
    if (sort == ShortcutSort::name) text += " \u00B7 A\u2013Z";
    if (sort == ShortcutSort::key) text += " \u00B7 By key";
    return text;
}

std::vector<ShortcutListItem> ShortcutFilterModel::items(const std::vector<ShortcutFilterRow>& rows,
                                                         const ShortcutRule& rule, ShortcutSort sort, int limit) {
    auto kept = apply(rows, rule, sort);
    // The count is taken before the limit, giving for example "Customized · 50" over 30 visible
    // rows.
    std::vector<ShortcutListItem> items{ShortcutListItem{ShortcutListItem::Label{heading(rule, sort, kept.size()), false}}};
    if (kept.empty()) {
        items.push_back(ShortcutListItem{ShortcutListItem::Empty{ShortcutListBuilder::kNoMatch}});
        return items;
    }
    // Raising a negative limit to 0 before the cast matters: converted directly, -1 would become a
    // huge size and show every row.
    std::size_t shown = std::min(kept.size(), static_cast<std::size_t>(std::max(0, limit)));
    for (std::size_t i = 0; i < shown; ++i) {
        if (const auto* remap = std::get_if<ShortcutFilterRow::Remap>(&kept[i].kind)) {
            items.push_back(ShortcutListItem{ShortcutListItem::Remap{remap->id}});
        } else {
            items.push_back(ShortcutListItem{ShortcutListItem::Command{std::get<ShortcutFilterRow::Command>(kept[i].kind).id, std::nullopt}});
        }
    }
    if (shown < kept.size()) {
        // With 50 rows kept and a limit of 30, this row reports 20; "filter" fills the field where
        // the browsing list puts a group's key.
        items.push_back(ShortcutListItem{ShortcutListItem::More{std::string("filter"), static_cast<int>(kept.size() - shown)}});
    }
    items.push_back(ShortcutListItem{ShortcutListItem::Spacer{}});
    return items;
}

}  // namespace kestrune
