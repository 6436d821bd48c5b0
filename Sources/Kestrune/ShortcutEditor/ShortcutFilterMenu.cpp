/*
 * Builds the filter pop-up as a tree of menu items and carries a choice back to the editor. `make`
 * creates a target that holds the two handlers, stores it in the shared slot behind `live`, and
 * gives the items weak references to it. A chosen item locks its reference and calls `choseRule`,
 * `choseSort` or `reset`, which queue the handler on the main loop.
 */
#include "Kestrune/ShortcutEditor/ShortcutFilterMenu.hpp"

#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"

#include <QString>

namespace kestrune {
namespace {

MenuItem heading(std::string title) {
    MenuItem item;
    item.title = std::move(title);
    item.enabled = false;
    return item;
}

// An item whose choice reaches the newest target only, if it is this menu's.
MenuItem choice(std::string title, bool checked, const std::weak_ptr<ShortcutFilterMenu>& target,
                std::function<void(ShortcutFilterMenu&)> chosen) {
    MenuItem item;
    item.title = std::move(title);
    item.checked = checked;
    // The item holds the target weakly, so a menu that is still around does not keep old handlers
    // alive. The locked pointer keeps the target valid for the whole call.
    item.perform = [target, chosen = std::move(chosen)] {
        if (auto menu = target.lock()) chosen(*menu);
    };
    return item;
}

std::string moduleTitle(const std::string& module) {
    QString name = QString::fromStdString(module);
    // The first character may be written only when there is one, hence the check. "audio" becomes
    // "Audio module".
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    return name.toStdString() + " module";
}

}  // namespace

std::shared_ptr<ShortcutFilterMenu>& ShortcutFilterMenu::live() {
    static SharedInstance<std::shared_ptr<ShortcutFilterMenu>> slot;
    // The slot starts out holding a null pointer, so callers before the first `make` get an empty
    // target.
    return slot.get([] { return std::make_shared<std::shared_ptr<ShortcutFilterMenu>>(); });
}

std::shared_ptr<Menu> ShortcutFilterMenu::make(const ShortcutRule& rule, ShortcutSort sort, PickRule pickRule,
                                               PickSort pickSort) {
    auto target = std::make_shared<ShortcutFilterMenu>(std::move(pickRule), std::move(pickSort));
    // The slot must own the target: with only the weak references below, it would die when `make`
    // returns and the items would do nothing.
    live() = target;
    std::weak_ptr<ShortcutFilterMenu> weak = target;

    auto menu = std::make_shared<Menu>();
    menu->autoenablesItems = false;
    menu->items.push_back(heading("Show"));
    const std::pair<const char*, ShortcutRule> rules[] = {
        {"Everything", ShortcutRule::all()},
        {"Conflicts and duplicates", ShortcutRule::conflicts()},
        {"Customized", ShortcutRule::customized()},
        {"Without a key", ShortcutRule::noKey()},
        {"Remaps only", ShortcutRule::remaps()},
    };
    for (const auto& [title, each] : rules) {
        // `picked` copies the rule out of the local array, which is gone by the time the item is
        // chosen.
        menu->items.push_back(choice(title, each == rule, weak, [picked = each](ShortcutFilterMenu& m) { m.choseRule(picked); }));
    }
    auto modules = std::make_shared<Menu>();
    modules->autoenablesItems = false;
    for (const char* module : ShortcutRule::modules()) {
        const auto each = ShortcutRule::forModule(module);
        modules->items.push_back(
            choice(moduleTitle(module), each == rule, weak, [each](ShortcutFilterMenu& m) { m.choseRule(each); }));
    }
    auto moduleItem = MenuItem::submenuItem("Module", modules);
    // The kind alone decides this tick, so a module filter shows without opening the submenu.
    moduleItem.checked = rule.kind == ShortcutRule::Case::module;
    menu->items.push_back(std::move(moduleItem));
    menu->items.push_back(MenuItem::separatorItem());
    menu->items.push_back(heading("Sort by"));
    const std::pair<const char*, ShortcutSort> sorts[] = {
        {"By group", ShortcutSort::group}, {"A\u2013Z", ShortcutSort::name}, {"By key", ShortcutSort::key}};
    for (const auto& [title, each] : sorts) {
        menu->items.push_back(choice(title, each == sort, weak, [picked = each](ShortcutFilterMenu& m) { m.choseSort(picked); }));
    }
    // Either difference is enough: all rules sorted by name offers the reset, all rules sorted by
    // group does not.
    if (!(rule == ShortcutRule::all()) || sort != ShortcutSort::group) {
        menu->items.push_back(MenuItem::separatorItem());
        menu->items.push_back(choice("Show everything", false, weak, [](ShortcutFilterMenu& m) { m.reset(); }));
    }
    return menu;
}

void ShortcutFilterMenu::choseRule(const ShortcutRule& rule) {
    // The handler is copied into the block, so a choice already queued still arrives if a newer
    // menu replaces this target meanwhile.
    Platform::current().mainLoop.async([pick = pickRule_, rule] {
        if (pick) pick(rule);
    });
}

void ShortcutFilterMenu::choseSort(ShortcutSort sort) {
    Platform::current().mainLoop.async([pick = pickSort_, sort] {
        if (pick) pick(sort);
    });
}

void ShortcutFilterMenu::reset() {
    // Both handlers run in one block, so no other queued work comes between the two changes.
    Platform::current().mainLoop.async([rule = pickRule_, sort = pickSort_] {
        if (rule) rule(ShortcutRule::all());
        if (sort) sort(ShortcutSort::group);
    });
}

}  // namespace kestrune
