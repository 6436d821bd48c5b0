#pragma once

#include "Kestrune/Keyboard/ShortcutFilterModel.hpp"
#include "Platform/ApplicationHost.hpp"

#include <functional>
#include <memory>

namespace kestrune {

// The pop-up menu behind the shortcut editor's filter button: the rules ("Show"), the modules, the
// sorts ("Sort by") and, while anything is narrowed, "Show everything". A choice reaches the editor's
// handlers on the next turn of the main queue, not inside the menu's action. Main thread.
class ShortcutFilterMenu {
public:
    using PickRule = std::function<void(const ShortcutRule&)>;
    using PickSort = std::function<void(ShortcutSort)>;

    ShortcutFilterMenu(PickRule pickRule, PickSort pickSort) : pickRule_(std::move(pickRule)), pickSort_(std::move(pickSort)) {}

    // The menu for the current rule and sort; its target becomes `live`, releasing the one before,
    // so only the newest menu's choices reach their handlers.
    static std::shared_ptr<Menu> make(const ShortcutRule& rule, ShortcutSort sort, PickRule pickRule, PickSort pickSort);
    // The target of the menu made last.
    static std::shared_ptr<ShortcutFilterMenu>& live();

    void choseRule(const ShortcutRule& rule);
    void choseSort(ShortcutSort sort);
    // "Show everything": the rule `all`, then the sort `group`.
    void reset();

private:
    PickRule pickRule_;
    PickSort pickSort_;
};

}  // namespace kestrune
