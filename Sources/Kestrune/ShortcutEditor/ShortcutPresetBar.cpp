/*
 * Turns the preset controller's state into a menu, a note, a name sheet and a one-time hint, and
 * passes the user's choices to the callbacks it was given. The sheet and the hint are published
 * values: a view shows them and answers through the methods here. barShown starts the controller
 * subscription and the timers, and barHidden, which the destructor also calls, ends them. Deferred
 * work holds a weak handle on self_, so it does nothing once the bar is gone.
 */
#include "Kestrune/ShortcutEditor/ShortcutPresetBar.hpp"

#include "Kestrune/Keyboard/KeyboardPresetController.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {
namespace {

MenuItem header(std::string title) {
    MenuItem item;
    item.title = std::move(title);
    item.enabled = false;
    return item;
}

}  // namespace

bool PresetNameSheet::valid() const {
    return !Unicode::trimmed(name).empty();
}

// self_ is a shared box around this pointer, owned by the bar alone. Callbacks keep a weak handle
// on it, which expires with the bar, so the bar itself need not be held by a shared_ptr.
ShortcutPresetBar::ShortcutPresetBar(KeyboardPresetController& presets, Actions actions, ShortcutMenuAnchor anchor)
    : presets_(presets),
      callbacks_(std::move(actions)),
      anchor_(std::move(anchor)),
      self_(std::make_shared<ShortcutPresetBar*>(this)) {}

ShortcutPresetBar::~ShortcutPresetBar() { barHidden(); }

KeyboardPreset ShortcutPresetBar::currentPreset() const {
    return presets_.preset(presets_.activeID).value_or(KeyboardPreset::factory());
}

std::string ShortcutPresetBar::accessibilityLabel() const { return "Keyboard preset: " + currentPreset().name; }

std::string ShortcutPresetBar::note() const {
    if (const auto& notice = presets_.notice.get()) return *notice;
    return currentPreset().isBuiltIn() ? "Built in. Editing it makes your own copy." : "Changes are saved here.";
}

std::shared_ptr<Menu> ShortcutPresetBar::makeMenu() {
    auto menu = std::make_shared<Menu>();
    menu->autoenablesItems = false;
    std::vector<std::shared_ptr<ShortcutMenuAction>> made;
    auto add = [&](std::string title, bool enabled, bool checked, std::function<void()> action) {
        auto target = std::make_shared<ShortcutMenuAction>(std::move(action));
        MenuItem item;
        item.title = std::move(title);
        item.enabled = enabled;
        item.checked = checked;
        // The item holds its action weakly and the bar owns it through actions_. Items of an
        // earlier menu therefore do nothing once makeMenu has run again or the bar is gone.
        item.perform = [weak = std::weak_ptr<ShortcutMenuAction>(target)] {
            if (auto action = weak.lock()) action->fire();
        };
        menu->items.push_back(std::move(item));
        made.push_back(std::move(target));
    };
    const std::string active = presets_.activeID;
    const Actions& call = callbacks_;
    auto presetItems = [&](const std::vector<KeyboardPreset>& list) {
        for (const auto& preset : list) {
            // The callback and the id are copied, so the choice does not depend on the preset list
            // or the bar still being as they were.
            add(preset.name, true, preset.id == active, [select = call.select, id = preset.id] {
                if (select) select(id);
            });
        }
    };
    menu->items.push_back(header("My presets"));
    presetItems(presets_.userPresets);
    menu->items.push_back(MenuItem::separatorItem());
    menu->items.push_back(header("Built in"));
    presetItems(KeyboardPreset::builtIns());
    menu->items.push_back(MenuItem::separatorItem());

    // Every remaining item acts on the preset current now.
    const KeyboardPreset current = currentPreset();
    // Rename and Delete are disabled for a built-in preset, while Duplicate, New and Export stay
    // available for it.
    const bool editable = !current.isBuiltIn();
    std::weak_ptr<ShortcutPresetBar*> weak = self_;
    add("New Preset from Current\u2026", true, false, [weak] {
        if (auto bar = weak.lock()) (*bar)->openCreateSheet();
    });
    add("Duplicate", true, false, [duplicate = call.duplicate, id = current.id] {
        if (duplicate) duplicate(id);
    });
    add("Rename\u2026", editable, false, [weak, current] {
        if (auto bar = weak.lock()) (*bar)->openRenameSheet(current);
    });
    add("Delete\u2026", editable, false, [confirmDelete = call.confirmDelete, current] {
        if (confirmDelete) confirmDelete(current);
    });
    menu->items.push_back(MenuItem::separatorItem());
    add("Import Preset\u2026", true, false, [importFile = call.importFile] {
        if (importFile) importFile();
    });
    add("Export Preset\u2026", true, false, [exportFile = call.exportFile, id = current.id] {
        if (exportFile) exportFile(id);
    });
    // Replacing the list releases the previous menu's actions, so this waits until the new set is
    // complete.
    actions_ = std::move(made);
    return menu;
}

void ShortcutPresetBar::openMenu() {
    anchor_.popUp(makeMenu());
}

void ShortcutPresetBar::openCreateSheet() {
    PresetNameSheet sheet;
    sheet.identity = "create";
    sheet.title = "New preset from current shortcuts";
    sheet.confirmLabel = "Create";
    sheet.name = presets_.uniqueName(KeyboardPresetController::kDefaultName);
    sheet.done = callbacks_.createFromCurrent;
    nameSheet = std::move(sheet);
}

// The id is fixed when the sheet opens, so the new name goes to that preset even if another
// becomes active meanwhile. It is also part of the identity, which tells rename sheets for two
// presets apart.
void ShortcutPresetBar::openRenameSheet(const KeyboardPreset& preset) {
    PresetNameSheet sheet;
    sheet.identity = "rename." + preset.id;
    sheet.title = "Rename preset";
    sheet.confirmLabel = "Rename";
    sheet.name = preset.name;
    sheet.done = [rename = callbacks_.rename, id = preset.id](const std::string& name) {
        if (rename) rename(id, name);
    };
    nameSheet = std::move(sheet);
}

void ShortcutPresetBar::setSheetName(std::string name) {
    if (!nameSheet.get()) return;
    auto sheet = *nameSheet.get();
    sheet.name = std::move(name);
    nameSheet = std::move(sheet);
}

bool ShortcutPresetBar::confirmSheet() {
    if (!nameSheet.get() || !nameSheet.get()->valid()) return false;
    // A copy is used because done runs while the sheet is still published and may itself change
    // nameSheet.
    auto sheet = *nameSheet.get();
    if (sheet.done) sheet.done(sheet.name);
    nameSheet = std::nullopt;
    return true;
}

void ShortcutPresetBar::cancelSheet() { nameSheet = std::nullopt; }

void ShortcutPresetBar::setShowHint(bool shown) {
    // Only a change from shown to hidden counts as closing. Calling this with false while the hint
    // is already hidden leaves the stored key alone.
    const bool closing = showHint.get() && !shown;
    showHint = shown;
    if (!closing) return;
    presets_.defaults().set(kHintShownKey, PlistValue(true));
    presets_.objectWillChange().send();
}

void ShortcutPresetBar::hintShowMe() {
    setShowHint(false);
    std::weak_ptr<ShortcutPresetBar*> weak = self_;
    Platform::current().mainLoop.async([weak] {
        if (auto bar = weak.lock()) (*bar)->openMenu();
    });
}

void ShortcutPresetBar::barShown() {
    // Clears what an earlier showing left, so repeated calls do not stack timers or subscriptions.
    barHidden();
    // Comes before the early returns below, because notices have to expire even when no hint is
    // due.
    followNotice();
    if (presets_.defaults().boolean(kHintShownKey)) return;
    if (!Platform::current().defaults.standard().boolean(kSetupCompletedKey)) return;
    std::weak_ptr<ShortcutPresetBar*> weak = self_;
    hintTimer_ = Platform::current().mainLoop.scheduleTimer(kHintDelay, false, RunLoopMode::common, [weak] {
        if (auto bar = weak.lock()) (*bar)->showHint = true;
    });
}

void ShortcutPresetBar::barHidden() {
    if (hintTimer_) hintTimer_->cancel();
    if (noticeTimer_) noticeTimer_->cancel();
    hintTimer_.reset();
    noticeTimer_.reset();
    // An empty observer also tells noticeMayHaveChanged, perhaps already queued, that the bar is
    // hidden.
    presetsObserver_.reset();
}

void ShortcutPresetBar::followNotice() {
    // Forgetting the last notice makes one that is still present count as new, so it gets its full
    // time after the bar reappears.
    seenNotice_.reset();
    std::weak_ptr<ShortcutPresetBar*> weak = self_;
    // The controller announces before it stores: look on the next turn.
    presetsObserver_ = presets_.objectWillChange().subscribe([weak] {
        Platform::current().mainLoop.async([weak] {
            if (auto bar = weak.lock()) (*bar)->noticeMayHaveChanged();
        });
    });
    noticeMayHaveChanged();
}

void ShortcutPresetBar::noticeMayHaveChanged() {
    if (!presetsObserver_) return;  // the bar went away meanwhile
    const auto& notice = presets_.notice.get();
    // The controller announces other changes too; an unchanged notice keeps its running timer. If
    // notice A appears at 0 s and B at 5 s, A's timer is cancelled and B is cleared at 13 s.
    if (notice == seenNotice_) return;
    // A newer notice starts its own full time; the older one's timer goes.
    seenNotice_ = notice;
    if (noticeTimer_) noticeTimer_->cancel();
    noticeTimer_.reset();
    if (!notice) return;
    std::weak_ptr<ShortcutPresetBar*> weak = self_;
    noticeTimer_ = Platform::current().mainLoop.scheduleTimer(kNoticeSeconds, false, RunLoopMode::common, [weak, shown = *notice] {
        auto bar = weak.lock();
        if (!bar) return;
        (*bar)->noticeTimer_.reset();
        // A newer notice not yet seen keeps its own time.
        if ((*bar)->presets_.notice.get() == shown) (*bar)->presets_.notice = std::nullopt;
    });
}

}  // namespace kestrune
