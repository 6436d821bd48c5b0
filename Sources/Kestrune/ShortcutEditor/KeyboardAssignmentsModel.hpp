#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedIfChanged.hpp"
#include "CorrectionCore/PublishedValue.hpp"
#include "CorrectionCore/ScrubActivationKey.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuMatching.hpp"
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Keyboard/KeyboardCommand.hpp"
#include "Kestrune/Keyboard/KeyboardRemap.hpp"
#include "Kestrune/Keyboard/ShortcutConflict.hpp"
#include "Kestrune/Keyboard/ShortcutEditRules.hpp"
#include "Kestrune/Keyboard/ShortcutFilterModel.hpp"
#include "Kestrune/Keyboard/ShortcutListItem.hpp"
#include "Kestrune/Keyboard/ShortcutSearch.hpp"
#include "Kestrune/Keyboard/ShortcutUndoController.hpp"
#include "Kestrune/Recorder/ShortcutDialog.hpp"
#include "Kestrune/Foundation/ModifierRole.hpp"
#include "Kestrune/ShortcutEditor/CommandGroup.hpp"
#include "Kestrune/ShortcutEditor/ShortcutPageContext.hpp"
#include "Platform/ApplicationHost.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/PlistValue.hpp"
#include "Platform/RunLoop.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kestrune {

class KeyboardPresetController;
class NativeKeyboardMenuCatalog;
struct ShortcutRecorder;

// What the source key of a remap draft will do: go to a Lightroom command instead, or make the remap.
struct DraftAssignment {
    std::optional<std::string> commandID;  // absent: the remap
    static DraftAssignment command(std::string id) { return {std::move(id)}; }
    static DraftAssignment remap() { return {}; }
    bool operator==(const DraftAssignment&) const = default;
};

// A pending removal: a remap's, or a command's custom key.
struct ShortcutDeletion {
    std::variant<Uuid, std::string> target;
    static ShortcutDeletion remap(const Uuid& id) { return {id}; }
    static ShortcutDeletion command(std::string id) { return {std::move(id)}; }
    bool operator==(const ShortcutDeletion&) const = default;
};

// What a command's row shows and allows, worked out from the page's state.
struct CommandRowState {
    std::optional<std::string> reason;  // why no key can be given to it
    bool assignable = true;
    // On unless switched off; a command without a key is always on (it has no switch).
    bool enabled = true;
    std::optional<RecordedShortcut> key;
    std::optional<RecordedShortcut> standardKey;
    std::optional<std::string> hint;     // what a click on its key field explains instead
    std::optional<std::string> placeholder;  // "Set key" while enabled
    std::string keyHelp;                 // the key's label, or "Assign"
    bool keyFieldEnabled = true;
    bool hasSwitch = false;              // the switch and the remove button, only with a key
    bool nameDimmed = false;
    // The other owner named by the clash badge, when one is shown.
    std::optional<std::string> clashWith;
    bool operator==(const CommandRowState&) const = default;
};

// What a remap's row shows, worked out from the page's state.
struct RemapRowState {
    std::string sourceLabel;  // the English labels of the two keys
    std::string targetLabel;
    std::string note;         // empty without a note
    bool enabled = true;
    double opacity = 1;       // of the key fields and the description
    std::optional<std::string> hint;  // what a click on a disabled field explains
    // The other owner named by the clash badge, when one is shown.
    std::optional<std::string> clashWith;
};

// One of the four fixed rows of the modifier roles.
struct FixedShortcut {
    std::string title;
    ModifierRole role;
    std::string explanation;
};

// The spare room kept at the end of the editor's list while a group closes.
class ScrollRoomModel : public ObservableObject {
public:
    PublishedIfChanged<double> room{*this, 0};

    // On every scroll step: the room shrinks to the part of the end spacer still in view, given the
    // spacer's upper edge in the list (none while the spacer is not in a window) and the lower edge of
    // the visible part. Never raises the room; ignores changes of less than half a point.
    void trim(std::optional<double> spacerTop, double visibleBottom);
};

// The shortcut editor page as a model: every piece of its state, how it follows the stored keyboard
// settings, Lightroom's menus and the undo history while it is open, and what it offers its rows: the
// listable commands, the list items (search, browsing or filtered), the filter rows, standard keys and
// titles, the search index, and every question it asks (reset, remap conflicts, Lightroom commands,
// moves). The view draws it and forwards the user's actions. Main thread.
class KeyboardAssignmentsModel : public ObservableObject, public std::enable_shared_from_this<KeyboardAssignmentsModel> {
public:
    enum class Filter { mine, all };  // "Configured", "All commands"

    // The search entries and the signature of the inputs they were built from.
    struct SearchIndexCache {
        std::size_t signature = 0;
        std::vector<ShortcutSearch::Entry> entries;
        int builds = 0;  // how often the entries were built
    };

    static constexpr int kListStep = 30;
    static constexpr double kHintSeconds = 5;
    static constexpr double kRevealDelay = 0.25;
    static constexpr const char* kFilterScope = "filter";
    static constexpr const char* kCropCommitKey = "keyboard.cropCommitOnRepeat";
    static constexpr const char* kNoMatch = "No commands match this filter.";
    // The hold ids in the editor's order.
    static const std::vector<std::string>& holdIDs();
    // The four fixed rows in the order auto sync, relative adjustment, parameter sync, full sync.
    static const std::vector<FixedShortcut>& fixedShortcuts();
    // The ten settings whose changes redraw the page's hold and brush rows.
    static const std::vector<std::string>& observedSettings();

    // A page with the search text and the Configured/All choice to start with; it starts following
    // the stored settings, the menus and the undo history at once.
    static std::shared_ptr<KeyboardAssignmentsModel> make(std::string initialSearch = "", bool showsAllCommands = false);
    ~KeyboardAssignmentsModel() override;

    // --- State ---
    PublishedIfChanged<std::optional<std::string>> selectedRow{*this, std::nullopt};
    PublishedIfChanged<std::string> draftNote{*this, std::string()};
    PublishedIfChanged<std::set<std::string>> approvedNativeIDs{*this, {}};
    // The question shown over the page; a new one replaces it.
    PublishedValue<std::optional<ShortcutDialog>> dialog{*this, std::nullopt};
    PublishedIfChanged<int> fixedRevision{*this, 0};
    PublishedIfChanged<bool> presetApplyPending{*this, false};
    PublishedIfChanged<std::vector<RecentShortcut>> recent{*this, {}};
    PublishedIfChanged<std::vector<KeyboardCommand>> catalog{*this, {}};
    PublishedIfChanged<std::map<std::string, KeyboardCommand>> documented{*this, {}};
    PublishedIfChanged<std::set<CommandGroup>> expandedGroups{*this, {}};
    PublishedIfChanged<std::optional<CommandGroup>> fadingGroup{*this, std::nullopt};
    PublishedIfChanged<bool> groupBusy{*this, false};
    PublishedIfChanged<double> viewportHeight{*this, 0};
    const std::shared_ptr<ScrollRoomModel> scrollRoom = std::make_shared<ScrollRoomModel>();
    SearchIndexCache searchIndex;
    PublishedIfChanged<int> searchLimit{*this, kListStep};
    PublishedIfChanged<std::map<std::string, int>> groupLimits{*this, {}};
    PublishedIfChanged<std::optional<std::string>> revealTarget{*this, std::nullopt};
    PublishedIfChanged<AssignedShortcuts> bindings{*this, {}};
    PublishedIfChanged<std::optional<RecordedShortcut>> source{*this, std::nullopt};
    PublishedIfChanged<std::optional<RecordedShortcut>> target{*this, std::nullopt};
    PublishedIfChanged<std::optional<DraftAssignment>> draftChoice{*this, std::nullopt};
    PublishedIfChanged<std::optional<ShortcutConflict>> sourceReplacement{*this, std::nullopt};
    PublishedIfChanged<std::set<std::string>> disabledCommands{*this, {}};
    PublishedIfChanged<int> holdRevision{*this, 0};
    PublishedIfChanged<std::map<std::string, ShortcutConflict>> standing{*this, {}};
    PublishedIfChanged<std::set<std::string>> duplicates{*this, {}};

    // Fields whose changes have reactions: set them through their setters.
    const std::string& search() const { return search_.get(); }
    // Hides the hint and starts the search results at 30 again when the text changes.
    void setSearch(std::string text);
    const std::optional<std::string>& activeHint() const { return activeHint_.get(); }
    // Restarts the hint's 5 s expiry.
    void setActiveHint(std::optional<std::string> hint);
    const std::vector<KeyboardRemap>& remaps() const { return remaps_.get(); }
    // Re-reads the standing conflicts and duplicates when the list changes.
    void setRemaps(std::vector<KeyboardRemap> remaps);
    Filter filter() const { return filter_.get(); }
    // Switches the Configured/All choice; "All commands" starts with every group closed.
    void selectFilter(Filter filter);
    const ShortcutRule& rule() const { return rule_.get(); }
    // A new rule shows the filtered list from 30 rows, switching to All commands unless it is `all`.
    void setRule(ShortcutRule rule);
    ShortcutSort sort() const { return sort_.get(); }
    void setSort(ShortcutSort sort);

    ShortcutUndoController& undo() { return *undo_; }
    KeyboardPresetController& presets();
    NativeKeyboardMenuCatalog& menu();
    // Raised whenever one of the observed hold and brush settings changed.
    int observedSettingsRevision() const { return observedSettingsRevision_; }

    // --- Page context for the rows ---
    static constexpr bool englishOnly = true;
    // The same hint again hides it; another one shows.
    void toggleHint(const std::string& hint);
    void showHint(const std::string& hint) { setActiveHint(hint); }
    void showDialog(const ShortcutDialog& question) { dialog = question; }
    // What the rows inside the page read: English only, the selection of `selectedRow`, the hint
    // toggle, the notice (a shown hint) and the question slot `dialog`. The actions hold the page
    // weakly and do nothing once it is gone.
    ShortcutPageContext context();

    // --- Lifecycle ---
    void pageShown();
    void pageDisappeared() { endVisit(); }
    void refreshAssignments();
    void rebuildCatalog(const std::vector<KeyboardCommand>& menuCommands);
    void consumeRevealRequest();
    void applyRestoredState();
    // Back to the start of a visit: limits, rule, sort, recent rows, hint and selection; the undo
    // history restarts. Twice is the same as once.
    void endVisit();
    // "Reset keyboard shortcuts?", naming a user preset that the reset changes.
    ShortcutDialog resetDialog();

    // --- List ---
    bool isSearching() const;
    // The catalog commands the list may show: a title, and a stored key or else none of redundant,
    // unavailable or ambiguous in the current menus.
    std::vector<KeyboardCommand> listableCommands(const NativeKeyboardMenuMatching::Index& menuIndex) const;
    // The hold ids shown: all five, or while searching those whose title or key label holds the text.
    std::vector<std::string> visibleHolds() const;
    // The hold ids with their current keys.
    std::vector<std::pair<std::string, ScrubActivationKey>> holdModes() const;
    // The search results, the browsing list, or the filtered list of these commands.
    std::vector<ShortcutListItem> listItems(const std::vector<KeyboardCommand>& commands,
                                            const NativeKeyboardMenuMatching::Index& menuIndex);

    // --- Filter ---
    bool filterActive() const;
    // "Filter and sort (active)" or "Filter and sort".
    std::string filterHelp() const;
    // The filter menu for the current rule and sort; its choices set them.
    std::shared_ptr<Menu> filterMenu();
    // The remaps' rows, then the commands' rows (commands without a stored key only in All commands).
    std::vector<ShortcutFilterRow> filterRows(const std::vector<KeyboardCommand>& commands) const;
    // A command's standard key on the current layout (four commands borrow a documented key).
    std::optional<RecordedShortcut> standardShortcut(const KeyboardCommand& command) const;
    std::string commandTitle(const KeyboardCommand& command) const;
    std::string commandCategory(const KeyboardCommand& command) const;

    // --- Search ---
    ShortcutSearch::Results searchResults(const std::vector<KeyboardCommand>& commands);
    std::size_t searchSignature(const std::vector<KeyboardCommand>& commands) const;
    std::vector<ShortcutSearch::Entry> makeSearchEntries(const std::vector<KeyboardCommand>& commands) const;

    // --- Keys Lightroom uses, free keys ---
    // The Lightroom commands the key invokes in Lightroom now.
    std::vector<KeyboardCommand> nativeChoices(const RecordedShortcut& key) const;
    // Why `candidate` cannot take the other owner's place while `taking` is assigned; none when free.
    std::optional<std::string> freeKeyReason(const RecordedShortcut& candidate, const RecordedShortcut& taking) const;
    // The key picker of a question that keeps both assignments: a pressed key is checked with the
    // page's `freeKeyReason` for `taking`, and `apply` runs with the accepted key; a page that is
    // gone takes no key.
    static ShortcutDialog::KeyPicker freeKeyPicker(std::weak_ptr<KeyboardAssignmentsModel> page, const RecordedShortcut& taking,
                                                   std::function<void(KeyboardAssignmentsModel&, const RecordedShortcut&)> apply);

    // --- Remap questions ---
    void showIdenticalKeysDialog(const RecordedShortcut& key);
    static ShortcutDialog systemKeyTargetDialog(const RecordedShortcut& key);
    // Asks about a target key's conflict; false (nothing shown) when the key is free.
    bool showTargetConflict(const RecordedShortcut& key, const std::optional<Uuid>& remapID, std::function<void()> confirm);
    ShortcutDialog keyConflictDialog(const RecordedShortcut& key, const ShortcutConflict& conflict, KeyRole role,
                                     std::function<void()> confirm, std::optional<ShortcutDialog::Alternative> alternative);
    ShortcutDialog keepBothDialog(const ShortcutConflict& conflict, const RecordedShortcut& taking, std::function<void()> then);
    ShortcutDialog lightroomCommandDialog(const RecordedShortcut& key, const KeyboardCommand& command,
                                          std::function<void(std::optional<DraftAssignment>)> chose);
    static ShortcutDialog keyTakenNotice();

    // --- Groups ---
    static constexpr double kGroupFade = 0.28;
    static constexpr double kCloseDone = 0.30;  // the fade and a little more
    static constexpr double kOpenDone = 0.31;
    static constexpr double kRoomMargin = 80;
    // Opens a closed group or closes an open one; ignored while searching or while a toggle is under
    // way. Under reduce motion it acts at once. `firstRow` is the id of the group's first row.
    void toggleGroup(CommandGroup group, const std::optional<std::string>& firstRow);
    // Keeps room at the end of the list for a closing group: at least the viewport less 80.
    void reserveRoomForClosing();
    // The last step of a toggle: no longer busy, the first row unselected, a recorder's focus dropped.
    void finishGroupToggle(const std::optional<std::string>& firstRow);
    // Show-more: 30 more rows of the scope (a group's title or "filter"), or of the search results.
    void showMore(const std::optional<std::string>& scope);
    // The opacity of a row of the group with this title (none: a row of no group).
    double fadeOpacity(const std::optional<std::string>& groupTitle) const;
    // A group's header is expanded while searching or open, and lit while expanded and not fading.
    bool headerExpanded(CommandGroup group) const;
    bool headerLit(CommandGroup group) const;
    // "Expanded" or "Collapsed".
    std::string headerAccessibilityValue(CommandGroup group) const;
    // Set by the view: takes the keyboard focus from a shortcut recorder in the key window.
    std::function<void()> resignRecorderFocus;

    // --- Command and fixed rows ---
    CommandRowState commandRowState(const KeyboardCommand& command, const NativeKeyboardMenuMatching::Index& menuIndex) const;
    // A key recorded in a command's row: stored, and the command switched on.
    void recordCommandKey(const std::string& id, const RecordedShortcut& key);
    // The switch of a command's row: off at once; on unless its key now clashes, which asks first.
    void toggleCommand(const KeyboardCommand& command);
    // "Remove shortcut?" for a command's custom key (and its standard key beside it).
    void requestDeletion(const KeyboardCommand& command, const RecordedShortcut& key);
    void confirmDeletion(const ShortcutDeletion& target, std::vector<std::string> keys, std::string detail);
    // Removes the assignment and every recent item of it.
    void deleteShortcut(const ShortcutDeletion& target);
    // "This key is used twice": removes this row's assignment on confirmation.
    ShortcutDialog clashDialog(const ShortcutDeletion& target, std::vector<std::string> keys, const std::string& other);
    bool fixedEnabled(ModifierRole role) const;
    void toggleFixed(ModifierRole role);

    // --- Remap rows ---
    // Two keys are the same key when their key codes and modifier flags are equal (names aside).
    static bool sameKey(const RecordedShortcut& a, const RecordedShortcut& b) {
        return a.keyCode == b.keyCode && a.modifiers == b.modifiers;
    }
    static constexpr const char* kTurnOnHint = "Turn on this assignment to edit it.";
    static constexpr double kOffOpacity = 0.48;
    RemapRowState remapRowState(const KeyboardRemap& remap) const;
    // The recorder of a remap row's source key (it asks about conflicts and defers a confirmed
    // replacement to `editRemapKey`) or target key (every key goes to `editRemapKey`, which asks).
    ShortcutRecorder remapRecorder(const KeyboardRemap& remap, KeyRole role);
    // Checks a changed key of a stored remap and stores it, or asks a question whose answers call
    // this again. A remap no longer stored is left alone.
    void editRemapKey(const Uuid& id, const std::optional<RecordedShortcut>& newSource,
                      const std::optional<RecordedShortcut>& newTarget,
                      const std::optional<ShortcutConflict>& replacement = std::nullopt, bool replacementApproved = false);
    // Stores the remap's note, trimmed; a blank text removes it.
    void saveNote(const std::string& text, const Uuid& id);
    // True when the remap may be switched on now; otherwise asks about its source key's conflict.
    bool enabledKeepingConflict(const KeyboardRemap& remap);
    void applyEnabled(bool enabled, const Uuid& id);
    // The switch of a remap's row: off at once; on unless its source key clashes, which asks first.
    void toggleRemap(const KeyboardRemap& remap);
    // "Remove shortcut?" for the whole remap (either key field's clear button, or its trash button).
    void requestDeletion(const KeyboardRemap& remap);
    // "This key is used twice" for a remap whose row shows the clash badge.
    void showRemapClash(const KeyboardRemap& remap);

    // --- Remap draft ---
    static constexpr const char* kDraftNoteHint = "Enter two different shortcuts to edit the description.";
    static constexpr const char* kCommandNamedHint = "Lightroom sets the name of this command.";
    // Why the draft cannot be added yet; none when it is ready.
    std::optional<std::string> draftPairHint() const;
    // Why the draft's description cannot be edited now; none when it can (a draft that gives the
    // source key to a Lightroom command has no description of its own).
    std::optional<std::string> draftNoteHint() const;
    // Accepts the key as the draft's source, or asks about its conflict or the Lightroom commands on
    // it; the answers call this again with what was approved.
    void setDraftSource(const RecordedShortcut& key, const std::optional<ShortcutConflict>& approved = std::nullopt,
                        const std::set<std::string>& nativeIDs = {});
    // Drops the source and its approvals; the target, choice and note stay.
    void clearDraftSource();
    // Drops the target and its choice.
    void clearDraftTarget();
    // Accepts the key as the draft's target, or asks first.
    void setDraftTarget(const RecordedShortcut& key, bool approved = false, std::optional<DraftAssignment> choice = std::nullopt,
                        bool decided = false);
    // Re-checks the draft against the stored state and Lightroom's menus, writes it as a remap or as
    // the key of the chosen Lightroom command, and starts a new draft.
    void saveRemap(std::optional<DraftAssignment> as = std::nullopt);
    // "Override Lightroom shortcut?" for a source key Lightroom uses for `commands`.
    ShortcutDialog overrideLightroomDialog(const RecordedShortcut& key, const std::vector<KeyboardCommand>& commands,
                                           const std::optional<ShortcutConflict>& approved);
    // Puts an edited assignment first among the recent changes.
    void remember(const RecentShortcut& item);
    // The note trimmed of white space and line breaks; none when nothing is left.
    static std::optional<std::string> normalizedNote(const std::string& note);

private:
    KeyboardAssignmentsModel(std::string initialSearch, bool showsAllCommands);
    void start();
    void loadStoredState();
    void followMenu();
    void followUndo();
    void followSettings();

    PublishedIfChanged<std::string> search_{*this, std::string()};
    PublishedIfChanged<std::optional<std::string>> activeHint_{*this, std::nullopt};
    PublishedIfChanged<std::vector<KeyboardRemap>> remaps_{*this, {}};
    PublishedIfChanged<Filter> filter_{*this, Filter::mine};
    PublishedIfChanged<ShortcutRule> rule_{*this, ShortcutRule::all()};
    PublishedIfChanged<ShortcutSort> sort_{*this, ShortcutSort::group};

    std::unique_ptr<ShortcutUndoController> undo_;
    TimerHandle hintTimer_;
    std::vector<ObserverHandle> observers_;
    std::vector<NativeKeyboardMenuEntry> seenEntries_;
    int seenRevision_ = 0;
    std::vector<std::optional<PlistValue>> seenSettings_;
    int observedSettingsRevision_ = 0;
};

}  // namespace kestrune
