/*
 * Builds the application's menu bar as an Accessibility tree and logs the presses on its items.
 * build() first describes the menus for the current module and language as a tree of Spec values,
 * then turns that tree into nodes, with add() descending into submenus. Along the way it fills two
 * lookup lists, from which path() and item() answer by English name, such as "Edit/Undo". The
 * switches bend single items out of shape by the same names: some take effect when the tree is
 * built, others when an item is pressed. Titles, check marks and the module's menus are fixed at
 * build time, so a change in them needs rebuild().
 */
#include "Simulator/SimulatedLightroomMenus.hpp"

#include "Simulator/SimulatedLightroom.hpp"
#include "Simulator/SimulatedLightroomDevelop.hpp"
#include "Simulator/SimulatedLightroomStrings.hpp"

#include <functional>

namespace kestrune {

// One menu item, or a menu of the bar when it has children. Its English title names it; the
// German and Russian titles are given, or the title comes from Lightroom's interface texts.
struct SimulatedLightroomMenus::Spec {
    // Joined to the names of its parents with "/", this is the key for the switches and lookups.
    // It should stay the same when only the displayed title changes.
    std::string english;
    std::string german;
    std::string russian;
    std::string labelKey;    // the title is Lightroom's text of this key
    std::string character;   // the key equivalent's character
    int virtualKey = -1;     // -1: no key equivalent
    int modifiers = 0;       // 1 Shift, 2 Option, 4 Control, 8 no Command
    // A vector of the type still being defined is allowed since C++17, because Spec is complete
    // before the vector's members are used.
    std::vector<Spec> children;
    std::function<void()> effect;  // what a press does besides being logged
    bool checked = false;          // shows a check mark
    std::string englishShown;      // the English title when it differs from the name

    explicit Spec(std::string englishTitle, std::string germanTitle = {}, std::string russianTitle = {})
        : english(std::move(englishTitle)), german(std::move(germanTitle)), russian(std::move(russianTitle)) {}
    // This and the following setters change the object in place and return a reference to it. A
    // chain that starts on a temporary must therefore be copied within the same expression, as the
    // braced lists, push_back() calls and by-value returns in build() do.
    Spec& label(std::string key) {
        labelKey = std::move(key);
        return *this;
    }
    // The modifier number is a sum in which Command is implied unless 8 is included: 0 is Command
    // alone, 3 is Shift-Option-Command, 8 is the bare key and 9 is Shift with the key.
    Spec& key(std::string text, int code, int modifierNumber) {
        character = std::move(text);
        virtualKey = code;
        modifiers = modifierNumber;
        return *this;
    }
    Spec& menu(std::vector<Spec> items) {
        children = std::move(items);
        return *this;
    }
    Spec& onPress(std::function<void()> action) {
        effect = std::move(action);
        return *this;
    }
    Spec& check(bool on) {
        checked = on;
        return *this;
    }
};

SimulatedLightroomMenus::SimulatedLightroomMenus(SimulatedLightroom& lightroom) : lightroom_(lightroom) {}

// A label key wins over the titles given in the Spec. Without one, an empty German or Russian
// title falls through to the English one, so "Travel.lrcat" reads the same in each language.
std::string SimulatedLightroomMenus::title(const Spec& spec) const {
    const std::string language = lightroom_.interfaceLanguage();
    if (!spec.labelKey.empty()) return SimulatedLightroomStrings::label(language, spec.labelKey);
    if (language == "de" && !spec.german.empty()) return spec.german;
    if (language == "ru" && !spec.russian.empty()) return spec.russian;
    return spec.englishShown.empty() ? spec.english : spec.englishShown;
}

// The step is part of the Undo item's title, which is only composed in build(), hence the rebuild.
void SimulatedLightroomMenus::setLastStep(const std::string& step) {
    lastStep_ = step;
    rebuild();
}

void SimulatedLightroomMenus::rebuild() {
    // Does nothing until build() has been given an application, or once that application's node is
    // no longer valid.
    if (application_ && application_->isValid()) build(application_);
}

// Gives the titles as displayed, from the bar down to the item. With the last step "Crop",
// "Edit/Undo" yields "Edit", "Undo Crop" in English and "Bearbeiten", "Rückgängig Crop" in German.
// Only items without a submenu are listed, so the name of a submenu itself, a hidden item or an
// unknown name gives nullopt.
std::optional<std::vector<std::string>> SimulatedLightroomMenus::path(const std::string& englishName) const {
    for (const auto& [name, path] : paths_) {
        if (name == englishName) return path;
    }
    return std::nullopt;
}

// Brings an existing item in line with the switches without rebuilding the tree, so its node stays
// the same. Only the enabled state and the press error need this, as they are stored in the node;
// the press action looks up the disabled, ignored and late switches itself at each press. For a
// duplicated item, only the first copy is updated.
void SimulatedLightroomMenus::applyPressSwitches(const std::string& englishName) {
    auto node = item(englishName);
    if (!node) return;
    // An item whose enabled state is meant to be unreadable keeps the text add() gave it; a
    // boolean here would make it readable again.
    if (!switches_.enabledUnreadable.count(englishName)) {
        node->set(AXAttribute::enabled, switches_.disabled.count(englishName) == 0);
    }
    // Setting the success code clears an error left from an earlier call, so the switch can be
    // turned off again.
    node->setActionError(AXAction::press,
                         switches_.pressFails.count(englishName) ? kAXErrorCannotComplete : kAXErrorSuccess);
}

SimulatedAXNode::Ptr SimulatedLightroomMenus::item(const std::string& englishName) const {
    for (const auto& [name, node] : items_) {
        if (name == englishName) return node;
    }
    return nullptr;
}

// Adds one item below the given menu and, when it has children, its whole submenu by calling
// itself. The English name and the displayed path grow side by side, one component per level, so
// that a leaf can be registered under the first and log the second.
void SimulatedLightroomMenus::add(const SimulatedAXNode::Ptr& menu, const Spec& spec, const std::string& parentName,
                                  const std::vector<std::string>& parentPath) {
    const std::string name = parentName + "/" + spec.english;
    // Returning before a node is made drops the submenu along with the item, and leaves neither in
    // the lookup lists.
    if (switches_.hidden.count(name)) return;
    // Both copies are complete and pressable, with the same title. When a submenu is duplicated,
    // its children are registered once per copy under equal names, and the lookups return the
    // first.
    const int copies = switches_.duplicated.count(name) ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy) {
        auto node = menu->addChild(AXRole::menuItem);
        const std::string shown = title(spec);
        std::vector<std::string> path = parentPath;
        path.push_back(shown);
        if (switches_.wrongKinds.count(name)) {
            // Every attribute of the wrong kind: a number for the title, a number for the
            // character, a text for the virtual key and the modifiers.
            node->set(AXAttribute::title, 42)
                ->set(AXAttribute::menuItemCmdChar, 7)
                ->set(AXAttribute::menuItemCmdVirtualKey, "x")
                ->set(AXAttribute::menuItemCmdModifiers, "0");
        } else {
            node->set(AXAttribute::title, shown);
        }
        // An item with a submenu ends here: it is enabled whatever the switches say, has no press
        // action or key equivalent, and is neither counted nor registered.
        if (!spec.children.empty()) {
            auto submenu = node->addChild(AXRole::menu);
            node->set(AXAttribute::enabled, true);
            for (const auto& child : spec.children) add(submenu, child, name, path);
            continue;
        }
        // Counts leaves only, including the second copy of a duplicated one.
        ++itemCount_;
        if (switches_.enabledUnreadable.count(name)) {
            // A text where a boolean is expected makes the state unreadable as a flag.
            node->set(AXAttribute::enabled, "yes");
        } else if (name == SimulatedLightroom::kSyncSettingsMenuItem) {
            // Read once while building, so the item shows a later change of this state only after
            // another build or an explicit update of the node.
            node->set(AXAttribute::enabled, lightroom_.syncSettingsEnabled());
        } else {
            node->set(AXAttribute::enabled, switches_.disabled.count(name) == 0);
        }
        // Zero is a real key code, used by Select All, so only negative values mean no key
        // equivalent. Items with wrong kinds are left out, or the proper values would overwrite
        // the wrong ones set above.
        if (spec.virtualKey >= 0 && !switches_.wrongKinds.count(name)) {
            // Virtual key codes are 16 bits wide, so 70000 lies beyond the largest possible one,
            // 65535.
            const int virtualKey = switches_.virtualKeyOutOfRange.count(name) ? 70000 : spec.virtualKey;
            // Adds Option to the modifiers: 0 becomes 2 and 1 becomes 3, while a shortcut that
            // already has Option keeps its number.
            const int modifiers = switches_.otherModifiers.count(name) ? spec.modifiers | 2 : spec.modifiers;
            node->set(AXAttribute::menuItemCmdChar, spec.character)
                ->set(AXAttribute::menuItemCmdVirtualKey, virtualKey)
                ->set(AXAttribute::menuItemCmdModifiers, modifiers);
        }
        node->set(AXAttribute::menuItemMarkChar, spec.checked ? AXValue("\u2713") : AXValue());
        // The action outlives the Spec tree, which is local to build(), so it holds its own copies
        // of the effect, the name and the path.
        auto effect = spec.effect;
        node->setAction(AXAction::press, [this, name, path, effect] {
            // Logged before the switches are consulted, so a press on a disabled or ignored item
            // still appears in the log although it has no effect.
            presses_.push_back(path);
            if (switches_.disabled.count(name) || switches_.pressIgnored.count(name)) return;
            // Only an item with an effect can be late; for the others there is nothing to
            // postpone, and the press ends with the log entry.
            if (auto late = switches_.pressLate.find(name); late != switches_.pressLate.end() && effect) {
                lightroom_.after(late->second, effect);
                return;
            }
            if (effect) effect();
        });
        if (switches_.pressFails.count(name)) node->setActionError(AXAction::press, kAXErrorCannotComplete);
        // Lookups stand for the first copy, so a duplicated item doesn't appear twice in the lists
        // on its own account.
        if (copy == 0) {
            paths_.emplace_back(name, path);
            items_.emplace_back(name, node);
        }
    }
}

void SimulatedLightroomMenus::build(const SimulatedAXNode::Ptr& application) {
    // Remembered before the early return below, so that rebuild() can bring the bar back once the
    // switch for a missing menu bar is off.
    application_ = application;
    // The old bar and its lookup entries go together; keeping either would let item() hand out
    // nodes of a bar that has been replaced.
    if (menuBar_) menuBar_->destroy();
    menuBar_.reset();
    paths_.clear();
    items_.clear();
    itemCount_ = 0;
    // The attribute is removed as well, since it would otherwise still refer to the destroyed bar.
    // With the lists already empty, path() and item() then find nothing.
    if (switches_.noMenuBar) {
        application->remove(AXAttribute::menuBar);
        return;
    }

    const std::string module = lightroom_.module();
    const std::string language = lightroom_.interfaceLanguage();
    // Capturing this reference by reference binds the lambdas to the Lightroom object itself, not
    // to a local of build(). The effects thus stay valid after build() returns, for as long as
    // that object lives.
    SimulatedLightroom& lightroom = lightroom_;
    // The current tool is compared when the item is pressed, not when the menu is built: pressing
    // Crop while "crop" is active sets an empty tool, otherwise it sets "crop".
    auto toggleTool = [&lightroom](const std::string& tool) {
        return [&lightroom, tool] { lightroom.setTool(lightroom.tool() == tool ? std::string() : tool); };
    };
    // Loupe and Grid choose the Library module's view.
    auto libraryView = [&lightroom](const std::string& view) { return [&lightroom, view] { lightroom.setLibraryView(view); }; };
    // The Tool Overlay submenu, under Tools and under View; its items select the overlay mode.
    auto toolOverlay = [&lightroom] {
        auto item = [&lightroom](const char* english, const char* key, SimulatedLightroomDevelop::ToolOverlay mode) {
            return Spec(english).label(key).onPress([&lightroom, mode] { lightroom.develop().setToolOverlay(mode); });
        };
        using Mode = SimulatedLightroomDevelop::ToolOverlay;
        return Spec("Tool Overlay")
            .label("AgDevelop/Menu/View/ToolOverlay")
            .menu({item("Auto Show", "AgDevelop/Menu/View/ToolOverlay/AutoShow", Mode::autoShow),
                   item("Always Show", "AgDevelop/Menu/View/ToolOverlay/AlwaysShow", Mode::always),
                   item("Show Selected", "AgDevelop/Menu/View/ToolOverlay/ShowSelected", Mode::selected),
                   item("Never Show", "AgDevelop/Menu/View/ToolOverlay/NeverShow", Mode::never)});
    };

    std::vector<Spec> bar;
    // Here the name itself depends on the language, so in German the items of this menu are not
    // found under "Apple/". The order of the entries in this list is the order of the menus in the
    // bar.
    bar.push_back(Spec(language == "de" ? "\uF8FF" : "Apple")
                      .menu({Spec("About This Mac", "Über diesen Mac", "Об этом Mac"),
                             Spec("System Settings...", "Systemeinstellungen ...", "Системные настройки...")}));
    bar.push_back(
        Spec("Lightroom Classic")
            .label("AgMenu/App")
            .menu({Spec("About Lightroom Classic", "Über Lightroom Classic", "О программе Lightroom Classic"),
                   Spec("Preferences...").label("AgMenu/App/Preferences").key(",", 43, 0),
                   Spec("Catalog Settings...").label("AgMenu/App/CatalogSettings").key(",", 43, 2),
                   Spec("Services", "Dienste", "Службы").menu({Spec("Services Settings", "Dienste-Einstellungen", "Настройки служб")}),
                   Spec("Hide Lightroom Classic", "Lightroom Classic ausblenden", "Скрыть Lightroom Classic").key("H", 4, 0),
                   Spec("Hide Others", "Andere ausblenden", "Скрыть остальные").key("H", 4, 2),
                   Spec("Show All", "Alle einblenden", "Показать все"),
                   Spec("Quit Lightroom Classic", "Lightroom Classic beenden", "Завершить Lightroom Classic").key("Q", 12, 0)}));
    bar.push_back(
        Spec("File")
            .label("AgMenu/File")
            .menu({Spec("New Catalog...").label("AgMenu/File/NewCatalog").key("N", 45, 1),
                   Spec("Open Catalog...", "Katalog öffnen...", "Открыть каталог...").key("O", 31, 1),
                   Spec("Open Recent", "Benutzte Objekte", "Открыть недавние")
                       .menu({Spec("Lightroom Catalog-v13.lrcat"), Spec("Travel.lrcat")}),
                   Spec("Import Photos and Video...", "Fotos und Videos importieren...", "Импорт фото и видео...").key("I", 34, 1),
                   Spec("Export...", "Exportieren...", "Экспорт...").key("E", 14, 1),
                   Spec("Export with Previous", "Mit vorherigen Einstellungen exportieren",
                        "Экспортировать с предыдущими настройками")
                       .key("E", 14, 3),
                   Spec("Plug-in Manager...")
                       .label("AgMenu/File/PluginManager")
                       .key(",", 43, 3)
                       .onPress([&lightroom] { lightroom.openPluginManager(); })}));
    // The step goes into the displayed titles only. The name stays "Undo", so lookups and switches
    // for "Edit/Undo" keep working whatever the last step was.
    Spec undo("Undo", "Rückgängig " + lastStep_, "Отменить " + lastStep_);
    undo.englishShown = "Undo " + lastStep_;  // the item names the last step in every language
    // Select All and Select None go to the filmstrip, which also updates the selected-photo count.
    // The other items here have no effect, so pressing them is only logged.
    bar.push_back(Spec("Edit", "Bearbeiten", "Правка")
                      .menu({undo.key("Z", 6, 0), Spec("Redo", "Wiederholen", "Повторить").key("Z", 6, 1),
                             Spec("Select All", "Alles auswählen", "Выделить все")
                                 .key("A", 0, 0)
                                 .onPress([&lightroom] { lightroom.filmstrip().selectAll(); }),
                             Spec("Select None", "Auswahl aufheben", "Снять выделение")
                                 .key("D", 2, 0)
                                 .onPress([&lightroom] { lightroom.filmstrip().selectNone(); }),
                             Spec("AutoFill", "Automatisch ausfüllen", "Автозаполнение").menu({Spec("Contact")}),
                             Spec("Start Dictation...", "Diktat starten ...", "Начать диктовку..."),
                             Spec("Emoji & Symbols", "Emoji & Symbole", "Эмодзи и символы").key(" ", 49, 4)}));

    // Built once ahead of the module branches, as both Library and Develop show it; push_back()
    // copies it into the bar. Its flag items use modifier number 8, so they are bare letters
    // without Command.
    const Spec photo =
        Spec("Photo", "Foto", "Фото")
            .menu({Spec("Create Virtual Copy", "Virtuelle Kopie anlegen", "Создать виртуальную копию").key("'", 39, 0),
                   Spec("Rotate Left (CCW)", "Nach links drehen (gegen UZS)", "Повернуть влево (против ЧС)").key("[", 33, 0),
                   Spec("Rotate Right (CW)", "Nach rechts drehen (im UZS)", "Повернуть вправо (по ЧС)").key("]", 30, 0),
                   Spec("Edit In", "Bearbeiten in", "Редактировать в")
                       .menu({Spec("Edit in Adobe Photoshop 2026...", "In Adobe Photoshop 2026 bearbeiten...",
                                   "Редактировать в Adobe Photoshop 2026...")
                                  .key("E", 14, 0),
                              Spec("Edit in Adobe Photoshop...", "In Adobe Photoshop bearbeiten...",
                                   "Редактировать в Adobe Photoshop...")}),
                   Spec("Set Flag", "Markierung festlegen", "Установить флажок")
                       .menu({Spec("Flagged", "Markiert", "Отмечено флажком").key("P", 35, 8),
                              Spec("Unflagged", "Ohne Markierung", "Без флажка").key("U", 32, 8),
                              Spec("Rejected", "Abgelehnt", "Отклонено").key("X", 7, 8)})});
    // The module decides which menus stand between Edit and View. Items of another module don't
    // exist in the tree at all, so looking them up gives nothing.
    if (module == "library") {
        bar.push_back(Spec("Library", "Bibliothek", "Библиотека")
                          .menu({Spec("New Collection...", "Neue Sammlung...", "Новая коллекция...").key("N", 45, 0),
                                 Spec("Find", "Suchen", "Найти").key("F", 3, 0)}));
        bar.push_back(photo);
        bar.push_back(Spec("Metadata", "Metadaten", "Метаданные")
                          .menu({Spec("Copy Metadata...", "Metadaten kopieren...", "Копировать метаданные...").key("C", 8, 3),
                                 Spec("Paste Metadata", "Metadaten einfügen", "Вставить метаданные").key("V", 9, 3)}));
    } else if (module == "develop") {
        // Auto Tone asks for the current photo when pressed, so it follows a change of photo made
        // after the menu was built.
        bar.push_back(
            Spec("Develop", "Entwickeln", "Обработка")
                .menu({Spec("New Snapshot...", "Neuer Schnappschuss...", "Новый снимок...").key("N", 45, 0),
                       Spec("New Preset...", "Neue Vorgabe...", "Новый стиль...").key("N", 45, 1),
                       Spec("Auto Tone", "Automatischer Tonwert", "Автотон")
                           .key("U", 32, 0)
                           .onPress([&lightroom] { lightroom.develop().autoTone(lightroom.develop().index()); }),
                       Spec("Copy Settings...", "Einstellungen kopieren...", "Копировать настройки...").key("C", 8, 1),
                       Spec("Paste Settings", "Einstellungen einfügen", "Вставить настройки").key("V", 9, 1),
                       Spec("Reset All Settings", "Alle Einstellungen zurücksetzen", "Сбросить все настройки").key("R", 15, 1)}));
        bar.push_back(photo);
        // Enable Auto Sync takes its check mark from the state at build time, while its press
        // reads the state anew and inverts it. The mark therefore follows a toggle only after a
        // rebuild. Reset Crop likewise picks the current photo at the time of the press.
        bar.push_back(
            Spec("Settings")
                .label("AgDevelop/Menu/Settings")
                .menu({Spec("Reset Crop")
                           .label("AgDevelop/Menu/Photo/ResetCrop")
                           .key("R", 15, 2)
                           .onPress([&lightroom] { lightroom.develop().resetCrop(lightroom.develop().index()); }),
                       Spec("Sync Settings...")
                           .label("AgDevelop/Menu/Develop/SyncSettingsWithDialog")
                           .key("S", 1, 1)
                           .onPress([&lightroom] { lightroom.openSyncDialog(); }),
                       Spec("Enable Auto Sync")
                           .label("AgDevelop/Menu/Photo/AutoSync")
                           .key("A", 0, 3)
                           .check(lightroom.autoSync())
                           .onPress([&lightroom] { lightroom.setAutoSync(!lightroom.autoSync()); }),
                       Spec("Match Total Exposures", "Gesamtbelichtungen angleichen", "Выровнять общую экспозицию").key("M", 46, 3),
                       Spec("Convert to Black & White", "In Schwarzweiß konvertieren", "Преобразовать в черно-белое").key("V", 9, 8)}));
        // Crop, Remove, Masking and Red Eye share the toggle, so choosing one while another is
        // active switches straight over to it. Red Eye has no key equivalent, and the white
        // balance item is only logged.
        bar.push_back(
            Spec("Tools")
                .label("AgDevelop/Menu/Tools")
                .menu({Spec("Crop").label("AgDevelop/Menu/View/Crop").key("R", 15, 8).onPress(toggleTool("crop")),
                       Spec("Remove").label("AgDevelop/Menu/View/SpotRemoval").key("Q", 12, 8).onPress(toggleTool("dust")),
                       Spec("Masking").label("AgDevelop/Menu/View/MaskGroup").key("M", 46, 8).onPress(toggleTool("masking")),
                       Spec("Red Eye").label("AgDevelop/Menu/View/Redeye").onPress(toggleTool("redeye")),
                       Spec("White Balance Selector", "Weißabgleichauswahl", "Пипетка баланса белого").key("W", 13, 8),
                       toolOverlay()}));
    } else if (module == "print") {
        bar.push_back(Spec("Print", "Drucken", "Печать")
                          .menu({Spec("Print...", "Drucken...", "Печать...").key("P", 35, 0),
                                 Spec("Page Setup...", "Papierformat...", "Параметры страницы...").key("P", 35, 1)}));
    } else {
        const Spec modules[] = {Spec("Map", "Karte", "Карта"), Spec("Book", "Buch", "Книга"),
                                Spec("Slideshow", "Diashow", "Слайд-шоу"), Spec("Web", "Web", "Веб")};
        // Finds the module by its English title with a small first letter: "Slideshow" matches the
        // module "slideshow". A module that matches none of the four gets no menu of its own.
        for (const auto& candidate : modules) {
            std::string name = candidate.english;
            // Works for titles that start with an ASCII capital, as these do: 'M' becomes 'm'.
            name[0] = static_cast<char>(name[0] - 'A' + 'a');
            if (name != module) continue;
            // Copied because menu() changes the object it is called on and the candidates are
            // const.
            Spec moduleMenu = candidate;
            bar.push_back(moduleMenu.menu({Spec("Reload", "Neu laden", "Обновить").key("R", 15, 0)}));
        }
    }

    // Hide Side Panels and Toggle All Panels have an empty character but a key code, so add()
    // still writes their key equivalent, which can then be recognised by the code alone. They
    // differ only in Shift, 8 against 9.
    std::vector<Spec> viewItems = {
        Spec("Hide Side Panels", "Seitenbedienfelder ausblenden", "Скрыть боковые панели").key("", 48, 8),
                             Spec("Toggle All Panels", "Alle Bedienfelder umschalten", "Переключить все панели").key("", 48, 9),
        Spec("Show Toolbar", "Werkzeugleiste einblenden", "Показать панель инструментов").key("T", 17, 8),
        Spec("Loupe", "Lupe", "Лупа").key("E", 14, 8).onPress(libraryView("loupe")),
        Spec("Grid", "Raster", "Сетка").key("G", 5, 8).onPress(libraryView("grid")),
        Spec("Before / After", "Vorher/Nachher", "До/После").key("Y", 16, 8),
        Spec("Zoom In", "Einzoomen", "Увеличить").key("=", 24, 0)};
    if (module == "develop") viewItems.push_back(toolOverlay());
    bar.push_back(Spec("View", "Ansicht", "Вид").menu(std::move(viewItems)));
    // The catalog window's entry has the window title as its name too, so its lookup key changes
    // along with that title.
    bar.push_back(Spec("Window", "Fenster", "Окно")
                      .menu({Spec("Minimize", "Minimieren", "Свернуть").key("M", 46, 0),
                             Spec("Zoom", "Zoomen", "Изменить масштаб"),
                             Spec("Move & Resize", "Verschieben und Größe ändern", "Перемещение и изменение размера")
                                 .menu({Spec("Left", "Links", "Слева")}),
                             Spec(lightroom_.catalogWindowTitle()),
                             Spec("Bring All to Front", "Alle nach vorne bringen", "Все на передний план")}));
    // The shortcuts item changes its name, not just its title: "Help/Develop Module Shortcuts"
    // exists in Develop only, and every other module has "Help/Library Module Shortcuts".
    const bool develop = module == "develop";
    bar.push_back(
        Spec("Help", "Hilfe", "Справка")
            .menu({Spec("Lightroom Classic Help", "Lightroom Classic-Hilfe", "Справка Lightroom Classic").key("", 122, 8),
                   Spec(develop ? "Develop Module Shortcuts" : "Library Module Shortcuts",
                        develop ? "Tastaturbefehle für das Entwicklungsmodul" : "Tastaturbefehle für das Bibliothekmodul",
                        develop ? "Комбинации клавиш модуля «Разработка»" : "Комбинации клавиш модуля «Библиотека»")
                       .key("/", 44, 0),
                   Spec("Provide Feedback", "Feedback geben", "Отправить отзыв"), Spec("Sign In...", "Anmelden...", "Войти...")}));

    // Widens the tree with one flat menu of numbered leaves; a value of 3 gives "Filler/Filler
    // Item 0" to "Filler/Filler Item 2". Zero or less adds no menu.
    if (switches_.fillerItems > 0) {
        Spec filler("Filler");
        for (int i = 0; i < switches_.fillerItems; ++i) filler.children.push_back(Spec("Filler Item " + std::to_string(i)));
        bar.push_back(std::move(filler));
    }
    if (switches_.fillerDepth > 0) {
        Spec bottom("Bottom");
        // Wraps from the inside out, so the levels count down. With a depth of 2, "Level 2"
        // encloses "Bottom" and then "Level 1" encloses that, which gives "Deep/Level 1/Level
        // 2/Bottom".
        for (int level = switches_.fillerDepth; level >= 1; --level) {
            Spec wrapper("Level " + std::to_string(level));
            wrapper.children.push_back(std::move(bottom));
            // Assigning to the moved-from object is valid and makes the wrapper the content of the
            // next level.
            bottom = std::move(wrapper);
        }
        bar.push_back(Spec("Deep").menu({std::move(bottom)}));
    }

    menuBar_ = application->addChild(AXRole::menuBar);
    application->setNode(AXAttribute::menuBar, menuBar_);
    // The menus of the bar are made here and not by add(), so the switches for hidden, duplicated
    // or misshapen items don't apply to them, only to what they contain.
    for (const auto& menu : bar) {
        auto top = menuBar_->addChild(AXRole::menuBarItem);
        const std::string shown = title(menu);
        top->set(AXAttribute::title, shown)->set(AXAttribute::enabled, true);
        auto list = top->addChild(AXRole::menu);
        // The two arguments start the pair that add() extends: the English name for lookups and
        // the title as displayed for the path.
        for (const auto& child : menu.children) add(list, child, menu.english, {shown});
    }
}

}  // namespace kestrune
