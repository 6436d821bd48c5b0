/*
 * Keeps the keyboard assignments as JSON bytes under one defaults key and carries older
 * per-command keys over into that form. Loads pass through a process-wide memo that pairs the last
 * decoded bytes with their state. With no data stored, a load or an update first runs the
 * migration, which writes the new form and retires the older keys it has backed up. Bytes that do
 * not parse load as an empty state and stay in place until an update has something to write.
 * Updates change a copy, never the shared state.
 */
#include "Kestrune/Keyboard/ShortcutStore.hpp"

#include "Kestrune/Keyboard/UnreadableSettingBackup.hpp"
#include "Kestrune/Foundation/ShortcutAction.hpp"
#include "Platform/UserDefaults.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <mutex>

namespace kestrune {
namespace {

using Data = PlistValue::Data;

// The last stored bytes decoded, with their state: the key-action path loads the state several
// times per key press, and the bytes rarely change in between.
class DecodeMemo {
public:
    // Compares the whole bytes, so a value changed by any other route misses the memo and is
    // decoded afresh. The returned pointer stays valid after the memo moves on to another state.
    std::shared_ptr<const LoadedAssignments> find(const Data& bytes) {
        std::lock_guard lock(mutex_);
        if (state_ && bytes_ == bytes) return state_;
        return nullptr;
    }
    void store(const Data& bytes, std::shared_ptr<const LoadedAssignments> state) {
        // Bytes and state change under one lock, so `find` cannot pair new bytes with an old
        // state.
        std::lock_guard lock(mutex_);
        bytes_ = bytes;
        state_ = std::move(state);
    }

private:
    std::mutex mutex_;
    Data bytes_;
    std::shared_ptr<const LoadedAssignments> state_;
};

DecodeMemo& decodeMemo() {
    static DecodeMemo memo;
    return memo;
}

std::shared_ptr<const LoadedAssignments> withEnabled(ShortcutStoreState state) {
    auto loaded = std::make_shared<LoadedAssignments>();
    // Copied before `state` is moved from below; the other order would leave nothing to copy.
    // Disabled ids without a command are simply not found by the erase.
    loaded->enabled = state.commands;
    for (const auto& id : state.disabled) loaded->enabled.erase(id);
    loaded->state = std::move(state);
    return loaded;
}

// Null when the bytes do not read.
std::shared_ptr<const LoadedAssignments> decodeShared(const Data& bytes) {
    if (auto cached = decodeMemo().find(bytes)) return cached;
    // The lock is not held while decoding, so two threads may both decode the same bytes; each
    // gets a complete state. A failure is not remembered, and unreadable bytes are parsed again on
    // every call.
    auto decoded = ShortcutStore::decode(bytes);
    if (!decoded) return nullptr;
    auto shared = withEnabled(std::move(*decoded));
    decodeMemo().store(bytes, shared);
    return shared;
}

std::vector<std::string> sortedUnique(std::vector<std::string> ids) {
    // Sorting comes first because `std::unique` drops only neighbouring duplicates.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Adds the values of `fresh` to an existing backup without replacing anything in it: a key the
// backup holds with another value is kept beside it as "<key> (2)", "<key> (3)" and so on.
PlistValue::Dictionary mergedBackup(PlistValue::Dictionary backup, const PlistValue::Dictionary& fresh) {
    for (const auto& [key, value] : fresh) {
        std::string slot = key;
        // Stops at the first slot that is free or already holds the value, so merging the same
        // values again adds nothing. With "a" = 1 and "a (2)" = 2 in the backup, a fresh "a" = 2
        // changes nothing and "a" = 3 goes to "a (3)".
        for (int copy = 2;; ++copy) {
            auto found = backup.find(slot);
            if (found == backup.end()) {
                backup.emplace(slot, value);
                break;
            }
            if (found->second == value) break;
            slot = key + " (" + std::to_string(copy) + ")";
        }
    }
    return backup;
}

}  // namespace

bool ShortcutStoreState::isDisabled(const std::string& id) const {
    return std::find(disabled.begin(), disabled.end(), id) != disabled.end();
}

void to_json(nlohmann::json& json, const ShortcutStoreState& state) {
    // Starts as an object so that a state without commands writes {}; a default json value would
    // be null, which reading rejects.
    nlohmann::json commands = nlohmann::json::object();
    for (const auto& [id, shortcut] : state.commands) commands[id] = shortcut;
    json = nlohmann::json{
        {"version", state.version},
        {"commands", std::move(commands)},
        {"disabled", state.disabled},
        {"remaps", state.remaps},
    };
}

void from_json(const nlohmann::json& json, ShortcutStoreState& state) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "the assignments must be an object", &json);
    // `at` throws when a key is missing, which is how all four keys are made compulsory.
    const auto& version = json.at("version");
    // Accepts integers only, so 2.0 fails. An unsigned value above the int64 maximum is refused
    // because the conversion below would change it.
    if (!version.is_number_integer() ||
        (version.is_number_unsigned() && version.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        throw nlohmann::json::type_error::create(302, "version must be an integer", &version);
    }
    const auto& commands = json.at("commands");
    // Checked explicitly because `items()` also walks arrays, where the indices would pass for
    // command ids.
    if (!commands.is_object()) throw nlohmann::json::type_error::create(302, "commands must be an object", &commands);
    const auto& disabled = json.at("disabled");
    if (!disabled.is_array()) throw nlohmann::json::type_error::create(302, "disabled must be an array", &disabled);
    const auto& remaps = json.at("remaps");
    if (!remaps.is_array()) throw nlohmann::json::type_error::create(302, "remaps must be an array", &remaps);

    // Filled on the side and moved over at the end, so a throw halfway leaves the caller's state
    // untouched.
    ShortcutStoreState read;
    read.version = version.get<std::int64_t>();
    for (const auto& [id, shortcut] : commands.items()) read.commands.emplace(id, shortcut.get<RecordedShortcut>());
    read.disabled.reserve(disabled.size());
    for (const auto& id : disabled) {
        if (!id.is_string()) throw nlohmann::json::type_error::create(302, "a disabled id must be a string", &id);
        read.disabled.push_back(id.get<std::string>());
    }
    read.remaps.reserve(remaps.size());
    for (const auto& remap : remaps) read.remaps.push_back(remap.get<KeyboardRemap>());
    state = std::move(read);
}

// Syntax errors, missing keys and wrong types all arrive as the library's exception and give none;
// there is no partly read state.
std::optional<ShortcutStoreState> ShortcutStore::decode(const std::vector<std::uint8_t>& data) {
    try {
        return nlohmann::json::parse(data.begin(), data.end()).get<ShortcutStoreState>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> ShortcutStore::encode(const ShortcutStoreState& state) {
    // `dump` throws on strings that are not valid UTF-8, for example in an id.
    try {
        std::string text = nlohmann::json(state).dump();
        return std::vector<std::uint8_t>(text.begin(), text.end());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::shared_ptr<const LoadedAssignments> ShortcutStore::loadAssignments(UserDefaults& defaults) {
    auto stored = defaults.object(kAssignmentsKey);
    // A value of another kind counts as no data and leads to the migration, which keeps that value
    // before replacing it.
    if (!stored || !stored->isData()) {
        // The bytes the migration stored come with their state: the load after it (the first key
        // press, after the launch's load) is served without decoding them.
        auto migrated = withEnabled(migrate(defaults));
        // Read back from the store, since the migration writes nothing when its state does not
        // encode.
        if (auto written = defaults.object(kAssignmentsKey); written && written->isData()) {
            decodeMemo().store(*written->dataValue(), migrated);
        }
        return migrated;
    }
    if (auto loaded = decodeShared(*stored->dataValue())) return loaded;
    return withEnabled(ShortcutStoreState::empty());
}

// Never migrates, unlike a load. Readable bytes land in the memo, so a load that follows need not
// decode them.
bool ShortcutStore::holdsUnreadableData(const UserDefaults& defaults) {
    auto stored = defaults.object(kAssignmentsKey);
    return stored && stored->isData() && !decodeShared(*stored->dataValue());
}

std::shared_ptr<const ShortcutStoreState> ShortcutStore::loadShared(UserDefaults& defaults) {
    auto loaded = loadAssignments(defaults);
    // Points at the inner state but shares ownership of the whole LoadedAssignments, so nothing is
    // copied and the state lives as long as the caller holds it.
    return std::shared_ptr<const ShortcutStoreState>(loaded, &loaded->state);
}

ShortcutStoreState ShortcutStore::load(UserDefaults& defaults) { return *loadShared(defaults); }

// Works in three steps: collect the older values into a state and a backup, encode the state, then
// write and remove in one `setMany`. The collected state is returned even when nothing could be
// stored.
ShortcutStoreState ShortcutStore::migrate(UserDefaults& defaults) {
    const PlistValue::Dictionary all = defaults.dictionaryRepresentation();
    PlistValue::Dictionary backup;
    ShortcutStoreState state;

    auto take = [&](const std::string& key, const PlistValue& value, const std::string& id) {
        // Backed up before parsing, so that a value which is no shortcut survives the removal of
        // its key.
        backup[key] = value;
        if (auto data = value.dataValue()) {
            try {
                auto shortcut = nlohmann::json::parse(data->begin(), data->end()).get<RecordedShortcut>();
                state.commands[id] = shortcut.withModifierKeysOnly();
            } catch (const nlohmann::json::exception&) {
                // Not a shortcut: it stays in the backup only.
            }
        }
    };
    // "keyboard.command." keys first, then the four actions' "shortcut." keys, so that an action's
    // own older key wins when both name it.
    const std::string commandPrefix = kLegacyCommandPrefix;
    const std::string actionPrefix = kLegacyActionPrefix;
    for (const auto& [key, value] : all) {
        if (key.starts_with(commandPrefix)) take(key, value, key.substr(commandPrefix.size()));
    }
    for (const auto& [key, value] : all) {
        if (!key.starts_with(actionPrefix)) continue;
        std::string id = key.substr(actionPrefix.size());
        // Other settings may share this broad prefix; a key whose remainder is no known action is
        // neither backed up nor removed.
        if (shortcutActionFromString(id)) take(key, value, id);
    }

    if (auto found = all.find(kLegacyDisabledKey); found != all.end()) {
        // One element that is not a string rejects the whole list. It then stays out of the
        // backup, and so under its older key.
        if (auto array = found->second.arrayValue();
            array && std::all_of(array->begin(), array->end(), [](const PlistValue& v) { return v.isString(); })) {
            backup[kLegacyDisabledKey] = found->second;
            std::vector<std::string> ids;
            for (const auto& id : *array) ids.push_back(*id.stringValue());
            state.disabled = sortedUnique(std::move(ids));
        }
    }

    if (auto found = all.find(kLegacyRemapsKey); found != all.end()) {
        if (auto data = found->second.dataValue()) {
            backup[kLegacyRemapsKey] = found->second;
            try {
                auto remaps = nlohmann::json::parse(data->begin(), data->end()).get<std::vector<KeyboardRemap>>();
                // Assigned to the state only after the whole list has parsed and been normalised;
                // one bad remap means none is taken. The raw data is in the backup either way.
                for (auto& remap : remaps) {
                    remap.source = remap.source.withModifierKeysOnly();
                    remap.target = remap.target.withModifierKeysOnly();
                }
                state.remaps = std::move(remaps);
            } catch (const nlohmann::json::exception&) {
                state.remaps.clear();
            }
        }
    }

    // Should the state not encode, nothing is written and no older key is removed.
    auto encoded = encode(state);
    if (!encoded) return state;

    PlistValue::Dictionary writes{{kAssignmentsKey, PlistValue(std::move(*encoded))}};
    // A value of another kind under the assignments key is about to be replaced: keep it.
    if (auto replaced = defaults.object(kAssignmentsKey)) {
        UnreadableSettingBackup::keep(defaults, kUnreadableBackupKey, *replaced, writes);
    }

    // Older keys are removed only once their values are safe in the backup. An existing backup is
    // never replaced; what this run read is merged into it.
    bool secured = true;
    if (!backup.empty()) {
        auto existing = defaults.object(kLegacyBackupKey);
        if (!existing) {
            writes[kLegacyBackupKey] = PlistValue(backup);
        } else if (auto dictionary = existing->dictionaryValue()) {
            auto merged = mergedBackup(*dictionary, backup);
            // Written only if the merge added something, which it does not when the same values
            // are migrated again.
            if (merged != *dictionary) writes[kLegacyBackupKey] = PlistValue(std::move(merged));
        } else {
            // A backup that is no dictionary is left alone. The new assignments are still stored,
            // but the older keys stay, as their values have no other home.
            secured = false;
        }
    }
    std::vector<std::string> removals;
    if (secured) {
        // Goes through the values read in this run, not the merged backup, so numbered names such
        // as "<key> (2)" are not taken for settings.
        for (const auto& [key, value] : backup) removals.push_back(key);
    }
    defaults.setMany(writes, removals);
    return state;
}

void ShortcutStore::update(UserDefaults& defaults, const std::function<void(ShortcutStoreState&)>& change) {
    auto stored = defaults.object(kAssignmentsKey);
    std::shared_ptr<const ShortcutStoreState> before;
    bool unreadable = false;
    bool holdsData = stored && stored->isData();
    if (holdsData) {
        if (auto loaded = decodeShared(*stored->dataValue())) {
            before = std::shared_ptr<const ShortcutStoreState>(loaded, &loaded->state);
        } else {
            unreadable = true;
            before = std::make_shared<const ShortcutStoreState>(ShortcutStoreState::empty());
        }
    } else {
        before = std::make_shared<const ShortcutStoreState>(migrate(defaults));
        auto migrated = defaults.object(kAssignmentsKey);
        // Checked again because the migration may have stored nothing; in that case even an
        // unchanged state goes on to be written.
        holdsData = migrated && migrated->isData();
    }

    ShortcutStoreState after = *before;
    change(after);
    // Normalised before the comparison, so reordering or repeating ids is no change against a
    // sorted list. A stored ["b", "a"] does differ from ["a", "b"] and is rewritten even if
    // `change` does nothing.
    after.disabled = sortedUnique(std::move(after.disabled));

    bool unchanged = after.version == before->version && after.commands == before->commands &&
                     after.disabled == before->disabled && after.remaps == before->remaps;
    // Unreadable bytes count as data here, so a change that leaves the empty state empty does not
    // overwrite them.
    if (unchanged && holdsData) return;

    // Set after the comparison, so an older version number alone does not cause a write.
    after.version = 2;
    auto encoded = encode(after);
    if (!encoded) return;
    PlistValue::Dictionary writes{{kAssignmentsKey, PlistValue(std::move(*encoded))}};
    // Unreadable data is about to be overwritten: keep its bytes first.
    if (unreadable) UnreadableSettingBackup::keep(defaults, kUnreadableBackupKey, *stored, writes);
    // The memo is not touched here; the next load sees different bytes and decodes them.
    defaults.setMany(writes);
}

}  // namespace kestrune
