/*
 * Keeps the list of presets and the active one in step with the live keyboard settings. apply
 * writes a preset to the user defaults; syncWithLive goes the other way and puts live edits into
 * the active preset, or into a new copy when that one is built in. lastStored_ remembers the
 * stored list that memory reflects, and lastFingerprint_ the live settings already dealt with. The
 * editing operations first take in a list stored by someone else, then change the list and the
 * active id, and finish with persist. All of them share this state without a lock, and
 * notifications are delivered on the main queue.
 */
#include "Kestrune/Keyboard/KeyboardPresetController.hpp"

#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/Keyboard/UnreadableSettingBackup.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/UserDefaults.hpp"
#include "Platform/Uuid.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace kestrune {
namespace {

constexpr std::string_view kCopySuffix = " copy";

// The random part keeps presets apart even when their names or contents are equal.
std::string newUserID() { return KeyboardPresetController::kUserPrefix + Uuid::random().string(); }

// The stored list, without built-in ids; none when the value is not a JSON array of presets.
std::optional<std::vector<KeyboardPreset>> decodeList(const PlistValue& stored) {
    const auto* data = stored.dataValue();
    if (!data) return std::nullopt;
    try {
        auto json = nlohmann::json::parse(data->begin(), data->end());
        if (!json.is_array()) return std::nullopt;
        // One preset that does not read makes the whole list unreadable, so load treats it as such
        // instead of silently dropping an entry.
        auto presets = json.get<std::vector<KeyboardPreset>>();
        // find looks through the user's list before the built-in one, so a stored preset with a
        // built-in id would hide the real one.
        std::erase_if(presets, [](const KeyboardPreset& preset) { return preset.isBuiltIn(); });
        return presets;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<PlistValue::Data> encodeList(const std::vector<KeyboardPreset>& presets) {
    try {
        // dump throws on text that is not valid UTF-8; persist then leaves the stored list alone.
        std::string text = nlohmann::json(presets).dump();
        return PlistValue::Data(text.begin(), text.end());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

KeyboardPresetController::KeyboardPresetController(UserDefaults& defaults, Catalog catalog, bool observe)
    : defaults_(defaults), catalog_(std::move(catalog)), self_(std::make_shared<KeyboardPresetController*>(this)) {
    if (!catalog_) {
        catalog_ = [&defaults] { return NativeKeyboardMenuEntry::saved(defaults); };
    }
    load();
    if (observe) {
        auto& center = Platform::current().notifications;
        // Handlers hold only a weak handle to the controller, so a notification that arrives after
        // its destruction finds nothing and does nothing.
        std::weak_ptr<KeyboardPresetController*> weak = self_;
        auto handler = [weak](const Notification&) {
            if (auto self = weak.lock()) (*self)->scheduleSync();
        };
        observers_.push_back(center.addObserver(kUserDefaultsDidChangeNotification, nullptr, DeliveryQueue::main, handler));
        observers_.push_back(
            center.addObserver(KeyboardAssignments::didReplaceShortcut, nullptr, DeliveryQueue::main, handler));
    }
    syncWithLive();
}

KeyboardPresetController::~KeyboardPresetController() {
    auto& center = Platform::current().notifications;
    for (const auto& observer : observers_) center.removeObserver(observer);
}

KeyboardPresetController& KeyboardPresetController::shared() {
    static SharedInstance<KeyboardPresetController> instance;
    // The empty Catalog makes the constructor fall back to the menu rows saved in the defaults.
    return instance.get([] {
        return std::make_shared<KeyboardPresetController>(Platform::current().defaults.standard(), Catalog{}, true);
    });
}

std::string_view KeyboardPresetController::message(ImportFailure failure) {
    switch (failure) {
        case ImportFailure::notAPresetFile:
            return "This is not a Kestrune keyboard preset.";
        case ImportFailure::newerFormat:
            return "This preset comes from a newer Kestrune. Update Kestrune and try again.";
    }
    // Reached only by a value that none of the cases handles.
    return "This is not a Kestrune keyboard preset.";
}

void KeyboardPresetController::load() {
    auto stored = defaults_.object(kPresetsKey);
    // Must be set before persist below: persist compares the stored value with this one, and a
    // stale value would send it back into load.
    lastStored_ = stored;
    lastStoredUnreadable_ = false;
    if (stored) {
        if (auto decoded = decodeList(*stored)) {
            userPresets = std::move(*decoded);
        } else {
            lastStoredUnreadable_ = true;
        }
    }

    // Also false for a value that did not read and for an empty stored list, because the callers
    // start from an empty list. The live settings then become the first preset, so the user's keys
    // are kept.
    if (!userPresets->empty()) {
        std::string active = defaults_.string(kActiveKey).value_or(userPresets->front().id);
        // The stored active id may name a preset that is gone; the first one steps in.
        if (!find(active)) active = userPresets->front().id;
        activeID = active;
    } else {
        KeyboardPreset first{newUserID(), kDefaultName, std::nullopt, KeyboardPresetContent::capture(defaults_)};
        activeID = first.id;
        userPresets = std::vector<KeyboardPreset>{std::move(first)};
        persist();
    }
    lastFingerprint_ = KeyboardPresetContent::fingerprint(defaults_);
}

void KeyboardPresetController::syncWithLive() {
    // During writeLive the active id still names the previous preset, so following now would put
    // the new keys into the wrong one.
    if (applying_) return;
    std::uint64_t fingerprint = KeyboardPresetContent::fingerprint(defaults_);
    // The cheap way out for defaults changes that have nothing to do with the keyboard.
    if (fingerprint == lastFingerprint_ && find(activeID)) return;
    reloadIfStoredChanged();
    // Recorded even if nothing is taken in below, so the same live state is not examined again on
    // each notification.
    lastFingerprint_ = fingerprint;
    // Stored assignments that do not read would capture as nothing assigned: nothing is taken into
    // a preset until they read again.
    if (ShortcutStore::holdsUnreadableData(defaults_)) return;

    KeyboardPresetContent live = KeyboardPresetContent::capture(defaults_);
    const auto rows = catalog_();
    auto active = preset(activeID);
    // The preset is resolved first because the live settings use the present menu ids. Equal keys
    // mean that only the stored form changed.
    if (active && active->content.resolved(rows).sameKeys(live)) return;

    auto& presets = userPresets.get();
    auto own = std::find_if(presets.begin(), presets.end(), [&](const KeyboardPreset& p) { return p.id == activeID.get(); });
    // For one of the user's presets the edit goes straight into its content; id, name and summary
    // stay.
    if (own != presets.end()) {
        auto index = static_cast<std::size_t>(own - presets.begin());
        userPresets.modify([&](std::vector<KeyboardPreset>& list) { list[index].content = std::move(live); });
        persist();
        return;
    }

    // From here the active preset is built in or gone. A preset that already matches is made
    // active before a new one is created, so undoing an edit by hand can lead back to a built-in
    // one.
    auto matches = [&](const KeyboardPreset& candidate) { return candidate.content.resolved(rows).sameKeys(live); };
    for (const auto* list : {&userPresets.get(), &KeyboardPreset::builtIns()}) {
        auto found = std::find_if(list->begin(), list->end(), matches);
        if (found != list->end()) {
            activeID = found->id;
            persist();
            return;
        }
    }

    // With "Default" active and one key changed, the result is "Default copy", or "Default copy 2"
    // if that name is taken.
    std::string base = active ? active->name : std::string(kDefaultName);
    KeyboardPreset made{newUserID(), uniqueName(base + std::string(kCopySuffix)), std::nullopt, std::move(live)};
    std::string name = made.name;
    activeID = made.id;
    append(std::move(made));
    persist();
    notice = "Saved as \u201C" + name + "\u201D.";
}

bool KeyboardPresetController::writeLive(const KeyboardPresetContent& content) {
    applying_ = true;
    bool written = content.write(defaults_);
    // The notification caused by this write then finds a known fingerprint and does not take it
    // for a user's edit.
    if (written) lastFingerprint_ = KeyboardPresetContent::fingerprint(defaults_);
    applying_ = false;
    return written;
}

void KeyboardPresetController::apply(const std::string& id) {
    reloadIfStoredChanged();
    // A copy, since find's pointer would not survive a change of the list.
    auto chosen = preset(id);
    if (!chosen) return;
    // If the assignments cannot be encoded, the live settings and the active preset both stay as
    // they were.
    if (!writeLive(chosen->content.resolved(catalog_()))) return;
    activeID = id;
    notice = std::nullopt;
    persist();
    lastFingerprint_ = KeyboardPresetContent::fingerprint(defaults_);
}

KeyboardPreset KeyboardPresetController::createFromCurrent(const std::string& name) {
    reloadIfStoredChanged();
    // Edits not yet followed belong to the preset active until now, so they are stored there
    // before the new one takes over.
    syncWithLive();
    KeyboardPreset made{newUserID(), uniqueName(clean(name)), std::nullopt, KeyboardPresetContent::capture(defaults_)};
    append(made);
    activeID = made.id;
    notice = std::nullopt;
    persist();
    return made;
}

void KeyboardPresetController::rename(const std::string& id, const std::string& name) {
    reloadIfStoredChanged();
    const auto& presets = userPresets.get();
    // Searches only the user's list, so a built-in id is ignored.
    auto found = std::find_if(presets.begin(), presets.end(), [&](const KeyboardPreset& p) { return p.id == id; });
    if (found == presets.end()) return;
    std::string cleaned = clean(name);
    if (cleaned == found->name) return;
    auto index = static_cast<std::size_t>(found - presets.begin());
    // Leaving out the preset's own name lets "my keys" become "My keys" instead of "My keys 2".
    std::string unique = uniqueName(cleaned, id);
    userPresets.modify([&](std::vector<KeyboardPreset>& list) { list[index].name = std::move(unique); });
    persist();
}

void KeyboardPresetController::duplicate(const std::string& id) {
    reloadIfStoredChanged();
    syncWithLive();
    auto source = preset(id);
    if (!source) return;
    KeyboardPreset copy{newUserID(), uniqueName(source->name + std::string(kCopySuffix)), std::nullopt,
                        source->content.resolved(catalog_())};
    std::string copyID = copy.id;
    KeyboardPresetContent content = copy.content;
    append(std::move(copy));
    // A copy of the active preset needs no write, because the live settings already hold its keys.
    if (source->id != activeID.get() && !writeLive(content)) {
        // The copy stays in the list; the settings and the active preset stay as they were.
        persist();
        return;
    }
    activeID = copyID;
    notice = std::nullopt;
    persist();
}

void KeyboardPresetController::remove(const std::string& id) {
    reloadIfStoredChanged();
    const auto& presets = userPresets.get();
    if (std::none_of(presets.begin(), presets.end(), [&](const KeyboardPreset& p) { return p.id == id; })) return;
    syncWithLive();
    // Read after syncWithLive, which can itself switch the active preset.
    bool wasActive = activeID.get() == id;
    userPresets.modify([&](std::vector<KeyboardPreset>& list) {
        std::erase_if(list, [&](const KeyboardPreset& p) { return p.id == id; });
        if (list.empty()) list.push_back(KeyboardPreset{newUserID(), kDefaultName, std::nullopt, KeyboardPresetContent{}});
    });
    if (wasActive) {
        activeID = userPresets->front().id;
        // Stored before apply, so the removal lasts even if apply stops early.
        persist();
        apply(activeID.get());
    } else {
        persist();
    }
}

void KeyboardPresetController::reload() {
    // load leaves the list as it is when the stored value is missing or unreadable, so the old
    // presets are cleared first.
    userPresets = std::vector<KeyboardPreset>{};
    notice = std::nullopt;
    load();
    syncWithLive();
}

// The pointer goes into the list itself and is good only until that list changes.
const KeyboardPreset* KeyboardPresetController::find(const std::string& id) const {
    for (const auto* list : {&userPresets.get(), &KeyboardPreset::builtIns()}) {
        auto found = std::find_if(list->begin(), list->end(), [&](const KeyboardPreset& p) { return p.id == id; });
        if (found != list->end()) return &*found;
    }
    return nullptr;
}

std::optional<KeyboardPreset> KeyboardPresetController::preset(const std::string& id) const {
    if (const auto* found = find(id)) return *found;
    return std::nullopt;
}

// Names are compared without regard to case and against the built-in ones too, so "default"
// becomes "default 2". Numbers start at 2 and the first free one is taken.
std::string KeyboardPresetController::uniqueName(const std::string& name, const std::optional<std::string>& excluding) const {
    const TextServices& text = Platform::current().text;
    auto taken = [&](const std::string& candidate) {
        for (const auto* list : {&userPresets.get(), &KeyboardPreset::builtIns()}) {
            for (const auto& other : *list) {
                if (excluding && other.id == *excluding) continue;
                if (text.equalIgnoringCase(other.name, candidate)) return true;
            }
        }
        return false;
    };
    if (!taken(name)) return name;
    for (int number = 2;; ++number) {
        std::string candidate = name + " " + std::to_string(number);
        if (!taken(candidate)) return candidate;
    }
}

// Trimming comes before the empty check, so a name of spaces only becomes "Preset".
std::string KeyboardPresetController::clean(std::string_view name) {
    std::string trimmed = Unicode::trimmed(name);
    if (trimmed.empty()) return "Preset";
    return Platform::current().text.prefix(trimmed, kNameLimit);
}

// Changes memory only; the caller must call persist.
void KeyboardPresetController::append(KeyboardPreset preset) {
    userPresets.modify([&](std::vector<KeyboardPreset>& list) { list.push_back(std::move(preset)); });
}

// A true result means the list was replaced, and pointers or positions taken from the old one no
// longer hold.
bool KeyboardPresetController::reloadIfStoredChanged() {
    if (defaults_.object(kPresetsKey) == lastStored_) return false;
    // A live change not yet followed is still to be followed, now by the list taken in.
    const std::uint64_t followed = lastFingerprint_;
    userPresets = std::vector<KeyboardPreset>{};
    load();
    lastFingerprint_ = followed;
    return true;
}

void KeyboardPresetController::persist() {
    // Every operation takes in a list another writer stored before it acts, so the list here is
    // normally the stored one; should one have been stored while it acted, that list is taken in
    // rather than written over.
    if (reloadIfStoredChanged()) return;
    PlistValue::Dictionary writes;
    // If encoding fails, only the active id is written and the stored list stays.
    if (auto encoded = encodeList(userPresets)) {
        // A value that did not read is kept before the list replaces it.
        if (lastStoredUnreadable_ && lastStored_) {
            UnreadableSettingBackup::keep(defaults_, kUnreadableBackupKey, *lastStored_, writes);
        }
        PlistValue list(std::move(*encoded));
        writes[kPresetsKey] = list;
        // Remembered together with the write, so the next check does not mistake it for another
        // writer's list.
        lastStored_ = std::move(list);
        lastStoredUnreadable_ = false;
    }
    writes[kActiveKey] = PlistValue(activeID.get());
    defaults_.setMany(writes);
}

// Many notifications in a row lead to one sync. The flag is cleared before that sync runs, so a
// change made during it can schedule another.
void KeyboardPresetController::scheduleSync() {
    if (checkScheduled_) return;
    checkScheduled_ = true;
    std::weak_ptr<KeyboardPresetController*> weak = self_;
    Platform::current().mainLoop.async([weak] {
        auto self = weak.lock();
        if (!self) return;
        (*self)->checkScheduled_ = false;
        (*self)->syncWithLive();
    });
}

}  // namespace kestrune
