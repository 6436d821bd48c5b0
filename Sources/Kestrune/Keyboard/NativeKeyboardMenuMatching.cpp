/*
 * Finds the menu rows that stand for a documented command by comparing titles, and tells whether
 * the command's documented key is usable beside those menus. A command title is widened with
 * aliases and translations into a set of comparison forms, and a row matches when its last title
 * is in that set. The free functions walk a list of rows, while Index arranges the rows by title
 * and key once and answers from that. shortcutChoices uses the same matching to list the commands
 * that answer to a key, without offering the same action twice.
 */
#include "Kestrune/Keyboard/NativeKeyboardMenuMatching.hpp"
#include "Kestrune/Foundation/MenuTitleForm.hpp"

#include "Kestrune/Foundation/KeyboardLayoutInfo.hpp"
#include "Kestrune/Foundation/KeyboardToolToggle.hpp"
#include "Kestrune/Foundation/TextMemo.hpp"
#include "Kestrune/Keyboard/AdobeKeyboardTranslations.hpp"

#include <cctype>
#include <unordered_map>

namespace kestrune {
namespace {

// The title variant sets by command title.
TextMemo<std::shared_ptr<const NativeKeyboardMenuMatching::TitleSet>>& titleCache() {
    // Sets are kept by title alone, so commands with equal titles share one whatever their ids.
    static TextMemo<std::shared_ptr<const NativeKeyboardMenuMatching::TitleSet>> instance;
    return instance;
}

std::string upper(std::string_view text) {
    std::string result(text);
    // The cast is required because toupper is undefined for negative values other than EOF, which
    // bytes above 0x7F can be where char is signed.
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// Matching looks at the last title and not at the menu above it, so two items named "HDR" in
// different menus both match.
std::string lastPart(const NativeKeyboardMenuEntry& row) { return row.path.empty() ? std::string() : row.path.back(); }

bool inTitles(const NativeKeyboardMenuMatching::TitleSet& titles, const NativeKeyboardMenuEntry& row) {
    return titles.count(MenuTitleForm::comparison(lastPart(row))) != 0;
}

// The documented key on the current keyboard layout.
std::uint16_t localizedCode(const RecordedShortcut& documented) { return KeyboardLayoutInfo::localized(documented).keyCode; }

// Serves as an identity for shortcutChoices, where paths that differ merely in what the comparison
// form ignores must come out equal. It is separate from the hashed entry id, which uses another
// title form.
std::string joinedPathForms(const std::vector<std::string>& path) {
    std::string joined;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 0) joined += '/';
        joined += MenuTitleForm::comparison(path[i]);
    }
    return joined;
}

}  // namespace

// A key must equal the command's title character for character, while the aliases are folded
// before use and may vary in ways the comparison form ignores. Several aliases can match several
// rows at once, and two matches make a command ambiguous, so an alias that is too general can take
// a documented key out of use.
const std::unordered_map<std::string, std::vector<std::string>>& NativeKeyboardMenuMatching::aliases() {
    static const std::unordered_map<std::string, std::vector<std::string>> table = {
        {"Open catalog", {"Open Catalog"}},
        {"Import photos from disk", {"Import Photos and Video"}},
        {"Open Preferences", {"Preferences"}},
        {"Open Catalog Settings", {"Catalog Settings"}},
        {"Export selected photo(s)", {"Export"}},
        {"Export with previous settings", {"Export with Previous"}},
        {"Open plug-in manager", {"Plug-in Manager"}},
        {"Edit in Photoshop", {"Edit in Adobe Photoshop", "Edit in Adobe Photoshop 2026"}},
        {"Copy Develop settings", {"Copy Settings"}},
        {"Paste Develop settings", {"Paste Settings"}},
        {"Sync settings", {"Synchronize Settings", "Sync Settings"}},
        {"Sync settings bypassing Synchronize Settings dialog box", {"Sync Settings (No Dialog)"}},
        {"Reset all settings", {"Reset", "Reset Settings"}},
        {"Reset crop", {"Reset Crop"}},
        {"Select the Crop tool (from any module)", {"Crop Overlay", "Crop"}},
        {"Select the Spot Removal tool", {"Remove", "Spot Removal"}},
        {"Select White Balance tool (from any module)", {"White Balance Selector"}},
        {"Select the Adjustment Brush tool (from any module)", {"Adjustment Brush", "Brush"}},
        {"Select the Graduated Filter tool", {"Linear Gradient", "Graduated Filter"}},
        {"Create a Radial filter", {"Radial Gradient", "Radial Filter"}},
        {"Create a Luminance filter", {"Luminance Range"}},
        {"Create a color range", {"Color Range"}},
        {"Open / close Masking", {"Masking"}},
        {"Convert to grayscale", {"Convert to Black & White", "Black & White"}},
        {"Show/hide all panels", {"Show All Panels", "Hide All Panels", "Toggle All Panels"}},
        {"Show/hide side panels", {"Show Side Panels", "Hide Side Panels", "Toggle Side Panels"}},
        {"Show/hide toolbar", {"Show Toolbar", "Hide Toolbar"}},
        {"Show/hide Filmstrip", {"Show Filmstrip", "Hide Filmstrip"}},
        {"Enter Library Grid view", {"Grid"}},
        {"Enter Library Loupe view", {"Loupe"}},
        {"Enter Library Compare view", {"Compare"}},
        {"Enter Library Survey view", {"Survey"}},
        {"Open Reference view", {"Reference View"}},
        {"Toggle HDR view", {"HDR"}},
        {"Create virtual copy (Library and Develop module only)", {"Create Virtual Copy"}},
        {"Show in Explorer/Finder (Library and Develop module only)", {"Show in Finder"}},
        {"Rename photo (in Library module)", {"Rename Photo", "Rename Photos"}},
        {"Delete rejected photo(s)", {"Delete Rejected Photos"}},
        {"Print selected photo", {"Print"}},
        {"Open Page Setup dialog box", {"Page Setup"}},
        {"Open Print Settings dialog box", {"Print Settings"}},
        {"Group into stack", {"Group into Stack"}},
        {"Unstack", {"Ungroup Stack"}},
        {"Toggle stack", {"Expand Stack", "Collapse Stack"}},
        {"Move to top of stack", {"Move to Top of Stack"}},
        {"Flag photo as a pick", {"Flagged"}},
        {"Flag photo as a reject", {"Rejected"}},
        {"Unflag photo", {"Unflagged"}},
        {"Create a new collection in the Library module", {"Create Collection"}},
        {"Save Quick Collection", {"Save Quick Collection"}},
        {"Clear Quick Collection", {"Clear Quick Collection"}},
        {"Copy metadata", {"Copy Metadata"}},
        {"Paste metadata", {"Paste Metadata"}},
        {"Save metadata to file", {"Save Metadata to File"}},
        {"Create a new snapshot", {"New Snapshot"}},
        {"Create a new preset", {"New Preset", "Create Preset"}},
        {"Match total exposures", {"Match Total Exposures"}},
        {"HDR merge", {"HDR"}},
        {"Pano merge", {"Panorama"}},
        {"View Before only", {"Before Only"}},
        {"View Before and After left/right", {"Before / After"}},
        {"Display current module shortcuts", {"Library Module Shortcuts", "Develop Module Shortcuts"}},
    };
    return table;
}

std::shared_ptr<const NativeKeyboardMenuMatching::TitleSet> NativeKeyboardMenuMatching::titles(
    const KeyboardCommand& command) {
    if (auto cached = titleCache().find(command.title)) return *cached;
    std::vector<std::string> variants{command.title};
    if (auto found = aliases().find(command.title); found != aliases().end()) {
        variants.insert(variants.end(), found->second.begin(), found->second.end());
    }
    // The count is fixed before the loop because the loop appends to the same list. The Crop
    // command starts with its title and two aliases, so three names are looked up, and the
    // translations added behind them are not translated again.
    const std::size_t named = variants.size();
    for (std::size_t i = 0; i < named; ++i) {
        if (const auto* translations = AdobeKeyboardTranslations::find(variants[i])) {
            variants.insert(variants.end(), translations->begin(), translations->end());
        }
    }
    auto set = std::make_shared<TitleSet>();
    // Folded with the same function as the row titles, since the sets are compared by plain string
    // equality. Variants that fold alike become one.
    for (const auto& variant : variants) set->insert(MenuTitleForm::comparison(variant));
    std::shared_ptr<const TitleSet> result = std::move(set);
    titleCache().store(command.title, result);
    return result;
}

// Decides by the name of the key, not its code, so the keyboard layout plays no part. Modifiers
// must be exactly equal: Command-Z and Shift-Command-Z are reserved, but Control-Command-Z is not.
// Reserved keys skip the conflict checks.
bool NativeKeyboardMenuMatching::isReservedDocumentedKey(const RecordedShortcut& key) {
    const std::string name = upper(key.keyName);
    constexpr std::uint64_t command = RecordedShortcut::kCommand;
    constexpr std::uint64_t shiftCommand = RecordedShortcut::kShift | RecordedShortcut::kCommand;
    constexpr std::uint64_t optionCommand = RecordedShortcut::kOption | RecordedShortcut::kCommand;
    if (name == "Z") return key.modifiers == command || key.modifiers == shiftCommand;
    if (name == "R") return key.modifiers == shiftCommand;
    if (name == "S") return key.modifiers == shiftCommand || key.modifiers == optionCommand;
    return false;
}

// Rows come back in their given order, and rows with equal titles are all returned, because
// callers take more than one as a sign of ambiguity.
std::vector<NativeKeyboardMenuEntry> NativeKeyboardMenuMatching::matches(const KeyboardCommand& command,
                                                                         const std::vector<NativeKeyboardMenuEntry>& rows) {
    auto titleSet = titles(command);
    std::vector<NativeKeyboardMenuEntry> found;
    for (const auto& row : rows) {
        if (NativeKeyboardMenuEntry::isLightroomPath(row.path) && inTitles(*titleSet, row)) found.push_back(row);
    }
    return found;
}

bool NativeKeyboardMenuMatching::conflicts(const KeyboardCommand& command, const std::vector<NativeKeyboardMenuEntry>& rows) {
    // A command with an action of its own or a fixed menu path does not depend on title matching,
    // and one without a documented key has nothing that could clash.
    if (command.sdkAction() || command.menuPath || !command.documentedShortcut) return false;
    const RecordedShortcut& documented = *command.documentedShortcut;
    if (isReservedDocumentedKey(documented) || command.contextualDevelopTools()) return false;
    // The documented key is translated to the current layout first, as the rows are compared by
    // key code.
    const std::uint16_t code = localizedCode(documented);
    std::size_t count = matches(command, rows).size();
    // Two matching rows leave open which one is meant, so the command counts as conflicting. A
    // single match is the command's own row, and whatever key it shows is no conflict. With no
    // match, any row that uses the documented key is taken to be a different command.
    if (count >= 2) return true;
    if (count == 1) return false;
    for (const auto& row : rows) {
        if (!row.shortcut || !NativeKeyboardMenuEntry::isLightroomPath(row.path)) continue;
        if (row.shortcut->keyCode == code && row.shortcut->modifiers == documented.modifiers) return true;
    }
    return false;
}

std::size_t NativeKeyboardMenuMatching::Index::KeyHash::operator()(const Key& key) const {
    // The key code fills the top 16 bits, so code 6 without modifiers gives 0x0006000000000000,
    // and modifier bits below bit 48 do not mix with it. Equal hashes of different keys are told
    // apart by comparison.
    return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(key.code) << 48) ^ key.modifiers);
}

// An empty index still has storage, so the other methods read it without testing for null.
NativeKeyboardMenuMatching::Index::Index() : storage_(std::make_shared<Storage>()) {}

NativeKeyboardMenuMatching::Index::Index(const std::vector<NativeKeyboardMenuEntry>& rows) {
    auto storage = std::make_shared<Storage>();
    storage->rows.reserve(rows.size());
    for (const auto& row : rows) {
        // Filtering here lets the lookups below skip the path check that the list versions make
        // for every row.
        if (!NativeKeyboardMenuEntry::isLightroomPath(row.path)) continue;
        // Taken before the row is appended, so it is the index the row is about to get.
        const std::size_t position = storage->rows.size();
        storage->rows.push_back(row);
        storage->byTitle[MenuTitleForm::comparison(lastPart(row))].push_back(position);
        // The set records that a key is in use, not by which row. That is enough because it is
        // consulted after the command is known to have no row of its own.
        if (row.shortcut) storage->keys.insert(Key{row.shortcut->keyCode, row.shortcut->modifiers});
    }
    storage_ = std::move(storage);
}

std::size_t NativeKeyboardMenuMatching::Index::size() const { return storage_->rows.size(); }

// Goes from titles to rows, so the result is grouped by title instead of following menu order. A
// row is filed under one form and the titles are distinct, so no row appears twice.
std::vector<NativeKeyboardMenuEntry> NativeKeyboardMenuMatching::Index::matches(const KeyboardCommand& command) const {
    std::vector<NativeKeyboardMenuEntry> found;
    if (storage_->rows.empty()) return found;
    for (const auto& title : *titles(command)) {
        auto rows = storage_->byTitle.find(title);
        if (rows == storage_->byTitle.end()) continue;
        for (std::size_t position : rows->second) found.push_back(storage_->rows[position]);
    }
    return found;
}

// Gives the size of what matches would return without copying rows.
std::size_t NativeKeyboardMenuMatching::Index::matchCount(const KeyboardCommand& command) const {
    if (storage_->rows.empty()) return 0;
    std::size_t count = 0;
    for (const auto& title : *titles(command)) {
        auto rows = storage_->byTitle.find(title);
        if (rows != storage_->byTitle.end()) count += rows->second.size();
    }
    return count;
}

// Applies the reserved-key, ambiguity and taken-key rules without asking about actions or menu
// paths, which conflicts and shortcutChoices test for themselves. If Command-E is documented, no
// row matches the command and another item shows Command-E, the answer is true; if one row
// matches, it is false.
bool NativeKeyboardMenuMatching::Index::keyConflicts(const KeyboardCommand& command) const {
    if (!command.documentedShortcut) return false;
    const RecordedShortcut& documented = *command.documentedShortcut;
    if (isReservedDocumentedKey(documented) || command.contextualDevelopTools()) return false;
    if (storage_->rows.empty()) return false;
    const std::uint16_t code = localizedCode(documented);
    std::size_t count = matchCount(command);
    if (count >= 2) return true;
    if (count == 1) return false;
    return storage_->keys.count(Key{code, documented.modifiers}) != 0;
}

bool NativeKeyboardMenuMatching::Index::conflicts(const KeyboardCommand& command) const {
    if (command.sdkAction() || command.menuPath) return false;
    return keyConflicts(command);
}

// Filters the candidates in their given order and then removes those that stand for an action
// already offered. The first of such a group is the one kept, so the order of the candidates
// decides which form the user sees.
std::vector<KeyboardCommand> NativeKeyboardMenuMatching::Index::shortcutChoices(
    const RecordedShortcut& key, const std::vector<KeyboardCommand>& candidates,
    const std::function<std::vector<RecordedShortcut>(const KeyboardCommand&)>& effectiveKeys) const {
    std::vector<KeyboardCommand> offered;
    std::unordered_set<std::string> identities;
    for (const auto& candidate : candidates) {
        if (candidate.unavailableReason) continue;
        // Compares the first six characters; a shorter id is simply unequal.
        const bool adobe = candidate.id.compare(0, 6, "adobe.") == 0;
        if (!candidate.native && !candidate.menuPath && !adobe) continue;
        const std::optional<std::string> action = candidate.sdkAction();
        // Only commands that rest on their documented key alone can lose it to a menu item; those
        // with an action or a menu path pass.
        if (!action && !candidate.menuPath && keyConflicts(candidate)) continue;
        bool hasKey = false;
        // Without this function no candidate is found to have the key, and the result is empty.
        if (effectiveKeys) {
            for (const auto& effective : effectiveKeys(candidate)) {
                if (effective.keyCode == key.keyCode && effective.modifiers == key.modifiers) {
                    hasKey = true;
                    break;
                }
            }
        }
        if (!hasKey) continue;
        if (candidate.menuPath && !NativeKeyboardMenuEntry::isSelectablePath(*candidate.menuPath)) continue;

        // The most specific identity wins: tool, then action, then menu path, then the command's
        // own id. The prefixes keep a tool and a menu path of the same text apart. A command with
        // id "crop" and one titled "Select the Crop tool (from any module)" without a menu path
        // share a tool identity, so the later one is left out.
        std::string identity;
        if (auto tool = assignedCommand(candidate)) {
            identity = "tool:" + std::string(toString(*tool));
        } else if (action) {
            identity = "action:" + *action;
        } else if (candidate.menuPath) {
            identity = "menu:" + joinedPathForms(*candidate.menuPath);
        } else {
            const bool special = candidate.documentedShortcut && isReservedDocumentedKey(*candidate.documentedShortcut);
            std::vector<NativeKeyboardMenuEntry> found;
            // Reserved and contextual commands are not looked up, so they keep their own id even
            // if a menu row has their title.
            if (!candidate.contextualDevelopTools() && !special) found = matches(candidate);
            // A command with one matching row takes that row's identity, so it and the menu
            // command for the same path are offered once. With no row or several, the action is
            // not settled and the command stands for itself.
            identity = found.size() == 1 ? "menu:" + joinedPathForms(found.front().path) : candidate.id;
        }
        // Recorded after the filters have passed, so a refused candidate does not block a later
        // one with the same identity.
        if (!identities.insert(identity).second) continue;
        offered.push_back(candidate);
    }
    return offered;
}

}  // namespace kestrune
