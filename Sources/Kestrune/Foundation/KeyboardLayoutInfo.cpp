/*
 * Maps key codes to Latin characters on the keyboard layout in use, and moves shortcuts given as
 * US key codes to the keys that carry the same characters there. prepare() builds the table of the
 * current ASCII-capable layout, localizationMap() compares it with the US table, and localized()
 * applies the result to a shortcut. They share one cached state behind a mutex. A change of layout
 * only clears the caches, and the next use builds them again. The mutex is not recursive, so code
 * holding it must not call prepare(), localizationMap() or invalidate().
 */
#include "Kestrune/Foundation/KeyboardLayoutInfo.hpp"

#include "Platform/KeyboardInputSources.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/Platform.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <mutex>

namespace kestrune {
namespace {

struct LayoutState {
    std::mutex lock;
    // The platform whose input sources the tables below were read from.
    const Platform* owner = nullptr;
    const KeyboardInputSources* ownerSources = nullptr;
    KeyboardLayoutInfo::KeyTable table;
    std::string tableSourceID;
    // Unset means not computed yet; an empty map is a real answer, namely that no key has to move.
    std::optional<KeyboardLayoutInfo::LocalizationMap> mapCache;
    std::optional<KeyboardLayoutInfo::KeyTable> usCharacters;
    bool observing = false;
    ObserverHandle observer;
};

LayoutState& layoutState() {
    static LayoutState state;
    return state;
}

// Forgets everything when another platform is installed than the one the tables came from.
// Answers the observer to drop once the lock is released. Called with the lock held.
[[nodiscard]] ObserverHandle followPlatformLocked(LayoutState& state) {
    if (!Platform::isInstalled()) return nullptr;
    Platform& platform = Platform::current();
    if (&platform == state.owner && &platform.keyboardInputSources == state.ownerSources) return nullptr;
    // Handed to the caller rather than released here, because the observer's handler runs
    // invalidate(), which takes the lock held at this point.
    ObserverHandle dropped = std::move(state.observer);
    state.owner = &platform;
    state.ownerSources = &platform.keyboardInputSources;
    state.table.clear();
    state.tableSourceID.clear();
    state.mapCache.reset();
    state.usCharacters.reset();
    state.observing = false;
    return dropped;
}

bool onMainThread() { return Platform::isInstalled() && Platform::current().mainLoop.isMainThread(); }

std::uint32_t currentKeyboardType() {
    return Platform::current().keyboardInputSources.keyboardType().value_or(0);
}

// The key's character when its translation, upper-cased, starts with one ASCII character from
// "!" up (a character of its own: no mark or joiner attached to it).
std::optional<std::string> tableCharacter(const std::string& output) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(output);
    if (text.isEmpty()) return std::nullopt;
    // The root locale keeps the result independent of the user's language: Turkish rules would
    // turn "i" into a dotted capital outside ASCII, and that key would drop out of the table.
    // Upper-casing can also lengthen the text: "ß" becomes "SS" and is entered as "S".
    text.toUpper(icu::Locale::getRoot());
    UChar32 first = text.char32At(0);
    if (first < 33 || first > 127) return std::nullopt;
    int32_t next = U16_LENGTH(first);
    if (next < text.length()) {
        UChar32 following = text.char32At(next);
        auto kind = u_getIntPropertyValue(following, UCHAR_GRAPHEME_CLUSTER_BREAK);
        if (kind == U_GCB_EXTEND || kind == U_GCB_SPACING_MARK || kind == U_GCB_ZWJ) return std::nullopt;
    }
    return std::string(1, static_cast<char>(first));
}

// The key table of the first installed source with this identifier. Called with the lock held.
std::optional<KeyboardLayoutInfo::KeyTable> charactersForLayoutID(const std::string& sourceID) {
    auto sources = Platform::current().keyboardInputSources.sourcesWithID(sourceID);
    if (sources.empty() || !sources.front().keyLayout) return std::nullopt;
    return KeyboardLayoutInfo::characters(*sources.front().keyLayout, currentKeyboardType());
}

const KeyboardLayoutInfo::KeyTable& usTableLocked(LayoutState& state) {
    if (!state.usCharacters) {
        // A missing US layout is remembered as an empty table, so the lookup is not repeated for
        // each map; with it the map comes out empty and shortcuts keep their codes.
        state.usCharacters = charactersForLayoutID(KeyboardLayoutInfo::kUSLayoutID).value_or(KeyboardLayoutInfo::KeyTable{});
    }
    return *state.usCharacters;
}

void observeLayoutChangesLocked(LayoutState& state) {
    if (state.observing) return;
    // Registers once per platform; followPlatformLocked() and reset() clear the flag together with
    // the observer.
    state.observing = true;
    state.observer = Platform::current().distributedNotifications.addObserver(
        kSelectedKeyboardInputSourceChangedNotification, nullptr, DeliveryQueue::main,
        [](const Notification&) { KeyboardLayoutInfo::invalidate(); });
}

}  // namespace

KeyboardLayoutInfo::KeyTable KeyboardLayoutInfo::characters(const KeyLayout& layout, std::uint32_t keyboardType) {
    KeyTable table;
    for (std::uint16_t code = 0; code <= 127; ++code) {
        auto output = layout.translate(code, keyboardType);
        if (!output || output->empty()) continue;
        if (auto character = tableCharacter(*output)) table.emplace(code, std::move(*character));
    }
    return table;
}

// Example with a German layout, where Y and Z trade places: the US table has Z at code 6 and the
// current one has it at 16, so the map holds 6 to 16 and, for Y, 16 to 6. Keys whose code is the
// same on both layouts are left out, as are characters the current layout lacks; a code without an
// entry stays as it is. Codes above 63 are never mapped.
KeyboardLayoutInfo::LocalizationMap KeyboardLayoutInfo::localizedCodes(const KeyTable& current, const KeyTable& us) {
    std::map<std::string, std::uint16_t> codeOfCharacter;
    for (const auto& [code, character] : current) {
        if (code > 63) break;
        codeOfCharacter.emplace(character, code);  // ascending order: the lowest code keeps the character
    }
    LocalizationMap map;
    for (const auto& [code, character] : us) {
        if (code > 63) break;
        auto found = codeOfCharacter.find(character);
        if (found != codeOfCharacter.end() && found->second != code) map.emplace(code, found->second);
    }
    return map;
}

void KeyboardLayoutInfo::prepare() {
    if (!Platform::isInstalled()) return;
    auto layout = Platform::current().keyboardInputSources.currentASCIICapableLayout();
    if (!layout || !layout->sourceID || !layout->keyLayout) return;

    LayoutState& state = layoutState();
    // Declared outside the locked block so that the old observer is destroyed only after the lock
    // is released.
    ObserverHandle dropped;
    {
        std::lock_guard lock(state.lock);
        dropped = followPlatformLocked(state);
        // An unchanged layout keeps its table and map. The check for an empty table matters
        // because a layout may yield no characters, and then it is read again.
        if (*layout->sourceID == state.tableSourceID && !state.table.empty()) return;
        state.table = characters(*layout->keyLayout, currentKeyboardType());
        state.tableSourceID = *layout->sourceID;
        // The map was derived from the previous table and must go with it.
        state.mapCache.reset();
        observeLayoutChangesLocked(state);
    }
}

std::optional<std::string> KeyboardLayoutInfo::latinName(std::uint16_t keyCode) {
    if (!Platform::isInstalled()) return std::nullopt;
    LayoutState& state = layoutState();
    bool empty = false;
    ObserverHandle dropped;
    {
        std::lock_guard lock(state.lock);
        dropped = followPlatformLocked(state);
        empty = state.table.empty();
    }
    // Runs between the two locked sections because prepare() takes the lock itself. Other threads
    // do not build the table; they find no name until the main thread has done so.
    if (empty && onMainThread()) prepare();
    // The table is looked at afresh, since another thread may have cleared or filled it while the
    // lock was free.
    std::lock_guard lock(state.lock);
    auto found = state.table.find(keyCode);
    if (found == state.table.end()) return std::nullopt;
    return found->second;
}

KeyboardLayoutInfo::LocalizationMap KeyboardLayoutInfo::localizationMap() {
    if (!Platform::isInstalled()) return {};
    LayoutState& state = layoutState();
    bool empty = false;
    ObserverHandle dropped;
    {
        std::lock_guard lock(state.lock);
        dropped = followPlatformLocked(state);
        if (state.mapCache) return *state.mapCache;
        empty = state.table.empty();
    }
    if (empty) {
        // Off the main thread a missing table gives an empty map, so localized() returns the
        // shortcut unchanged.
        if (!onMainThread()) return {};
        prepare();
    }
    std::lock_guard lock(state.lock);
    if (state.mapCache) return *state.mapCache;
    // Without a table (no ASCII-capable layout could be read) there is nothing to map yet; the
    // empty answer is not kept, so the next use on the main thread tries to build the table again.
    if (state.table.empty()) return {};
    state.mapCache = localizedCodes(state.table, usTableLocked(state));
    return *state.mapCache;
}

RecordedShortcut KeyboardLayoutInfo::localized(const RecordedShortcut& shortcut) {
    if (!Platform::isInstalled()) return shortcut;
    LayoutState& state = layoutState();
    {
        std::lock_guard lock(state.lock);
        // This shortcut past localizationMap() does not call followPlatformLocked(), so it
        // compares the owner itself; otherwise a map made for an earlier platform could be
        // applied.
        if (state.mapCache && state.owner == &Platform::current() &&
            state.ownerSources == &Platform::current().keyboardInputSources) {
            RecordedShortcut result = shortcut;
            if (auto found = state.mapCache->find(shortcut.keyCode); found != state.mapCache->end()) {
                result.keyCode = found->second;
            }
            return result;
        }
    }
    LocalizationMap map = localizationMap();
    RecordedShortcut result = shortcut;
    if (auto found = map.find(shortcut.keyCode); found != map.end()) result.keyCode = found->second;
    return result;
}

std::optional<KeyboardLayoutInfo::Source> KeyboardLayoutInfo::current() {
    if (!Platform::isInstalled()) return std::nullopt;
    auto source = Platform::current().keyboardInputSources.currentKeyboardSource();
    if (!source || !source->sourceID) return std::nullopt;
    // A source without a name is shown by its identifier, and one that does not tell whether it is
    // ASCII-capable counts as capable, so recordingNotice() stays silent for it.
    return Source{*source->sourceID, source->localizedName.value_or(*source->sourceID),
                  source->isASCIICapable.value_or(true)};
}

// Keeps the US table and the observer: neither depends on which layout is selected.
void KeyboardLayoutInfo::invalidate() {
    LayoutState& state = layoutState();
    std::lock_guard lock(state.lock);
    state.table.clear();
    state.tableSourceID.clear();
    state.mapCache.reset();
}

std::optional<std::string> KeyboardLayoutInfo::recordingNotice() {
    auto source = current();
    if (!source || source->isASCIICapable) return std::nullopt;
    return "The keyboard layout is “" + source->localizedName +
           "”. Keys are recorded by their position and shown in Latin letters.";
}

void KeyboardLayoutInfo::reset() {
    LayoutState& state = layoutState();
    // Must stay above the lock guard: locals are destroyed in reverse order, so the mutex is
    // unlocked before the observer goes.
    ObserverHandle dropped;
    std::lock_guard lock(state.lock);
    dropped = std::move(state.observer);
    state.owner = nullptr;
    state.ownerSources = nullptr;
    state.table.clear();
    state.tableSourceID.clear();
    state.mapCache.reset();
    state.usCharacters.reset();
    state.observing = false;
}

}  // namespace kestrune
