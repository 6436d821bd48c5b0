/*
 * Looks up commands by id, edits the stored key assignments, and picks the command a pressed key
 * should trigger when several share it. Writes go through ShortcutStore::update, which is handed a
 * lambda that edits the state, and reads of assignments go through ShortcutStore::loadAssignments.
 * Hold keys come from CorrectionPreferencePolicy instead. Resolving a key and naming its plug-in
 * action touch no store and work only from their arguments. The one thing kept here between calls
 * is an index into the documented catalog.
 */
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"

#include "Kestrune/Keyboard/AdobeKeyboardCatalog.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "Kestrune/Keyboard/CorrectionPreferencePolicy.hpp"
#include "Kestrune/Keyboard/KeyboardCommand.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Platform/Platform.hpp"
#include "Platform/UserDefaults.hpp"

#include <algorithm>
#include <unordered_map>

namespace kestrune {
namespace {

// The position of the first catalog row with each id.
const std::unordered_map<std::string, std::size_t>& catalogIndex() {
    // Built on the first call and then reused. It stores positions, not commands, so it relies on
    // the catalog keeping its order. emplace ignores an id that is already present, which is what
    // makes the first row win.
    static const std::unordered_map<std::string, std::size_t> index = [] {
        std::unordered_map<std::string, std::size_t> built;
        const auto& commands = AdobeKeyboardCatalog::commands();
        for (std::size_t i = 0; i < commands.size(); ++i) built.emplace(commands[i].id, i);
        return built;
    }();
    return index;
}

bool isStandard(const UserDefaults& defaults) {
    // Compares addresses, so an equal copy of the standard store does not count. The installed
    // check must come first, because it keeps current() from being called when no platform is
    // installed.
    return Platform::isInstalled() && &defaults == &Platform::current().defaults.standard();
}

}  // namespace

std::optional<KeyboardCommand> KeyboardAssignments::command(const std::string& id, UserDefaults& defaults) {
    // A menu id is settled inside this branch and never falls through to the built-in or
    // documented commands, even when it is not found.
    if (KeyboardCommand::isMenuID(id)) {
        if (isStandard(defaults)) {
            const auto& byID = NativeKeyboardMenuCatalog::shared().commandsByID();
            if (auto found = byID.find(id); found != byID.end()) return found->second;
            return std::nullopt;
        }
        for (const auto& entry : NativeKeyboardMenuEntry::saved(defaults)) {
            if (entry.id() == id) return entry.command();
        }
        return std::nullopt;
    }
    // Built-in commands are searched before the catalog, so they would win if an id were in both.
    for (const auto& command : KeyboardCommand::builtIn()) {
        if (command.id == id) return command;
    }
    if (auto found = catalogIndex().find(id); found != catalogIndex().end()) {
        return AdobeKeyboardCatalog::commands()[found->second];
    }
    return std::nullopt;
}

void KeyboardAssignments::save(const std::optional<RecordedShortcut>& shortcut, const std::string& id,
                               UserDefaults& defaults) {
    ShortcutStore::update(defaults, [&](ShortcutStoreState& state) {
        if (shortcut) {
            state.commands[id] = *shortcut;
        } else {
            state.commands.erase(id);
            // The disabled mark goes with the key, so a key assigned to this command later does
            // not inherit an old mark.
            std::erase(state.disabled, id);
        }
    });
}

void KeyboardAssignments::setEnabled(bool enabled, const std::string& id, UserDefaults& defaults) {
    ShortcutStore::update(defaults, [&](ShortcutStoreState& state) {
        if (enabled) {
            // Removes every occurrence of the id, so one enable is enough even if the id was
            // listed more than once.
            std::erase(state.disabled, id);
        } else {
            state.disabled.push_back(id);
        }
    });
}

void KeyboardAssignments::setRemaps(const std::vector<KeyboardRemap>& remaps, UserDefaults& defaults) {
    ShortcutStore::update(defaults, [&](ShortcutStoreState& state) { state.remaps = remaps; });
}

AssignedShortcuts KeyboardAssignments::configured(UserDefaults& defaults, bool includeDisabled) {
    auto loaded = ShortcutStore::loadAssignments(defaults);
    // Returns a copy the caller may change freely; use enabledAssignments to avoid copying.
    return includeDisabled ? loaded->state.commands : loaded->enabled;
}

std::shared_ptr<const AssignedShortcuts> KeyboardAssignments::enabledAssignments(UserDefaults& defaults) {
    auto loaded = ShortcutStore::loadAssignments(defaults);
    // The result points at the enabled map but shares ownership of the whole loaded object, so the
    // map stays valid for as long as the caller holds the pointer.
    return std::shared_ptr<const AssignedShortcuts>(loaded, &loaded->enabled);
}

std::vector<std::pair<std::string, std::uint16_t>> KeyboardAssignments::holdKeys(const UserDefaults& defaults) {
    return {
        {"exposure", CorrectionPreferencePolicy::activationKey(defaults).keyCode},
        {"wb", CorrectionPreferencePolicy::whiteBalanceKey(defaults).keyCode},
        {"cropHold", CorrectionPreferencePolicy::cropKey(defaults).keyCode},
        {"size", CorrectionPreferencePolicy::brushKey(defaults, false).keyCode},
        {"feather", CorrectionPreferencePolicy::brushKey(defaults, true).keyCode},
    };
}

// The ids must match those given by holdKeys; a hold key added there without a line here would
// show its raw id as its title.
std::string KeyboardAssignments::holdTitle(const std::string& id) {
    if (id == "exposure") return "Exposure with pointer movement";
    if (id == "wb") return "White balance with pointer movement";
    if (id == "cropHold") return "Straighten";
    if (id == "size") return "Brush size";
    if (id == "feather") return "Brush feather";
    return id;
}

std::optional<std::string> KeyboardAssignments::sdkAction(const KeyboardCommand& command) {
    // These three are native commands, so KeyboardCommand::sdkAction would return the bare id,
    // such as "crop". They are caught first to send the toggle action instead.
    if (command.id == "crop") return std::string("cropToggle");
    if (command.id == "dust") return std::string("dustToggle");
    if (command.id == "masking") return std::string("maskingToggle");
    return command.sdkAction();
}

std::optional<KeyboardCommand> KeyboardAssignments::resolve(std::vector<KeyboardCommand> candidates,
                                                            const AssignedShortcuts& assigned,
                                                            const std::optional<std::string>& module,
                                                            const std::optional<std::string>& tool) {
    if (candidates.empty()) return std::nullopt;
    // Sorting by id makes the result independent of the order in which candidates arrive. For
    // "widget" and "crop", "crop" is tried first; "widget" wins only if its scope matches and that
    // of "crop" does not, and if neither matches "crop" is returned.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const KeyboardCommand& a, const KeyboardCommand& b) { return a.id < b.id; });
    if (candidates.size() < 2) return candidates.front();
    for (const auto& candidate : candidates) {
        if (candidate.scope(assigned).matches(module, tool)) return candidate;
    }
    return candidates.front();
}

}  // namespace kestrune
