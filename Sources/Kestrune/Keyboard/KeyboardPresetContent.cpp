/*
 * Moves a keyboard setup between the user defaults, a value in memory and JSON. capture reads the
 * live settings into a value and write replaces the live settings by one, with resolved in between
 * to move menu commands onto the ids of the present menu rows. Two comparisons serve callers that
 * follow live changes: fingerprint is a quick hash of the stored values, and sameKeys then tells
 * whether a change really altered the setup. JSON reading accepts hold entries under any key, and
 * write is where the foreign ones are dropped.
 */
#include "Kestrune/Keyboard/KeyboardPresetContent.hpp"
#include "Kestrune/Foundation/MenuTitleForm.hpp"

#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuMatching.hpp"
#include "Kestrune/Keyboard/KeyboardCommand.hpp"
#include "Kestrune/Keyboard/ShortcutStoreSnapshot.hpp"
#include "Platform/UserDefaults.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <set>

namespace kestrune {
namespace {

// Guards write: hold entries read from JSON can carry any key, and without this test they could
// set unrelated user defaults.
bool isHoldKey(const std::string& key) {
    const auto& names = ShortcutStoreSnapshot::holdKeyNames;
    return std::find(names.begin(), names.end(), key) != names.end();
}

// Lightroom's menu rows now, with each row's id and normalised last title worked out once.
struct MenuRows {
    // Does the id and title work up front because resolved looks up many paths against the same
    // rows.
    explicit MenuRows(const std::vector<NativeKeyboardMenuEntry>& catalog) : entries(catalog) {
        for (const auto& entry : catalog) {
            ids.push_back(entry.id());
            lastTitles.push_back(entry.path.empty() ? std::nullopt
                                                    : std::optional(MenuTitleForm::comparison(entry.path.back())));
        }
    }
    // Borrowed, not copied, so the catalog must outlive this object. The two vectors below run
    // parallel to it: index i is the same row in all three.
    const std::vector<NativeKeyboardMenuEntry>& entries;
    std::vector<std::string> ids;
    std::vector<std::optional<std::string>> lastTitles;  // none for an empty path
};

// The id that a stored menu path leads to: its own id when the catalog is empty or holds it;
// otherwise the id of the one row whose last title is a variant of the path's last title.
std::optional<std::string> resolveMenuID(const std::vector<std::string>& path, const MenuRows& rows) {
    // The id is worked out from the path itself, not taken from the key the path was stored under.
    // With an empty catalog there is nothing to check it against, so it is accepted as it is.
    std::string id = NativeKeyboardMenuEntry::idForPath(path);
    if (rows.entries.empty() || std::find(rows.ids.begin(), rows.ids.end(), id) != rows.ids.end()) return id;
    // Must come before path.back() below, which is undefined for an empty vector.
    if (path.empty()) return std::nullopt;
    std::set<std::string> variants;
    for (const auto& variant : KeyboardCommand::menuTitleVariants(path.back())) {
        // Variants get the same normal form as the rows' last titles, so the set lookup compares
        // like with like.
        variants.insert(MenuTitleForm::comparison(variant));
    }
    std::optional<std::size_t> candidate;
    for (std::size_t i = 0; i < rows.entries.size(); ++i) {
        if (!rows.lastTitles[i] || !variants.count(*rows.lastTitles[i])) continue;
        // A second hit makes the choice ambiguous. If two submenus both end in a matching "Reset",
        // neither is taken and the caller keeps the old id.
        if (candidate) return std::nullopt;
        candidate = i;
    }
    if (!candidate) return std::nullopt;
    return rows.ids[*candidate];
}

// Feeds a value's kind and contents into a running hash.
class Hasher {
public:
    // std::hash promises equal results only within one run of the program, so the final value must
    // not be stored and compared later.
    void addBytes(std::string_view bytes) { mix(std::hash<std::string_view>{}(bytes) ^ (bytes.size() * 0x9E3779B97F4A7C15ULL)); }
    void addNumber(std::uint64_t value) { mix(std::hash<std::uint64_t>{}(value)); }
    // A number for the kind goes in ahead of the contents, so equal bytes of different kinds part
    // ways: the text "ab" starts with 0x13, data holding the same two bytes with 0x14. Arrays and
    // dictionaries recurse.
    void addValue(const PlistValue& value) {
        if (auto flag = value.boolValue()) {
            addNumber(std::uint64_t{0x10} + (*flag ? 1 : 0));
        } else if (auto integer = value.integerValue()) {
            addNumber(std::uint64_t{0x11});
            addNumber(static_cast<std::uint64_t>(*integer));
        } else if (auto real = value.realValue()) {
            addNumber(std::uint64_t{0x12});
            // The bytes of the double are hashed, not its numeric value, so 0.0 and -0.0 count as
            // different.
            addBytes(std::string_view(reinterpret_cast<const char*>(real), sizeof(double)));
        } else if (auto text = value.stringValue()) {
            addNumber(std::uint64_t{0x13});
            addBytes(*text);
        } else if (auto data = value.dataValue()) {
            addNumber(std::uint64_t{0x14});
            addBytes(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
        } else if (auto date = value.dateValue()) {
            addNumber(std::uint64_t{0x15});
            const double seconds = date->secondsSinceReferenceDate();
            addBytes(std::string_view(reinterpret_cast<const char*>(&seconds), sizeof(double)));
        } else if (auto array = value.arrayValue()) {
            addNumber(std::uint64_t{0x16});
            // The size fixes where a nested array ends. [[a], b] feeds the sizes 2 and 1, [[a, b]]
            // the sizes 1 and 2, though the items that follow are the same.
            addNumber(std::uint64_t{array->size()});
            for (const auto& item : *array) addValue(item);
        } else if (auto dictionary = value.dictionaryValue()) {
            addNumber(std::uint64_t{0x17});
            addNumber(std::uint64_t{dictionary->size()});
            for (const auto& [key, item] : *dictionary) {
                addBytes(key);
                addValue(item);
            }
        }
    }
    std::uint64_t value() const { return hash_; }

private:
    // The old state takes part in each step, so the order of the calls matters. Overflow of the
    // unsigned arithmetic wraps, as intended for a hash.
    void mix(std::uint64_t value) {
        hash_ ^= value + 0x9E3779B97F4A7C15ULL + (hash_ << 6) + (hash_ >> 2);
        hash_ *= 0xFF51AFD7ED558CCDULL;
    }
    std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

// Drops order and repeats: {"crop", "dust", "crop"} and {"dust", "crop"} give the same set.
std::set<std::string> idSet(const std::vector<std::string>& ids) { return {ids.begin(), ids.end()}; }

}  // namespace

KeyboardPresetContent KeyboardPresetContent::capture(UserDefaults& defaults) {
    KeyboardPresetContent content;
    content.store = ShortcutStore::load(defaults);

    // Paths are kept only for menu commands that the setup assigns or disables, not for the whole
    // menu.
    std::set<std::string> menuIDs;
    for (const auto& [id, shortcut] : content.store.commands) {
        if (KeyboardCommand::isMenuID(id)) menuIDs.insert(id);
    }
    for (const auto& id : content.store.disabled) {
        if (KeyboardCommand::isMenuID(id)) menuIDs.insert(id);
    }
    if (!menuIDs.empty()) {
        for (const auto& entry : NativeKeyboardMenuEntry::saved(defaults)) {
            std::string id = entry.id();
            // An id without a saved row gets no path, and resolved then leaves that command under
            // the id it has.
            if (menuIDs.count(id)) content.menuPaths[id] = entry.path;
        }
    }

    for (const char* key : ShortcutStoreSnapshot::holdKeyNames) {
        auto stored = defaults.object(key);
        if (!stored) continue;
        // A value left out here is also missing when this content is written, and write then
        // removes its key.
        if (auto value = PresetValue::fromPlist(*stored)) content.hold.emplace(key, std::move(*value));
    }
    // Presence is checked first to keep "not set" apart from false: an absent option makes write
    // remove the key, false makes it store false.
    if (defaults.contains(ShortcutStoreSnapshot::kCropCommitOnRepeatKey)) {
        content.cropCommitOnRepeat = defaults.boolean(ShortcutStoreSnapshot::kCropCommitOnRepeatKey);
    }
    return content;
}

bool KeyboardPresetContent::write(UserDefaults& defaults) const {
    // Only these three fields are carried over; the version of the stored state is not. Encoding
    // happens before anything is written, so a failure leaves the live settings whole.
    ShortcutStoreState state;
    state.commands = store.commands;
    state.disabled = store.disabled;
    state.remaps = store.remaps;
    auto encoded = ShortcutStore::encode(state);
    if (!encoded) return false;

    PlistValue::Dictionary writes{{ShortcutStoreSnapshot::kAssignmentsKey, PlistValue(std::move(*encoded))}};
    for (const auto& [key, value] : hold) {
        if (isHoldKey(key)) writes[key] = value.plist();
    }
    if (cropCommitOnRepeat) writes[ShortcutStoreSnapshot::kCropCommitOnRepeatKey] = PlistValue(*cropCommitOnRepeat);

    // Each key goes either into the writes or into the removals. Without the removals, a hold key
    // set by the previous preset would stay in force under one that does not mention it.
    std::vector<std::string> removals;
    for (const char* key : ShortcutStoreSnapshot::fixedKeys) {
        if (!writes.count(key)) removals.emplace_back(key);
    }
    for (const char* key : ShortcutStoreSnapshot::holdKeyNames) {
        if (!writes.count(key)) removals.emplace_back(key);
    }
    defaults.setMany(writes, removals);
    return true;
}

KeyboardPresetContent KeyboardPresetContent::resolved(const std::vector<NativeKeyboardMenuEntry>& catalog) const {
    KeyboardPresetContent copy = *this;
    copy.menuPaths.clear();
    if (menuPaths.empty()) return copy;
    const MenuRows rows(catalog);
    // Walks this object's paths, since those of the copy are already cleared.
    for (const auto& [oldID, path] : menuPaths) {
        bool assigned = copy.store.commands.count(oldID) > 0;
        if (!assigned && !copy.store.isDisabled(oldID)) continue;
        auto newID = resolveMenuID(path, rows);
        // A path that leads nowhere keeps its old id, so the shortcut is not lost and can still be
        // stored.
        if (!newID || *newID == oldID) continue;
        if (assigned) {
            // Copied out first because erase destroys the map's element. A shortcut already under
            // the new id is replaced by this one.
            auto shortcut = copy.store.commands.at(oldID);
            copy.store.commands.erase(oldID);
            copy.store.commands[*newID] = std::move(shortcut);
        }
        // This may leave an id in the list twice, which sameKeys ignores.
        std::replace(copy.store.disabled.begin(), copy.store.disabled.end(), oldID, *newID);
    }
    return copy;
}

// Used instead of == because captured content may carry menu paths and a resolved copy has none,
// so the two would differ even with the same keys.
bool KeyboardPresetContent::sameKeys(const KeyboardPresetContent& other) const {
    return store.commands == other.store.commands && idSet(store.disabled) == idSet(other.store.disabled) &&
           store.remaps == other.store.remaps && hold == other.hold && cropCommitOnRepeat == other.cropCommitOnRepeat;
}

std::uint64_t KeyboardPresetContent::fingerprint(const UserDefaults& defaults) {
    Hasher hasher;
    auto assignments = defaults.object(ShortcutStoreSnapshot::kAssignmentsKey);
    if (const auto* data = assignments ? assignments->dataValue() : nullptr) {
        hasher.addNumber(1);
        hasher.addBytes(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    } else {
        hasher.addNumber(0);
    }
    // The 1 or 0 marks a key as set or unset and so ties each value to its place. With two keys,
    // only the first set to x feeds 1, x, 0 and only the second feeds 0, 1, x.
    auto addKey = [&](const char* key) {
        if (auto value = defaults.object(key)) {
            hasher.addNumber(1);
            hasher.addValue(*value);
        } else {
            hasher.addNumber(0);
        }
    };
    for (const char* key : ShortcutStoreSnapshot::holdKeyNames) addKey(key);
    addKey(ShortcutStoreSnapshot::kCropCommitOnRepeatKey);
    return hasher.value();
}

KeyboardPresetContent KeyboardPresetContent::withModifierKeysOnly() const {
    KeyboardPresetContent copy = *this;
    for (auto& [id, shortcut] : copy.store.commands) shortcut = shortcut.withModifierKeysOnly();
    // Both ends of a remap are reduced, the key pressed and the key it stands for. Hold values are
    // left as they are.
    for (auto& remap : copy.store.remaps) {
        remap.source = remap.source.withModifierKeysOnly();
        remap.target = remap.target.withModifierKeysOnly();
    }
    return copy;
}

void to_json(nlohmann::json& json, const KeyboardPresetContent& content) {
    // Starts as an object because a default JSON value is null, and an empty map would be written
    // as null instead of {}.
    nlohmann::json hold = nlohmann::json::object();
    for (const auto& [key, value] : content.hold) hold[key] = value;
    nlohmann::json menuPaths = nlohmann::json::object();
    for (const auto& [id, path] : content.menuPaths) menuPaths[id] = path;
    json = nlohmann::json{{"store", content.store}, {"menuPaths", std::move(menuPaths)}, {"hold", std::move(hold)}};
    if (content.cropCommitOnRepeat) json["cropCommitOnRepeat"] = *content.cropCommitOnRepeat;
}

void from_json(const nlohmann::json& json, KeyboardPresetContent& content) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "preset content must be an object", &json);
    auto present = [&](const char* key) -> const nlohmann::json* {
        auto found = json.find(key);
        return found == json.end() || found->is_null() ? nullptr : &*found;
    };
    // Everything is gathered here and moved out at the end, so a throw halfway leaves the caller's
    // content untouched.
    KeyboardPresetContent read;
    if (const auto* store = present("store")) read.store = store->get<ShortcutStoreState>();
    if (const auto* paths = present("menuPaths")) {
        if (!paths->is_object()) throw nlohmann::json::type_error::create(302, "menuPaths must be an object", paths);
        for (const auto& [id, path] : paths->items()) {
            if (!path.is_array()) throw nlohmann::json::type_error::create(302, "a menu path must be an array", &path);
            std::vector<std::string> titles;
            for (const auto& title : path) {
                if (!title.is_string()) throw nlohmann::json::type_error::create(302, "a menu title must be a string", &title);
                titles.push_back(title.get<std::string>());
            }
            read.menuPaths.emplace(id, std::move(titles));
        }
    }
    if (const auto* hold = present("hold")) {
        if (!hold->is_object()) throw nlohmann::json::type_error::create(302, "hold must be an object", hold);
        for (const auto& [key, value] : hold->items()) read.hold.emplace(key, value.get<PresetValue>());
    }
    if (const auto* flag = present("cropCommitOnRepeat")) {
        // Strict on purpose: 0 or 1 is not taken for a Boolean.
        if (!flag->is_boolean()) throw nlohmann::json::type_error::create(302, "cropCommitOnRepeat must be a Boolean", flag);
        read.cropCommitOnRepeat = flag->get<bool>();
    }
    content = std::move(read);
}

}  // namespace kestrune
