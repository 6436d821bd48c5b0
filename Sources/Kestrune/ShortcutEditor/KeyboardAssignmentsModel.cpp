/*
 * Holds the state of the shortcut editor page and keeps it in step with the stored shortcuts, the
 * Lightroom menu catalog, the undo controller and the correction settings. Changes from outside
 * reach it through observers, which reload from the store and rebuild the command catalog where
 * needed. From that state it works out the list: search results, a filtered and sorted list, or
 * groups to browse. Creation goes through `make`, because the observers need weak pointers that
 * exist only once a shared pointer owns the model. Rows and dialogs act on the page through
 * callbacks that do nothing after it is gone.
 */
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"
#include "Kestrune/Foundation/MenuTitleForm.hpp"

#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"
#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/Keyboard/CorrectionPreferencePolicy.hpp"
#include "Kestrune/Corrections/CorrectionService.hpp"
#include "Kestrune/Foundation/KeyboardLayoutInfo.hpp"
#include "Kestrune/Keyboard/KeyboardPreset.hpp"
#include "Kestrune/Keyboard/KeyboardPresetController.hpp"
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Kestrune/Keyboard/ShortcutListBuilder.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/Keyboard/ShortcutTitleStyle.hpp"
#include "Kestrune/Keyboard/RecordedShortcutEnglishLabel.hpp"
#include "Kestrune/ShortcutEditor/ShortcutFilterMenu.hpp"
#include "Kestrune/Foundation/ShortcutReveal.hpp"
#include "Platform/Platform.hpp"

#include <QString>

#include <algorithm>
#include <unordered_map>

namespace kestrune {
namespace {

UserDefaults& standardDefaults() { return UserDefaults::standard(); }

QString trimmed(const std::string& text) { return QString::fromStdString(text).trimmed(); }

// The ids without their keys, for telling whether commands were added or removed.
std::set<std::string> commandIDs(const AssignedShortcuts& bindings) {
    std::set<std::string> ids;
    for (const auto& [id, key] : bindings) ids.insert(id);
    return ids;
}

std::set<Uuid> remapIDs(const std::vector<KeyboardRemap>& remaps) {
    std::set<Uuid> ids;
    for (const auto& remap : remaps) ids.insert(remap.id);
    return ids;
}

// A documented catalog row by id.
const KeyboardCommand* catalogRow(const std::string& id) {
    // Built on first use and kept for the life of the program, so the catalog rows it points to
    // must stay in place. If an id occurs twice, `emplace` keeps the first row.
    static const auto byID = [] {
        std::unordered_map<std::string, const KeyboardCommand*> table;
        for (const auto& row : AdobeKeyboardCatalog::commands()) table.emplace(row.id, &row);
        return table;
    }();
    auto found = byID.find(id);
    return found == byID.end() ? nullptr : found->second;
}

// A documented key moved to the key that types its character on the current layout; a menu
// command's own key stays as Lightroom shows it.
RecordedShortcut onCurrentLayout(const KeyboardCommand& source, const RecordedShortcut& key) {
    return source.menuPath ? key : KeyboardLayoutInfo::localized(key);
}

}  // namespace

// The same ids, in the same order, as holdModes gives; keep the two in step.
const std::vector<std::string>& KeyboardAssignmentsModel::holdIDs() {
    static const std::vector<std::string> ids = {"exposure", "wb", "cropHold", "size", "feather"};
    return ids;
}

// In the list a row is identified by the text of its role, so two rows must not share a role.
const std::vector<FixedShortcut>& KeyboardAssignmentsModel::fixedShortcuts() {
    static const std::vector<FixedShortcut> rows = {
        {"Temporary Auto Sync", ModifierRole::autoSync,
         "Hold Command to temporarily enable Auto Sync for selected photos. Release it to restore the previous state."},
        {"Relative adjustment", ModifierRole::relative,
         "Hold Control and drag a slider to adjust all selected photos by the same amount, within the slider\u2019s range."},
        {"Parameter or section", ModifierRole::parameterSync,
         "Shift-click a parameter or section name to copy its settings to the other selected photos."},
        {"Synchronization", ModifierRole::fullSync,
         "Choose the main action under Interface. Option-click runs the alternate action. The widget menu lists "
         "exclusions; masks are separate from local adjustments."},
    };
    return rows;
}

// The settings that followSettings compares. A setting left out here can change without the page
// noticing.
const std::vector<std::string>& KeyboardAssignmentsModel::observedSettings() {
    static const std::vector<std::string> keys = {
        "correctionExposureEnabled", "correctionWBEnabled",   "correctionCropEnabled",   "correctionActivationKeyCode",
        "correctionWBKey",           "correctionCropKey",     "brushSizeScrubEnabled",   "brushFeatherScrubEnabled",
        "brushSizeScrubKey",         "brushFeatherScrubKey",
    };
    return keys;
}

// Two steps are needed: `start` hands out weak pointers, and weak_from_this yields an empty one
// while the constructor is still running.
std::shared_ptr<KeyboardAssignmentsModel> KeyboardAssignmentsModel::make(std::string initialSearch, bool showsAllCommands) {
    std::shared_ptr<KeyboardAssignmentsModel> model(new KeyboardAssignmentsModel(std::move(initialSearch), showsAllCommands));
    model->start();
    return model;
}

// Assigns the fields directly and not through the setters, whose reactions belong to a page that
// is already running.
KeyboardAssignmentsModel::KeyboardAssignmentsModel(std::string initialSearch, bool showsAllCommands) {
    search_ = std::move(initialSearch);
    filter_ = showsAllCommands ? Filter::all : Filter::mine;
    loadStoredState();
    undo_ = std::make_unique<ShortcutUndoController>(standardDefaults());
}

KeyboardAssignmentsModel::~KeyboardAssignmentsModel() {
    if (hintTimer_) hintTimer_->cancel();
}

KeyboardPresetController& KeyboardAssignmentsModel::presets() { return KeyboardPresetController::shared(); }

NativeKeyboardMenuCatalog& KeyboardAssignmentsModel::menu() { return NativeKeyboardMenuCatalog::shared(); }

// Loads the assignments only. The command catalog, the standing conflicts and the duplicates are
// filled by refreshAssignments once the page is shown.
void KeyboardAssignmentsModel::loadStoredState() {
    auto& defaults = standardDefaults();
    bindings = ShortcutStore::load(defaults).commands;
    remaps_ = ShortcutStore::load(defaults).remaps;
    const auto disabled = ShortcutStore::load(defaults).disabled;
    disabledCommands = std::set<std::string>(disabled.begin(), disabled.end());
}

void KeyboardAssignmentsModel::start() {
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
    auto& center = Platform::current().notifications;
    // Turns a method into a notification handler that holds the model weakly. A strong pointer
    // would make a cycle, as the model owns its observers.
    auto on = [weak](void (KeyboardAssignmentsModel::*action)()) {
        return [weak, action](const Notification&) {
            if (auto model = weak.lock()) ((*model).*action)();
        };
    };
    observers_.push_back(center.addObserver(KeyboardAssignments::panelDidClose, nullptr, DeliveryQueue::main,
                                            on(&KeyboardAssignmentsModel::endVisit)));
    observers_.push_back(center.addObserver(ShortcutReveal::shortcutRevealRequested, nullptr, DeliveryQueue::main,
                                            on(&KeyboardAssignmentsModel::consumeRevealRequest)));
    observers_.push_back(center.addObserver(KeyboardAssignments::didReplaceShortcut, nullptr, DeliveryQueue::main,
                                            on(&KeyboardAssignmentsModel::refreshAssignments)));
    followMenu();
    followUndo();
    followSettings();
}

void KeyboardAssignmentsModel::followMenu() {
    seenEntries_ = menu().entries.get();
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
    // The catalog announces before it stores: look on the next turn.
    observers_.push_back(menu().objectWillChange().subscribe([weak] {
        Platform::current().mainLoop.async([weak] {
            auto model = weak.lock();
            // Comparing with the last seen entries folds several announcements of one turn into a
            // single rebuild and skips those that changed nothing.
            if (!model || model->menu().entries.get() == model->seenEntries_) return;
            model->seenEntries_ = model->menu().entries.get();
            model->rebuildCatalog(model->menu().commands());
        });
    }));
}

// Watches the undo controller by its revision number. The check waits for the next turn, as with
// the menu, and a revision already seen is not applied twice.
void KeyboardAssignmentsModel::followUndo() {
    seenRevision_ = undo_->revision;
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
    observers_.push_back(undo_->objectWillChange().subscribe([weak] {
        Platform::current().mainLoop.async([weak] {
            auto model = weak.lock();
            if (!model || model->undo_->revision == model->seenRevision_) return;
            model->seenRevision_ = model->undo_->revision;
            model->applyRestoredState();
        });
    }));
}

void KeyboardAssignmentsModel::followSettings() {
    // One value for each observed setting, in a fixed order; a missing setting is nullopt, so
    // setting or removing a key counts as a change too.
    auto snapshot = [] {
        std::vector<std::optional<PlistValue>> values;
        for (const auto& key : observedSettings()) values.push_back(standardDefaults().object(key));
        return values;
    };
    seenSettings_ = snapshot();
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
    observers_.push_back(Platform::current().notifications.addObserver(
        kUserDefaultsDidChangeNotification, &standardDefaults(), DeliveryQueue::main, [weak, snapshot](const Notification&) {
            auto model = weak.lock();
            if (!model) return;
            auto now = snapshot();
            // The notification comes for a write to any setting, so unrelated writes stop here and
            // do not redraw the page.
            if (now == model->seenSettings_) return;
            model->seenSettings_ = std::move(now);
            // Announced before the revision moves, in the usual order of a will-change signal.
            model->objectWillChange().send();
            ++model->observedSettingsRevision_;
        }));
}

// --- Fields with reactions ---

void KeyboardAssignmentsModel::setSearch(std::string text) {
    // The same text again must not drop the hint or shorten a list the user has extended.
    if (search_.get() == text) return;
    search_ = std::move(text);
    setActiveHint(std::nullopt);
    // New results start with one step, whatever was unfolded for the previous text.
    searchLimit = kListStep;
}

// Shows a hint for kHintSeconds, or takes it away with nullopt. Setting the hint already on show
// changes nothing, so its timer is not extended.
void KeyboardAssignmentsModel::setActiveHint(std::optional<std::string> hint) {
    if (activeHint_.get() == hint) return;
    activeHint_ = std::move(hint);
    // The old timer has to go before a new one starts. Otherwise a hint set shortly before the
    // previous one ran out would vanish with it.
    if (hintTimer_) hintTimer_->cancel();
    hintTimer_.reset();
    if (!activeHint_.get()) return;
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
    hintTimer_ = Platform::current().mainLoop.scheduleTimer(kHintSeconds, false, RunLoopMode::common, [weak] {
        if (auto model = weak.lock()) model->setActiveHint(std::nullopt);
    });
}

void KeyboardAssignmentsModel::toggleHint(const std::string& hint) {
    if (activeHint_.get() == hint) {
        setActiveHint(std::nullopt);
    } else {
        setActiveHint(hint);
    }
}

// The page as its rows see it: reading and setting the selection, and showing hints, notices and
// dialogs. The callbacks hold the model weakly, so a row may keep its context longer than the page
// lives.
ShortcutPageContext KeyboardAssignmentsModel::context() {
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
    ShortcutPageContext page;
    page.englishOnly = englishOnly;
    page.selectedRow = [weak]() -> std::optional<std::string> {
        auto model = weak.lock();
        return model ? model->selectedRow.get() : std::nullopt;
    };
    page.selectRow = [weak](const std::optional<std::string>& row) {
        if (auto model = weak.lock()) model->selectedRow = row;
    };
    page.hintAction = [weak](const std::string& hint) {
        if (auto model = weak.lock()) model->toggleHint(hint);
    };
    page.noticeAction = [weak](const std::string& notice) {
        if (auto model = weak.lock()) model->showHint(notice);
    };
    page.dialogAction = [weak](const ShortcutDialog& question) {
        if (auto model = weak.lock()) model->showDialog(question);
    };
    return page;
}

// Takes over a new list and works out the conflicts again. Those are read from the stored settings
// and not from `remaps`, so a caller that stores the list afterwards has to refresh once more.
void KeyboardAssignmentsModel::setRemaps(std::vector<KeyboardRemap> remaps) {
    if (remaps_.get() == remaps) return;
    remaps_ = std::move(remaps);
    standing = KeyboardAssignments::standingConflicts(standardDefaults());
    duplicates = KeyboardAssignments::duplicateKeyRows(standardDefaults());
}

void KeyboardAssignmentsModel::selectFilter(Filter filter) {
    if (filter_.get() == filter) return;
    // Changing to the full list starts with all groups closed. Selecting the filter already in use
    // returns above and leaves the open groups alone.
    if (filter == Filter::all) expandedGroups = std::set<CommandGroup>();
    setActiveHint(std::nullopt);
    filter_ = filter;
}

// A rule other than `all` also moves the page to the full list, because otherwise filterRows
// leaves out commands without a stored key. Going back to `all` does not restore the earlier
// filter.
void KeyboardAssignmentsModel::setRule(ShortcutRule rule) {
    if (rule_.get() == rule) return;
    rule_ = std::move(rule);
    // The number of unfolded rows belonged to the previous result, so the new one starts with a
    // single step.
    groupLimits.modify([](auto& limits) { limits.erase(kFilterScope); });
    if (!(rule_.get() == ShortcutRule::all()) && filter_.get() != Filter::all) selectFilter(Filter::all);
}

void KeyboardAssignmentsModel::setSort(ShortcutSort sort) {
    if (sort_.get() == sort) return;
    sort_ = sort;
    groupLimits.modify([](auto& limits) { limits.erase(kFilterScope); });
}

// --- Lifecycle ---

void KeyboardAssignmentsModel::pageShown() {
    refreshAssignments();
    menu().refresh(false);
    // A request made before this page existed could not reach its observer and is still waiting in
    // `pending`.
    consumeRevealRequest();
}

// Brings the page in line with the stored shortcuts. Code that writes to the store calls this
// afterwards; it can be called at any time, as it only reads settings.
void KeyboardAssignmentsModel::refreshAssignments() {
    auto& defaults = standardDefaults();
    const auto loaded = ShortcutStore::load(defaults);
    // Has to be worked out before the bindings are replaced. Only the ids matter, because the
    // catalog is built from them: moving a command from K to J rebuilds nothing, while assigning a
    // key to a further command does.
    const bool idsChanged = commandIDs(bindings.get()) != commandIDs(loaded.commands);
    bindings = loaded.commands;
    if (idsChanged || catalog.get().empty()) rebuildCatalog(menu().commands());
    const auto disabled = ShortcutStore::load(defaults).disabled;
    disabledCommands = std::set<std::string>(disabled.begin(), disabled.end());
    setRemaps(ShortcutStore::load(defaults).remaps);
    // Worked out again even though setRemaps does so too, since that method returns early when the
    // remaps are unchanged and a command's key may be what changed.
    standing = KeyboardAssignments::standingConflicts(defaults);
    duplicates = KeyboardAssignments::duplicateKeyRows(defaults);
}

void KeyboardAssignmentsModel::rebuildCatalog(const std::vector<KeyboardCommand>& menuCommands) {
    // The catalog and the documented rows come from one result and must be replaced together, as
    // titles and standard keys of catalog commands are looked up in the documented rows.
    auto presentation = KeyboardShortcutCatalog::presentation(commandIDs(bindings.get()), menuCommands);
    catalog = std::move(presentation.catalog);
    documented = std::move(presentation.documented);
}

void KeyboardAssignmentsModel::consumeRevealRequest() {
    // Taking the request out of `pending` means it is served once, although both the notification
    // and pageShown lead here.
    auto pending = std::exchange(ShortcutReveal::shared().pending, std::nullopt);
    if (!pending) return;
    setSearch("");
    // Set directly, because selectFilter would close the groups the user has open. Only the group
    // that holds the tool is added to them.
    filter_ = Filter::all;
    expandedGroups.modify([](auto& groups) { groups.insert(CommandGroup::kestrune); });
    const std::string row = "tool:" + *pending;
    selectedRow = row;
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
    // The row is selected at once, but the reveal target follows after a delay, giving the list
    // time to show the group just opened.
    Platform::current().mainLoop.asyncAfter(kRevealDelay, [weak, row] {
        if (auto model = weak.lock()) model->revealTarget = row;
    });
}

// Takes over the state that an undo step has written to the store. The correction services and
// brush controllers keep state of their own, so they are told as well; the page then reloads and
// the recent list is adjusted.
void KeyboardAssignmentsModel::applyRestoredState() {
    // The ids before the reload, to be compared with those after it. With remaps {A, B} before and
    // {B, C} after, C has come and A has gone.
    const auto oldRemaps = remapIDs(remaps_.get());
    const auto oldCommands = commandIDs(bindings.get());
    CorrectionService::shared().reloadActivationKey();
    CorrectionService::whiteBalance().reloadActivationKey();
    CorrectionService::crop().reloadActivationKey();
    BrushSizeScrubController::shared().invalidate("invalidate");
    BrushSizeScrubController::feather().invalidate("invalidate");
    holdRevision = holdRevision.get() + 1;
    // Read and cleared before the reload, so the flag counts for this change alone.
    const bool pending = presetApplyPending;
    presetApplyPending = false;
    refreshAssignments();
    // Applying a preset exchanges the assignments as a whole, so listing them as recent would say
    // nothing; the list starts empty.
    if (pending) {
        recent = std::vector<RecentShortcut>();
    } else {
        auto changes = ShortcutEditRules::recentChanges(oldRemaps, remapIDs(remaps_.get()), oldCommands, commandIDs(bindings.get()));
        recent = ShortcutEditRules::applying(recent.get(), changes.added, changes.removed);
    }
    selectedRow = std::nullopt;
}

// Runs when the panel closes and drops what belongs to one visit: unfolded rows, rule and sort
// order, recent items, hint, selection and undo steps. The search text, the choice between all and
// own shortcuts, and the open groups are not touched.
void KeyboardAssignmentsModel::endVisit() {
    groupLimits = std::map<std::string, int>();
    setRule(ShortcutRule::all());
    setSort(ShortcutSort::group);
    searchLimit = kListStep;
    recent = std::vector<RecentShortcut>();
    setActiveHint(std::nullopt);
    selectedRow = std::nullopt;
    undo_->reset();
}

ShortcutDialog KeyboardAssignmentsModel::resetDialog() {
    auto& controller = presets();
    // If the active id no longer matches a preset, the factory preset stands in, so the text below
    // always has an id to test.
    const KeyboardPreset active = controller.preset(controller.activeID).value_or(KeyboardPreset::factory());
    ShortcutDialog reset;
    reset.title = "Reset keyboard shortcuts?";
    reset.detail = "Remove command assignments and remaps? Adjustment-mode keys will be kept.";
    // `rfind` with position 0 looks only at the start of the id: "builtin.x" gives 0, and an id
    // without that prefix gives npos. The name is thus mentioned only for presets that are not
    // built in.
    if (active.id.rfind("builtin.", 0) != 0) {
        reset.detail += " This changes \u201c" + active.name + "\u201d; Undo brings them back.";
    }
    reset.confirmLabel = "Reset";
    reset.cancelLabel = "Cancel";
    reset.destructive = true;
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
    reset.confirm = [weak] {
        // The lock comes before the first write, so if the page is gone nothing is reset.
        auto model = weak.lock();
        if (!model) return;
        auto& defaults = standardDefaults();
        // Through the store, which keeps stored bytes it cannot read before it replaces them.
        ShortcutStore::update(defaults, [](ShortcutStoreState& state) { state = ShortcutStoreState::empty(); });
        // This entry is stored under its own key, outside the shortcut store, so emptying the
        // store does not remove it.
        defaults.remove(kCropCommitKey);
        model->refreshAssignments();
        model->recent = std::vector<RecentShortcut>();
    };
    return reset;
}

// --- List ---

bool KeyboardAssignmentsModel::isSearching() const { return !trimmed(search_.get()).isEmpty(); }

// Chooses the commands the list may show. A command with a stored key stays listed even if it is
// redundant, unavailable or in conflict with the menu, so that its assignment can still be seen
// and removed. Commands with a blank title are left out in either case.
std::vector<KeyboardCommand> KeyboardAssignmentsModel::listableCommands(const NativeKeyboardMenuMatching::Index& menuIndex) const {
    std::vector<KeyboardCommand> listable;
    const auto& stored = bindings.get();
    const auto& redundant = KeyboardShortcutCatalog::redundantIDs();
    for (const auto& command : catalog.get()) {
        if (trimmed(command.title).isEmpty()) continue;
        if (!stored.count(command.id)) {
            if (redundant.count(command.id) || command.unavailableReason || menuIndex.conflicts(command)) continue;
        }
        listable.push_back(command);
    }
    return listable;
}

// The current key of each hold mode. The corrections are asked through their services, while the
// two brush keys come straight from the settings.
std::vector<std::pair<std::string, ScrubActivationKey>> KeyboardAssignmentsModel::holdModes() const {
    const auto& defaults = standardDefaults();
    return {
        {"exposure", CorrectionService::shared().activationKey.get()},
        {"wb", CorrectionService::whiteBalance().activationKey.get()},
        {"cropHold", CorrectionService::crop().activationKey.get()},
        {"size", CorrectionPreferencePolicy::brushKey(defaults, false)},
        {"feather", CorrectionPreferencePolicy::brushKey(defaults, true)},
    };
}

// The hold rows that fit the search, by title or by key label and without regard to case. Without
// a search all of them are returned, which is what the browsing list uses.
std::vector<std::string> KeyboardAssignmentsModel::visibleHolds() const {
    const QString text = trimmed(search_.get());
    std::vector<std::string> holds;
    for (const auto& [id, key] : holdModes()) {
        const QString title = QString::fromStdString(shortcutEnglish(KeyboardAssignments::holdTitle(id)));
        const QString label = QString::fromStdString(key.label());
        if (text.isEmpty() || title.contains(text, Qt::CaseInsensitive) || label.contains(text, Qt::CaseInsensitive)) {
            holds.push_back(id);
        }
    }
    return holds;
}

std::vector<ShortcutListItem> KeyboardAssignmentsModel::listItems(const std::vector<KeyboardCommand>& commands,
                                                                  const NativeKeyboardMenuMatching::Index&) {
    // A search comes before the rule and the sort order, and these come before browsing, so just
    // one of the three lists is built.
    if (isSearching()) return ShortcutListBuilder::search(searchResults(commands), searchLimit);
    const auto& limits = groupLimits.get();
    // Changing either the rule or the sort order is enough to leave the grouped list for the flat
    // one. That list has a single limit, kept under kFilterScope, and shows one step until more is
    // asked for.
    if (!(rule_.get() == ShortcutRule::all()) || sort_.get() != ShortcutSort::group) {
        auto limit = limits.find(kFilterScope);
        return ShortcutFilterModel::items(filterRows(commands), rule_, sort_, limit == limits.end() ? kListStep : limit->second);
    }
    const bool showAll = filter_.get() == Filter::all;
    std::vector<Uuid> remapList;
    for (const auto& remap : remaps_.get()) remapList.push_back(remap.id);
    const auto holds = visibleHolds();
    std::vector<std::string> fixed;
    for (const auto& row : fixedShortcuts()) fixed.emplace_back(toString(row.role));

    std::vector<ShortcutListBuilder::Group> groups;
    std::vector<std::string> configured;
    if (showAll) {
        for (auto group : kAllCommandGroups) {
            // Remaps are handed to the builder as a list of their own and form no command group
            // here.
            if (group == CommandGroup::remaps) continue;
            ShortcutListBuilder::Group listed{std::string(title(group)), {}, {}, {}};
            if (group == CommandGroup::kestrune) {
                listed.holds = holds;
                listed.fixed = fixed;
            }
            groups.push_back(std::move(listed));
        }
        // Relies on commandGroup not giving `remaps`, which has no place in `groups`. The case
        // with value 3, for example, is found at index 2.
        for (const auto& command : commands) {
            // `groups` holds every case but `remaps`, in order, so a group's place is its case less one.
            groups[static_cast<std::size_t>(commandGroup(command)) - 1].commandIDs.push_back(command.id);
        }
    } else {
        const auto& stored = bindings.get();
        for (const auto& command : commands) {
            // Outside the full list only commands with a stored key appear, in catalog order.
            if (stored.count(command.id)) configured.push_back(command.id);
        }
    }
    // The builder knows groups by title, so the open ones are translated here.
    std::set<std::string> expanded;
    for (auto group : expandedGroups.get()) expanded.emplace(title(group));
    return ShortcutListBuilder::browse(showAll, remapList, recent, groups, expanded, configured, holds, fixed, limits);
}

// --- Filter ---

bool KeyboardAssignmentsModel::filterActive() const {
    return !(rule_.get() == ShortcutRule::all()) || sort_.get() != ShortcutSort::group;
}

std::string KeyboardAssignmentsModel::filterHelp() const { return filterActive() ? "Filter and sort (active)" : "Filter and sort"; }

// Choices in the menu go through setRule and setSort, so the limit is reset and the filter follows
// as with any other change.
std::shared_ptr<Menu> KeyboardAssignmentsModel::filterMenu() {
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
    return ShortcutFilterMenu::make(
        rule_, sort_,
        [weak](const ShortcutRule& rule) {
            if (auto model = weak.lock()) model->setRule(rule);
        },
        [weak](ShortcutSort sort) {
            if (auto model = weak.lock()) model->setSort(sort);
        });
}

// Lines up the remaps and then the commands as rows the rule and sort order can work on. In the
// full list a command without a stored key appears with its standard key; otherwise it is skipped.
std::vector<ShortcutFilterRow> KeyboardAssignmentsModel::filterRows(const std::vector<KeyboardCommand>& commands) const {
    std::vector<ShortcutFilterRow> rows;
    const auto& conflicts = standing.get();
    const auto& shared = duplicates.get();
    for (const auto& remap : remaps_.get()) {
        ShortcutFilterRow row;
        row.kind = ShortcutFilterRow::Remap{remap.id};
        row.title = englishLabel(remap.source) + " \u2192 " + englishLabel(remap.target);
        row.keyCode = remap.source.keyCode;
        row.modifiers = remap.source.modifiers;
        row.customized = true;
        // The conflict and duplicate tables list remaps under this prefix and commands under their
        // plain id.
        const std::string id = "remap:" + remap.id.string();
        row.clashing = conflicts.count(id) > 0;
        row.duplicate = shared.count(id) > 0;
        rows.push_back(std::move(row));
    }
    const auto& stored = bindings.get();
    for (const auto& command : commands) {
        std::optional<RecordedShortcut> key;
        if (auto found = stored.find(command.id); found != stored.end()) {
            key = found->second;
        } else if (filter_.get() == Filter::all) {
            // May find no key. The row is then listed all the same, with its key fields left
            // unset.
            key = standardShortcut(command);
        } else {
            continue;
        }
        ShortcutFilterRow row;
        row.kind = ShortcutFilterRow::Command{command.id};
        row.title = commandTitle(command);
        if (key) {
            row.keyCode = key->keyCode;
            row.modifiers = key->modifiers;
        }
        row.customized = stored.count(command.id) > 0;
        row.modules = command.modules;
        row.clashing = conflicts.count(command.id) > 0;
        row.duplicate = shared.count(command.id) > 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Finds the key a command has without any assignment. The order is the borrowed catalog row, the
// documented row with the command's id, and the shortcut the command itself carries; the first key
// found wins.
std::optional<RecordedShortcut> KeyboardAssignmentsModel::standardShortcut(const KeyboardCommand& command) const {
    std::optional<std::string> borrowed;
    if (command.id == "crop") borrowed = "adobe.3e36a3bf24e9f5a83eb5";
    if (command.id == "masking") borrowed = "adobe.9fd49d4d39f7e7e87d75";
    if (command.id == "dust") borrowed = "adobe.adbc918a6a8bfd5549a9";
    // This command is recognised by its title in comparison form and not by id, and only if it
    // comes from the menu.
    if (command.menuPath && MenuTitleForm::comparison(command.title) == "showclipping") {
        borrowed = "adobe.6c2a01bf483616b6d4f4";
    }
    bool skipDocumented = false;
    if (borrowed) {
        if (const auto* row = catalogRow(*borrowed)) {
            if (row->documentedShortcut) return onCurrentLayout(*row, *row->documentedShortcut);
            // The borrowed row exists but has no key. The documented row is then passed over, and
            // only the command's own shortcut remains. If the borrowed row is missing from the
            // catalog, the documented row is still tried.
            skipDocumented = true;
        }
    }
    if (!skipDocumented) {
        const auto& table = documented.get();
        if (auto found = table.find(command.id); found != table.end() && found->second.documentedShortcut) {
            return onCurrentLayout(found->second, *found->second.documentedShortcut);
        }
    }
    if (!command.documentedShortcut) return std::nullopt;
    return onCurrentLayout(command, *command.documentedShortcut);
}

// The documented title is preferred to the command's own; it is translated before the display
// style is applied. The filter rows and the dialogs use this too, so a command has the same name
// in all of them.
std::string KeyboardAssignmentsModel::commandTitle(const KeyboardCommand& command) const {
    const auto& table = documented.get();
    auto found = table.find(command.id);
    const std::string& title = found != table.end() ? found->second.title : command.title;
    return ShortcutTitleStyle::display(shortcutEnglish(title));
}

// Follows the same preference as commandTitle, so title and category come from the same row.
std::string KeyboardAssignmentsModel::commandCategory(const KeyboardCommand& command) const {
    const auto& table = documented.get();
    auto found = table.find(command.id);
    return shortcutEnglish(found != table.end() ? found->second.category : command.category);
}

}  // namespace kestrune
