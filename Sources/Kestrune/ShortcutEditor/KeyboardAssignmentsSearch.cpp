/*
 * Answers searches in the shortcut editor from a list of entries that is kept between calls. Each
 * search first hashes the commands, bindings, remaps and hold modes into a signature; only when it
 * differs from the stored one, or the list is empty, are the entries built again. The search text
 * is not part of the signature, so typing reuses the same entries.
 */
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"

#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"

#include <functional>

namespace kestrune {
namespace {

// Feeds values, in order, into one hash.
class SearchSignatureHasher {
public:
    // Each step mixes the value into shifted copies of the state so far, so order counts: the same
    // two values fed the other way round give a different result in general. Callers must
    // therefore feed their fields in a fixed order.
    template <class T>
    void combine(const T& value) {
        const std::size_t hash = std::hash<T>{}(value);
        state_ ^= hash + 0x9e3779b97f4a7c15ULL + (state_ << 6) + (state_ >> 2);
    }
    std::size_t finish() const { return state_; }

private:
    std::size_t state_ = 0x51ed270b;
};

}  // namespace

// Must cover whatever can change the entries that `makeSearchEntries` builds. A new field used
// there has to be fed in here too, or a change to it would leave the old entries in use.
std::size_t KeyboardAssignmentsModel::searchSignature(const std::vector<KeyboardCommand>& commands) const {
    SearchSignatureHasher hasher;
    hasher.combine(commands.size());
    hasher.combine(NativeKeyboardMenuCatalog::shared().entries.get().size());
    // The commands themselves: a menu read of the same size in another language or module changes
    // titles and ids, not counts. The display title follows from the title it is made of.
    const auto& table = documented.get();
    for (const auto& command : commands) {
        hasher.combine(command.id);
        auto found = table.find(command.id);
        hasher.combine(found != table.end() ? found->second.title : command.title);
    }
    for (const auto& [id, key] : bindings.get()) {
        hasher.combine(id);
        hasher.combine(key.keyCode);
        hasher.combine(key.modifiers);
    }
    for (const auto& remap : remaps()) {
        hasher.combine(remap.id);
        hasher.combine(remap.enabled);
        // The flag keeps a remap without a note apart from one with an empty note, which would
        // otherwise differ only by the hash of an empty text.
        hasher.combine(remap.note.has_value());
        if (remap.note) hasher.combine(*remap.note);
        hasher.combine(remap.source.keyCode);
        hasher.combine(remap.source.modifiers);
        hasher.combine(remap.target.keyCode);
        hasher.combine(remap.target.modifiers);
    }
    for (const auto& [id, key] : holdModes()) {
        hasher.combine(id);
        hasher.combine(key.keyCode);
    }
    return hasher.finish();
}

std::vector<ShortcutSearch::Entry> KeyboardAssignmentsModel::makeSearchEntries(const std::vector<KeyboardCommand>& commands) const {
    std::vector<ShortcutSearch::Entry> entries;
    // Only a capacity: the remainder allows for hold modes and fixed rows, and more of them would
    // merely cause a reallocation.
    entries.reserve(commands.size() + remaps().size() + 9);
    const auto& stored = bindings.get();
    for (const auto& command : commands) {
        auto key = stored.find(command.id);
        // Commands without a custom key are entered too, so that a search can find them to assign
        // one.
        entries.push_back(ShortcutSearch::Entry::command(
            command.id, commandTitle(command), key != stored.end(), command.title, commandCategory(command),
            command.menuPath.value_or(std::vector<std::string>()),
            key != stored.end() ? std::optional<RecordedShortcut>(key->second) : std::nullopt, standardShortcut(command)));
    }
    for (const auto& remap : remaps()) entries.push_back(ShortcutSearch::Entry::remap(remap));
    for (const auto& [id, key] : holdModes()) {
        entries.push_back(ShortcutSearch::Entry::hold(id, shortcutEnglish(KeyboardAssignments::holdTitle(id)), key.keyCode, key.label()));
    }
    // These rows are not part of the signature, so a change in them alone does not rebuild the
    // list.
    for (const auto& row : fixedShortcuts()) {
        entries.push_back(ShortcutSearch::Entry::role(std::string(toString(row.role)), shortcutEnglish(row.title),
                                                      shortcutEnglish(row.explanation), modifierWord(row.role)));
    }
    return entries;
}

ShortcutSearch::Results KeyboardAssignmentsModel::searchResults(const std::vector<KeyboardCommand>& commands) {
    const std::size_t signature = searchSignature(commands);
    // The check for an empty list forces the first build, whatever signature the index starts
    // with.
    if (signature != searchIndex.signature || searchIndex.entries.empty()) {
        searchIndex.entries = makeSearchEntries(commands);
        searchIndex.signature = signature;
        ++searchIndex.builds;
    }
    return ShortcutSearch::search(search(), searchIndex.entries);
}

}  // namespace kestrune
