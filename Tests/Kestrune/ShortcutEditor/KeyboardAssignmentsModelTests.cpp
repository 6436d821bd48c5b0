/*
 * Checks the model behind the shortcut page: what it loads, which rows it lists, and how hints,
 * reveals, filters, undo and reset change it. Most tests write to simulated defaults, make and
 * show a model, and settle the simulator so that queued notices and rebuilds have run before
 * anything is read. The model follows outside changes through notifications, and several shared
 * services keep their own copies of keys, so the tests also check that those copies are read
 * again. The last fixture adds a simulated Lightroom, whose published menus feed the catalog.
 */
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"

#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/Corrections/CorrectionService.hpp"
#include "Kestrune/Keyboard/KeyboardPresetController.hpp"
#include "Kestrune/Keyboard/KeyboardTestSupport.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/Keyboard/ShortcutTitleStyle.hpp"
#include "Kestrune/Foundation/ShortcutReveal.hpp"

namespace kestrune {
namespace {

using testing::kCommand;
using testing::kControl;
using testing::kShift;
using testing::key;
using Filter = KeyboardAssignmentsModel::Filter;

// Ids of two documented rows in the Adobe catalog. Tests compare against these exact ids, so they
// have to match the catalog's own.
const std::string kUndo = "adobe.95541a53355e4e5edc96";
const std::string kCropRow = "adobe.3e36a3bf24e9f5a83eb5";

class KeyboardAssignmentsModelTest : public testing::KeyboardTest {
protected:
    // Makes a model, shows it and settles, so the catalog and documented rows are ready on return.
    // By default the filter is Configured (mine); all = true starts on All commands. State that
    // the model should load at the start must be stored before this call.
    std::shared_ptr<KeyboardAssignmentsModel> open(std::string search = "", bool all = false) {
        auto model = KeyboardAssignmentsModel::make(std::move(search), all);
        model->pageShown();
        sim().settle();
        return model;
    }
    static std::vector<std::string> ids(const std::vector<ShortcutListItem>& items) {
        std::vector<std::string> listed;
        for (const auto& item : items) listed.push_back(item.id());
        return listed;
    }
    static bool holds(const std::vector<std::string>& list, const std::string& id) {
        return std::find(list.begin(), list.end(), id) != list.end();
    }
    // Follows the page's own two steps: listableCommands picks the commands and listItems lays
    // them out as rows. The index is new on each call, so no matches carry over from an earlier
    // list.
    std::vector<ShortcutListItem> items(KeyboardAssignmentsModel& model) {
        NativeKeyboardMenuMatching::Index index;
        return model.listItems(model.listableCommands(index), index);
    }
    // Builds a complete state, so remaps or disabled ids that the caller leaves out are stored as
    // empty lists, not kept from before.
    void storeState(const AssignedShortcuts& commands, std::vector<KeyboardRemap> remaps = {},
                    std::vector<std::string> disabled = {}) {
        ShortcutStoreState state;
        state.commands = commands;
        state.remaps = std::move(remaps);
        state.disabled = std::move(disabled);
        store(state);
    }
};

TEST_F(KeyboardAssignmentsModelTest, StartsFromTheStoredStateAndTheInitialValues) {
    const auto remap = testing::remap(key(40, kControl, "K"), key(40, kCommand, "K"));
    storeState({{"crop", key(15, kCommand, "R")}}, {remap}, {"crop"});
    // Made but not yet shown: the stored assignments, remaps and disabled ids are there from
    // construction, while the catalog and the documented rows wait for pageShown further down.
    auto model = KeyboardAssignmentsModel::make("clip", false);
    EXPECT_EQ(model->search(), "clip");
    EXPECT_EQ(model->filter(), Filter::mine);
    EXPECT_EQ(KeyboardAssignmentsModel::make("", true)->filter(), Filter::all);
    EXPECT_EQ(model->bindings.get().at("crop"), key(15, kCommand, "R"));
    EXPECT_EQ(model->remaps(), std::vector<KeyboardRemap>{remap});
    EXPECT_EQ(model->disabledCommands.get(), std::set<std::string>{"crop"});
    EXPECT_EQ(model->searchLimit.get(), 30);
    EXPECT_TRUE(model->groupLimits.get().empty());
    EXPECT_EQ(model->rule(), ShortcutRule::all());
    EXPECT_EQ(model->sort(), ShortcutSort::group);
    EXPECT_FALSE(model->dialog.get());
    EXPECT_FALSE(model->activeHint());
    EXPECT_TRUE(model->catalog.get().empty()) << "the catalog is made when the page is shown";
    EXPECT_EQ(model->scrollRoom->room.get(), 0);
    model->pageShown();
    EXPECT_FALSE(model->catalog.get().empty());
    EXPECT_EQ(model->documented.get().at("crop").id, kCropRow);

    // Unreadable stored bytes show as nothing stored.
    defaults().set(ShortcutStore::kAssignmentsKey, testing::jsonData("{not json"));
    // The damaged value is read by a second model, because the first one loaded its state before
    // the bytes were replaced.
    auto unreadable = KeyboardAssignmentsModel::make();
    EXPECT_TRUE(unreadable->bindings.get().empty());
    EXPECT_TRUE(unreadable->remaps().empty());
}

TEST_F(KeyboardAssignmentsModelTest, TheHintComesAndGoes) {
    auto model = open();
    model->toggleHint("Turn on this assignment to edit it.");
    EXPECT_EQ(model->activeHint(), "Turn on this assignment to edit it.");
    model->toggleHint("Turn on this assignment to edit it.");
    EXPECT_FALSE(model->activeHint()) << "the same hint again hides it";

    model->showHint("First");
    sim().advance(3);
    model->showHint("Second");
    // Six seconds after the first hint and three after the second. If the first hint's timer were
    // still running, it would have cleared the second one at 5 s; the second is due at 8 s and is
    // gone at 8.1 s.
    sim().advance(3);
    EXPECT_EQ(model->activeHint(), "Second") << "a new hint shows for a full 5 s";
    sim().advance(2.1);
    EXPECT_FALSE(model->activeHint());

    model->showHint("Typing hides me");
    model->searchLimit = 90;
    model->setSearch("m");
    EXPECT_FALSE(model->activeHint());
    // New text makes a new result list, so the limit falls from 90 back to the first 30 rows.
    // Setting the same text again must not do this, or rows already opened with "show more" would
    // vanish.
    EXPECT_EQ(model->searchLimit.get(), 30);
    model->searchLimit = 60;
    model->setSearch("m");
    EXPECT_EQ(model->searchLimit.get(), 60) << "only a change of the text";
}

TEST_F(KeyboardAssignmentsModelTest, ARevealSelectsAtOnceAndScrollsAQuarterSecondLater) {
    auto model = open("crop", false);
    model->expandedGroups = std::set<CommandGroup>{CommandGroup::library};
    ShortcutReveal::shared().pending = "exposure";
    // The notice only says that a request is waiting. The id is taken from ShortcutReveal's
    // pending value, so the payload has no effect, and pending has to be set before the post.
    platform().notifications.post(ShortcutReveal::shortcutRevealRequested, "ignored");
    sim().settle();
    EXPECT_FALSE(ShortcutReveal::shared().pending) << "served once";
    EXPECT_EQ(model->selectedRow.get(), "tool:exposure");
    EXPECT_EQ(model->search(), "");
    EXPECT_EQ(model->filter(), Filter::all);
    // The row's own group is added to the open ones and Library stays open. Search text and the
    // Configured filter are dropped as well, since either could hide the row to be revealed.
    EXPECT_EQ(model->expandedGroups.get(), (std::set<CommandGroup>{CommandGroup::library, CommandGroup::kestrune}));
    EXPECT_FALSE(model->revealTarget.get());
    sim().advance(0.2);
    EXPECT_FALSE(model->revealTarget.get());
    // 0.2 + 0.06 = 0.26 s, just past the quarter second. Selection comes first and the scroll
    // target later, so code that reads revealTarget must allow for it being empty in between.
    sim().advance(0.06);
    EXPECT_EQ(model->revealTarget.get(), "tool:exposure");

    // Without a pending id nothing happens; a request waiting while the page was away is served
    // when it is shown.
    model->selectedRow = std::nullopt;
    platform().notifications.post(ShortcutReveal::shortcutRevealRequested);
    sim().settle();
    EXPECT_FALSE(model->selectedRow.get());
    ShortcutReveal::shared().pending = "feather";
    model->pageShown();
    // No settle is needed here: pageShown serves the waiting request before it returns.
    EXPECT_EQ(model->selectedRow.get(), "tool:feather");
}

TEST_F(KeyboardAssignmentsModelTest, EndingAVisitTwiceIsEndingItOnce) {
    auto model = open("clip", true);
    model->expandedGroups = std::set<CommandGroup>{CommandGroup::view};
    model->setRule(ShortcutRule::customized());
    model->setSort(ShortcutSort::key);
    model->groupLimits = std::map<std::string, int>{{"Develop", 60}, {"filter", 90}};
    model->searchLimit = 60;
    model->recent = std::vector<RecentShortcut>{RecentShortcut::command("crop")};
    model->showHint("Hint");
    model->selectedRow = std::string("command:crop");
    // A real save gives the undo history a step to lose; without the assertion below, the later
    // canUndo check could pass on a history that was empty from the start.
    KeyboardAssignments::save(key(40, kCommand, "K"), "crop", defaults());
    sim().settle();
    ASSERT_TRUE(model->undo().canUndo);

    // Closing the panel and leaving the page both end the visit, and both can arrive for the same
    // visit. Each pass sends the two, and the second pass starts from a state that is already
    // cleared.
    for (int i = 0; i < 2; ++i) {
        platform().notifications.post(KeyboardAssignments::panelDidClose);
        model->pageDisappeared();
        sim().settle();
        EXPECT_TRUE(model->groupLimits.get().empty());
        EXPECT_EQ(model->rule(), ShortcutRule::all());
        EXPECT_EQ(model->sort(), ShortcutSort::group);
        EXPECT_EQ(model->searchLimit.get(), 30);
        EXPECT_TRUE(model->recent.get().empty());
        EXPECT_FALSE(model->activeHint());
        EXPECT_FALSE(model->selectedRow.get());
        EXPECT_FALSE(model->undo().canUndo) << "undo never crosses into the previous visit";
        // Search text, filter and open groups outlast the visit; limits, rule, sort, recent rows,
        // hint, selection and undo do not.
        EXPECT_EQ(model->search(), "clip");
        EXPECT_EQ(model->filter(), Filter::all);
        EXPECT_EQ(model->expandedGroups.get(), std::set<CommandGroup>{CommandGroup::view});
    }
}

TEST_F(KeyboardAssignmentsModelTest, AnUndoBringsThePageAndTheHoldKeysInLine) {
    // The services hold the keys they read; the stored ones change behind their backs.
    const std::uint16_t heldWhiteBalance = CorrectionService::whiteBalance().activationKey.get().keyCode;
    const std::int64_t sizeGeneration = BrushSizeScrubController::shared().generation();
    const std::int64_t featherGeneration = BrushSizeScrubController::feather().generation();
    // Written straight to the defaults without telling the services, which therefore go on using
    // their old keys until something makes them reload. Here that is the undo.
    defaults().set("correctionWBKey", PlistValue(12));
    defaults().set("correctionCropKey", PlistValue(15));
    auto model = open();
    KeyboardAssignments::save(key(40, kCommand, "K"), "crop", defaults());
    platform().notifications.post(KeyboardAssignments::didReplaceShortcut);
    sim().settle();
    EXPECT_EQ(model->bindings.get().count("crop"), 1u) << "followed through the notice";
    // Two recent rows with different fates: undoing the save takes away crop's key, so crop
    // leaves, while dust was not touched by that step and stays even though it has no stored key
    // either.
    model->recent = std::vector<RecentShortcut>{RecentShortcut::command("crop"), RecentShortcut::command("dust")};
    model->selectedRow = std::string("command:crop");
    const int revision = model->holdRevision;
    model->undo().undo();
    sim().settle();
    EXPECT_TRUE(model->bindings.get().empty());
    EXPECT_EQ(model->recent.get(), std::vector<RecentShortcut>{RecentShortcut::command("dust")}) << "the removed row leaves";
    EXPECT_FALSE(model->selectedRow.get());
    // One undo raises the revision once, and the generations of the two brush scrubs below also go
    // up by one each.
    EXPECT_EQ(model->holdRevision.get(), revision + 1);
    EXPECT_EQ(heldWhiteBalance, 14);
    EXPECT_EQ(CorrectionService::whiteBalance().activationKey.get().keyCode, 12) << "the stored key read again";
    EXPECT_EQ(CorrectionService::crop().activationKey.get().keyCode, 15);
    // No new value was stored for this service, so the reload leaves it at 13.
    EXPECT_EQ(CorrectionService::shared().activationKey.get().keyCode, 13);
    EXPECT_EQ(BrushSizeScrubController::shared().generation(), sizeGeneration + 1) << "the brush scrubs start afresh";
    EXPECT_EQ(BrushSizeScrubController::feather().generation(), featherGeneration + 1);

    model->undo().redo();
    sim().settle();
    // The redo gives crop its key back, and its row returns at the front, ahead of dust.
    EXPECT_EQ(model->recent.get(), (std::vector<RecentShortcut>{RecentShortcut::command("crop"), RecentShortcut::command("dust")}));

    // After a preset operation the recent rows go.
    model->presetApplyPending = true;
    model->undo().undo();
    sim().settle();
    EXPECT_TRUE(model->recent.get().empty());
    EXPECT_FALSE(model->presetApplyPending.get());
}

TEST_F(KeyboardAssignmentsModelTest, ResetNamesAUserPresetAndUndoBringsEverythingBack) {
    auto model = open();
    auto& presets = KeyboardPresetController::shared();
    // A built-in preset is current here, so the dialog's text has no sentence about a preset.
    // Creating one from the current keys makes it current and adds its name; applying another
    // built-in takes the sentence away again.
    presets.apply("builtin.default");
    auto dialog = model->resetDialog();
    EXPECT_EQ(dialog.title, "Reset keyboard shortcuts?");
    EXPECT_EQ(dialog.detail, "Remove command assignments and remaps? Adjustment-mode keys will be kept.");
    EXPECT_EQ(dialog.confirmLabel, "Reset");
    EXPECT_EQ(dialog.cancelLabel, "Cancel");
    EXPECT_TRUE(dialog.destructive);
    EXPECT_TRUE(dialog.keys.empty());

    auto mine = presets.createFromCurrent("Evening edits");
    EXPECT_EQ(model->resetDialog().detail, "Remove command assignments and remaps? Adjustment-mode keys will be kept. This "
                                           "changes \u201cEvening edits\u201d; Undo brings them back.");
    presets.apply("builtin.two-hands");
    EXPECT_EQ(model->resetDialog().detail, "Remove command assignments and remaps? Adjustment-mode keys will be kept.");

    const auto remap = testing::remap(key(40, kControl, "K"), key(40, kCommand, "K"));
    storeState({{"crop", key(15, kCommand, "R")}}, {remap}, {"crop"});
    defaults().set(KeyboardAssignmentsModel::kCropCommitKey, PlistValue(true));
    defaults().set("correctionWBKey", PlistValue(std::int64_t{2}));
    model->endVisit();
    sim().settle();
    // storeState wrote to the store beneath a model that was already open, so the model has to
    // read it again before the reset works on these rows.
    model->refreshAssignments();
    model->recent = std::vector<RecentShortcut>{RecentShortcut::command("crop")};
    model->resetDialog().confirm();
    // The reset empties the whole stored state and also removes the crop commit setting, which has
    // its own defaults key. The hold key under correctionWBKey is left alone, as the dialog's text
    // promises.
    EXPECT_EQ(stored(), ShortcutStoreState::empty());
    EXPECT_FALSE(defaults().contains(KeyboardAssignmentsModel::kCropCommitKey));
    EXPECT_EQ(defaults().integer("correctionWBKey"), 2) << "hold keys stay";
    EXPECT_TRUE(model->bindings.get().empty());
    EXPECT_TRUE(model->recent.get().empty());
    sim().settle();
    // A single undo must bring back commands, remaps, disabled ids and the crop commit setting
    // together, so the reset has to record them as one step.
    model->undo().undo();
    sim().settle();
    const auto back = stored();
    EXPECT_EQ(back.commands.at("crop"), key(15, kCommand, "R"));
    EXPECT_EQ(back.remaps, std::vector<KeyboardRemap>{remap});
    EXPECT_EQ(back.disabled, std::vector<std::string>{"crop"});
    EXPECT_TRUE(defaults().boolean(KeyboardAssignmentsModel::kCropCommitKey));
}

TEST_F(KeyboardAssignmentsModelTest, ResetNeverLosesUnreadableStoredBytes) {
    // Well-formed JSON whose commands value is a number, not a table of shortcuts. Parsing
    // succeeds and decoding fails, a different case from the broken JSON used in the start-up
    // test.
    const auto unreadable = testing::jsonData("{\"version\": 2, \"commands\": 7}");
    defaults().set(ShortcutStore::kAssignmentsKey, unreadable);
    auto model = open();
    EXPECT_TRUE(model->bindings.get().empty()) << "shown as nothing stored";
    model->resetDialog().confirm();
    EXPECT_TRUE(model->bindings.get().empty());
    // The bytes stay where they were, or are kept aside before anything replaces them.
    const bool inPlace = defaults().object(ShortcutStore::kAssignmentsKey) == std::optional<PlistValue>(unreadable);
    auto backup = defaults().array(ShortcutStore::kUnreadableBackupKey);
    const bool keptAside = backup && std::find(backup->begin(), backup->end(), unreadable) != backup->end();
    EXPECT_TRUE(inPlace || keptAside);
}

TEST_F(KeyboardAssignmentsModelTest, ChangesOfTheObservedSettingsRedrawThePage) {
    auto model = open();
    int announcements = 0;
    auto watch = model->objectWillChange().subscribe([&] { ++announcements; });
    defaults().set("showMenuBarIcon", PlistValue(false));
    sim().settle();
    // The menu bar icon setting is not among the observed ones, so its change must cause neither a
    // new revision nor a redraw.
    EXPECT_EQ(model->observedSettingsRevision(), 0);
    EXPECT_EQ(announcements, 0);
    defaults().set("correctionActivationKeyCode", PlistValue(std::int64_t{2}));
    sim().settle();
    // Each observed key that changes raises the revision by exactly one, from 0 to 1 here and to 2
    // for the feather setting. The number of redraw announcements is left open, so only "more than
    // none" is checked.
    EXPECT_EQ(model->observedSettingsRevision(), 1);
    EXPECT_GT(announcements, 0);
    defaults().set("brushFeatherScrubEnabled", PlistValue(true));
    sim().settle();
    EXPECT_EQ(model->observedSettingsRevision(), 2);
}

// --- Filter ---

TEST_F(KeyboardAssignmentsModelTest, TheSwitchAndTheFilterRules) {
    auto model = open();
    model->expandedGroups = std::set<CommandGroup>{CommandGroup::view};
    model->showHint("Kept");
    model->selectFilter(Filter::mine);
    EXPECT_EQ(model->activeHint(), "Kept") << "the segment already chosen changes nothing";
    model->selectFilter(Filter::all);
    // A real change of segment closes the open groups and hides the hint, unlike the repeated
    // choice above, which returns without touching either.
    EXPECT_TRUE(model->expandedGroups.get().empty());
    EXPECT_FALSE(model->activeHint());
    model->selectFilter(Filter::mine);
    model->expandedGroups = std::set<CommandGroup>{CommandGroup::view};

    EXPECT_EQ(model->filterHelp(), "Filter and sort");
    model->groupLimits = std::map<std::string, int>{{"filter", 120}, {"Develop", 60}};
    model->setRule(ShortcutRule::customized());
    EXPECT_EQ(model->filter(), Filter::all) << "a rule shows every command";
    EXPECT_TRUE(model->expandedGroups.get().empty());
    // A new rule changes which rows the filtered list holds, so its limit of 120 is dropped and it
    // starts again at the default. Develop's 60 belongs to browsing by group and is kept.
    EXPECT_EQ(model->groupLimits.get(), (std::map<std::string, int>{{"Develop", 60}}));
    EXPECT_TRUE(model->filterActive());
    EXPECT_EQ(model->filterHelp(), "Filter and sort (active)");

    model->selectFilter(Filter::mine);
    model->setRule(ShortcutRule::all());
    model->groupLimits = std::map<std::string, int>{{"filter", 120}};
    model->setSort(ShortcutSort::name);
    EXPECT_EQ(model->filter(), Filter::mine) << "a sort leaves the switch";
    EXPECT_TRUE(model->groupLimits.get().empty());

    // The filter menu's "Show everything" puts back exactly the plain pair.
    auto menu = model->filterMenu();
    // Picked by position, so "Show everything" has to remain the last item of the menu. The sort
    // is by name at this point, which gives the item something to put back.
    menu->items.back().perform();
    sim().settle();
    EXPECT_EQ(model->rule(), ShortcutRule::all());
    EXPECT_EQ(model->sort(), ShortcutSort::group);
    EXPECT_EQ(model->filterHelp(), "Filter and sort");
}

TEST_F(KeyboardAssignmentsModelTest, FilterRowsOfRemapsAndCommands) {
    const auto remap = testing::remap(key(40, kControl, "K"), key(40, kCommand, "K"));
    // Same source key as the first remap but another target. One key cannot lead to both, which is
    // what makes the rows clash.
    const auto twin = testing::remap(key(40, kControl, "K"), key(37, kCommand, "L"));
    storeState({{"crop", key(15, kCommand | kShift, "R")}}, {remap, twin});
    auto model = open("", true);
    const std::vector<KeyboardCommand> commands = {KeyboardCommand::builtIn()[0], KeyboardCommand::builtIn()[1],
                                                   KeyboardCommand::builtIn()[14]};  // crop, masking, widget
    auto rows = model->filterRows(commands);
    // Remaps come first, then the commands in the order given: 2 + 3 = 5 rows, so crop is at index
    // 2, masking at 3 and widget at 4.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].title, "\u2303K \u2192 \u2318K");
    EXPECT_EQ(rows[0].keyCode, 40);
    EXPECT_EQ(rows[0].modifiers, kControl);
    EXPECT_TRUE(rows[0].customized);
    EXPECT_TRUE(rows[0].modules.empty());
    EXPECT_TRUE(rows[0].clashing) << "two remaps from ⌃K";
    EXPECT_TRUE(rows[0].duplicate);
    EXPECT_EQ(rows[2].title, model->commandTitle(commands[0])) << "the documented action's title";
    EXPECT_EQ(rows[2].modifiers, kCommand | kShift) << "the stored key";
    EXPECT_TRUE(rows[2].customized);
    EXPECT_EQ(rows[3].title, model->commandTitle(commands[1]));
    EXPECT_EQ(rows[3].keyCode, model->standardShortcut(commands[1])->keyCode) << "the standard key in All commands";
    EXPECT_FALSE(rows[3].customized);
    EXPECT_FALSE(rows[4].keyCode) << "no key at all";

    model->selectFilter(Filter::mine);
    rows = model->filterRows(commands);
    // Masking has only a standard key and widget has none, so both drop out; the two remaps and
    // crop remain, 2 + 1 = 3.
    ASSERT_EQ(rows.size(), 3u) << "Configured lists only what has a stored key";
    EXPECT_EQ(std::get<ShortcutFilterRow::Command>(rows[2].kind).id, "crop");
}

TEST_F(KeyboardAssignmentsModelTest, StandardKeysAreBorrowedAndMovedToTheLayout) {
    auto model = open();
    // The expected key is looked up in the catalog by id, not written out, so the test states
    // where crop's standard key comes from and not which key it is.
    const auto cropRow = [] {
        for (const auto& row : AdobeKeyboardCatalog::commands()) {
            if (row.id == kCropRow) return row;
        }
        return KeyboardCommand();
    }();
    EXPECT_EQ(model->standardShortcut(KeyboardCommand::builtIn()[0]), cropRow.documentedShortcut);
    // A menu entry that has no key of its own: the J checked below can only come from the
    // documented action matched to its path.
    auto clipping = NativeKeyboardMenuEntry{{"View", "Show Clipping"}, std::nullopt, true}.command();
    auto shown = model->standardShortcut(clipping);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->keyName, "J");

    // Switching the layout sends a change that the model must handle before it is asked again,
    // hence the settle. Key codes name positions: on a US keyboard Z is key 6 and Y is key 16, and
    // QWERTZ swaps the two letters.
    ASSERT_TRUE(sim().keyboardInputSources().select(SimulatedKeyboardInputSources::kGerman));
    sim().settle();
    KeyboardCommand undo;
    for (const auto& row : AdobeKeyboardCatalog::commands()) {
        if (row.id == kUndo) undo = row;
    }
    EXPECT_EQ(model->standardShortcut(undo)->keyCode, 16) << "Z sits on key 16 on QWERTZ";
    // The counterpart to the documented row: this entry carries its own key, read as key 6, and
    // must not be moved to the layout a second time.
    auto menuUndo = NativeKeyboardMenuEntry{{"Edit", "Undo"}, key(6, kCommand, "Z"), true}.command();
    EXPECT_EQ(model->standardShortcut(menuUndo)->keyCode, 6) << "a menu command's own key is as Lightroom shows it";
    EXPECT_FALSE(model->standardShortcut(KeyboardCommand::builtIn()[14]));
}

TEST_F(KeyboardAssignmentsModelTest, TitlesAndCategoriesOfTheDocumentedAction) {
    auto model = open();
    const auto& crop = KeyboardCommand::builtIn()[0];
    EXPECT_EQ(model->commandTitle(crop), ShortcutTitleStyle::display("Select the Crop tool (from any module)"));
    EXPECT_EQ(model->commandCategory(crop), "Keys for working in the Develop module");
    const auto& widget = KeyboardCommand::builtIn()[14];
    // No documented action belongs to the widget command, so it falls back on its own title and
    // the app's name as category, where crop takes both from its documented row.
    EXPECT_EQ(model->commandTitle(widget), ShortcutTitleStyle::display("Show / hide widget"));
    EXPECT_EQ(model->commandCategory(widget), "Kestrune");
}

// --- List ---

TEST_F(KeyboardAssignmentsModelTest, ListableCommandsHideWhatNeedsAKeyOfItsOwn) {
    const std::string redundant = "adobe.4a612b11890e85bf735c";
    const std::string unavailable = "adobe.8a7c37e24cd3cfea4402";
    auto model = open();
    KeyboardCommand blank;
    blank.id = "menu.blank";
    blank.title = "   ";
    auto catalog = model->catalog.get();
    catalog.push_back(blank);
    // Adding the two rows by hand makes sure they are in the catalog, so their absence from the
    // list can only be due to filtering. A row that was already there does no harm, since the
    // results are gathered in a set.
    for (const auto& row : AdobeKeyboardCatalog::commands()) {
        if (row.id == redundant || row.id == unavailable) catalog.push_back(row);
    }
    model->catalog = catalog;
    NativeKeyboardMenuMatching::Index index;
    auto listed = [&] {
        std::set<std::string> ids;
        for (const auto& command : model->listableCommands(index)) ids.insert(command.id);
        return ids;
    };
    EXPECT_EQ(listed().count(redundant), 0u);
    EXPECT_EQ(listed().count(unavailable), 0u);
    EXPECT_EQ(listed().count("menu.blank"), 0u);
    // Set on the model itself, without a save, so the catalog stays the same and only the bindings
    // differ between the two rounds of checks.
    model->bindings = AssignedShortcuts{
        {redundant, key(40, kCommand, "K")}, {unavailable, key(37, kCommand, "L")}, {"menu.blank", key(31, kCommand, "O")}};
    EXPECT_EQ(listed().count(redundant), 1u);
    EXPECT_EQ(listed().count(unavailable), 1u);
    EXPECT_EQ(listed().count("menu.blank"), 0u) << "a blank title is never listed";
}

TEST_F(KeyboardAssignmentsModelTest, BrowsingFilteredAndSearchLists) {
    storeState({{"crop", key(15, kCommand | kShift, "R")}, {"widget", key(13, kCommand | kShift, "W")}});
    auto model = open("", true);
    // All commands: a header per group that has rows; only open groups list them.
    auto listed = ids(items(*model));
    EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + 2), (std::vector<std::string>{"label:Custom remaps", "draft"}));
    for (const char* header : {"header:Develop", "header:Library", "header:View and navigation", "header:Other commands",
                               "header:Kestrune Quick Edit"}) {
        EXPECT_TRUE(holds(listed, header)) << header;
    }
    EXPECT_FALSE(holds(listed, "header:Files and export")) << "only menu commands go there, and none was read";
    EXPECT_FALSE(holds(listed, "command:crop"));
    EXPECT_EQ(listed.back(), "spacer");
    // Opening one group adds its rows under its header. It holds more than commands: the
    // quick-edit tools and the fixed keys are listed there too.
    model->expandedGroups = std::set<CommandGroup>{CommandGroup::kestrune};
    listed = ids(items(*model));
    for (const char* row : {"command:widget", "tool:exposure", "tool:feather", "fixed:autoSync", "fixed:fullSync"}) {
        EXPECT_TRUE(holds(listed, row)) << row;
    }

    // Configured: only what has a key, then the quick-edit rows.
    model->selectFilter(Filter::mine);
    listed = ids(items(*model));
    // The full order matters in this view: remaps, then commands with a stored key, then quick
    // edit. Labels replace the group headers, so the rows show although only one group is open.
    EXPECT_EQ(listed, (std::vector<std::string>{"label:Custom remaps", "draft", "label:Lightroom Shortcut Remapping", "command:crop",
                                                "command:widget", "label:Kestrune Quick Edit", "tool:exposure", "tool:wb",
                                                "tool:cropHold", "tool:size", "tool:feather", "fixed:autoSync", "fixed:relative",
                                                "fixed:parameterSync", "fixed:fullSync"}));

    // A sort other than by group is the filtered list, 30 rows at a time.
    model->setSort(ShortcutSort::name);
    // Changing the segment keeps the chosen sort, so All commands also appears as one flat list
    // here and not as groups.
    model->selectFilter(Filter::all);
    auto filtered = items(*model);
    ASSERT_TRUE(std::holds_alternative<ShortcutListItem::Label>(filtered.front().value));
    EXPECT_NE(std::get<ShortcutListItem::Label>(filtered.front().value).title.find(" \u00b7 A\u2013Z"), std::string::npos);
    // Index 0 is the label, 1 to 30 are the rows, 31 is the row that offers more, and one last
    // item closes the list: 33 in all.
    EXPECT_EQ(filtered.size(), 1u + 30u + 1u + 1u);
    EXPECT_EQ(filtered[31].id(), "more:filter");

    // Searching wins over both.
    model->setSearch("  crop ");
    auto found = ids(items(*model));
    EXPECT_TRUE(holds(found, "command:crop"));
    EXPECT_FALSE(holds(found, "draft"));
}

TEST_F(KeyboardAssignmentsModelTest, HoldRowsWhileSearching) {
    auto model = open();
    EXPECT_EQ(model->visibleHolds(), KeyboardAssignmentsModel::holdIDs());
    model->setSearch(" BRUSH ");
    // Matching ignores case and outer spaces, and the hits keep the order of the full list.
    EXPECT_EQ(model->visibleHolds(), (std::vector<std::string>{"size", "feather"}));
    defaults().set("correctionWBKey", PlistValue(std::int64_t{1}));  // S
    // The stored key does not reach the service by itself. Without this reload the service would
    // keep its former key, and the search below would compare against the old label.
    CorrectionService::whiteBalance().reloadActivationKey();
    model->setSearch("s");
    auto holds = model->visibleHolds();
    EXPECT_TRUE(std::find(holds.begin(), holds.end(), "wb") != holds.end()) << "by its key label";
    model->setSearch("\u00a0");
    EXPECT_FALSE(model->isSearching()) << "white space alone is no search";
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

// The page beside a running simulated Lightroom whose menus are read.
class ModelWithLightroomTest : public testing::KeyboardTest {
protected:
    // Lightroom is installed but not started, so a test can check the page before any menus can be
    // read and then choose when they appear.
    ModelWithLightroomTest() {
        sim().session().setTrusted(true, false);
        sim().lightroom().install();
        sim().lightroom().setModule("develop");
    }
};

TEST_F(ModelWithLightroomTest, TheCatalogFollowsTheMenusLightroomPublishes) {
    // The menu item of the documented "Copy Develop settings".
    const std::string findID = NativeKeyboardMenuEntry::idForPath({"Develop", "Copy Settings..."});
    KeyboardAssignments::save(testing::key(3, testing::kCommand, "F"), findID, defaults());
    auto model = KeyboardAssignmentsModel::make();
    model->pageShown();
    sim().settle();
    auto listed = [&] {
        for (const auto& command : model->catalog.get()) {
            if (command.id == findID) return true;
        }
        return false;
    };
    // The key saved above is not enough to bring the command into the catalog; a menu command
    // enters it once its entry has been read.
    EXPECT_FALSE(listed()) << "Lightroom's menus were never read";
    EXPECT_EQ(NativeKeyboardMenuCatalog::shared().message.get(), NativeKeyboardMenuCatalog::kOpenLightroomMessage);

    sim().lightroom().start(true);
    model->pageShown();  // the page asks for the menus again
    sim().settle();
    // Stops the test here if no menus arrived, so that a failed read is not mistaken for a fault
    // in rebuilding the catalog.
    ASSERT_FALSE(NativeKeyboardMenuCatalog::shared().entries.get().empty());
    EXPECT_TRUE(listed()) << "rebuilt from the published entries";
    // The menu item is also matched to its documented action, so the entry found under the menu id
    // is the Adobe row.
    EXPECT_EQ(model->documented.get().at(findID).id, "adobe.fd4d5520605065fe3b36");
}

}  // namespace
}  // namespace kestrune
