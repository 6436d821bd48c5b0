/*
 * Splits the user's excluded sync ids over four stored values, one text list and three switches,
 * and puts them together again. Loading takes a snapshot of the four, cuts up the list and lets
 * the switches settle the legacy ids; saving divides the set the same way. Both directions
 * normalize through the catalog once it has options. The wire parser uses the same id tables but
 * reads no defaults, and it refuses a whole list for one bad piece.
 */
#include "Kestrune/Sync/SyncExclusionPreferences.hpp"

#include "Kestrune/Sync/SyncExclusionCatalog.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {
namespace {

// A group's switch excludes it unless it holds false: an absent switch, or one that is not a
// Boolean, excludes.
bool switchExcludes(const std::optional<PlistValue>& value) { return !value || !value->boolValue() || *value->boolValue(); }

}  // namespace

// Row order matters: row i fills slot i + 1 of storedValues and load reads it back by that index,
// so "crop", row 1, is slot 2. A new row also needs the array sizes and legacyIDs changed.
const std::array<std::pair<const char*, const char*>, 3>& SyncExclusionPreferences::legacy() {
    static const std::array<std::pair<const char*, const char*>, 3> table = {{
        {"transform", "syncExcludeTransform"},
        {"crop", "syncExcludeCrop"},
        {"remove", "syncExcludeRetouch"},
    }};
    return table;
}

const SyncExclusionPreferences::IDs& SyncExclusionPreferences::legacyIDs() {
    static const IDs ids = {"transform", "crop", "remove"};
    return ids;
}

SyncExclusionPreferences::IDs SyncExclusionPreferences::load(const UserDefaults& defaults) {
    return load(defaults, SyncExclusionCatalog::shared());
}

std::array<std::optional<PlistValue>, 4> SyncExclusionPreferences::storedValues(const UserDefaults& defaults) {
    std::array<std::optional<PlistValue>, 4> values;
    values[0] = defaults.object(kOptionsKey);
    for (std::size_t i = 0; i < legacy().size(); ++i) values[i + 1] = defaults.object(legacy()[i].second);
    return values;
}

SyncExclusionPreferences::IDs SyncExclusionPreferences::load(const UserDefaults& defaults,
                                                             const SyncExclusionCatalog& catalog) {
    // Read through `storedValues`, so that equal stored values always load equal ids.
    const auto stored = storedValues(defaults);
    IDs ids;
    if (stored[0] && stored[0]->stringValue()) {
        const std::string& text = *stored[0]->stringValue();
        std::size_t start = 0;
        // Empty pieces are skipped: in "a,,b" the pieces start at 0, 2 and 3, and the one at 2 has
        // no length. The last piece moves start to size + 1, which ends the loop.
        while (start <= text.size()) {
            std::size_t end = text.find(',', start);
            if (end == std::string::npos) end = text.size();
            if (end > start) ids.insert(text.substr(start, end - start));
            start = end + 1;
        }
    }
    for (std::size_t i = 0; i < legacy().size(); ++i) {
        const char* id = legacy()[i].first;
        // The switch alone decides a legacy id, so one that stands in the stored list is dropped
        // first.
        ids.erase(id);
        if (switchExcludes(stored[i + 1])) ids.insert(id);
    }
    return catalog.options().empty() ? ids : catalog.normalized(ids);
}

// Reads one switch without cutting up the list or asking the catalog. An id outside the legacy
// table gives false, even when the list excludes it.
bool SyncExclusionPreferences::legacyExcluded(const UserDefaults& defaults, std::string_view id) {
    for (const auto& [legacyID, key] : legacy()) {
        if (legacyID != id) continue;
        return switchExcludes(defaults.object(key));
    }
    return false;
}

void SyncExclusionPreferences::save(const IDs& excluded, UserDefaults& defaults) {
    save(excluded, defaults, SyncExclusionCatalog::shared());
}

void SyncExclusionPreferences::save(const IDs& excluded, UserDefaults& defaults, const SyncExclusionCatalog& catalog) {
    const IDs set = catalog.options().empty() ? excluded : catalog.normalized(excluded);
    std::string joined;
    for (const auto& id : set) {  // a std::set is already in ascending text order
        // Legacy ids go to their switches instead: {crop, x, y} stores the list "x,y" and sets
        // only the crop switch to true.
        if (legacyIDs().count(id)) continue;
        if (!joined.empty()) joined += ',';
        joined += id;
    }
    PlistValue::Dictionary values{{kOptionsKey, joined}};
    // False is written out for a legacy id that is not excluded, because a missing switch would
    // load as excluded.
    for (const auto& [id, key] : legacy()) values[key] = set.count(id) > 0;
    // One write of the defaults file for the four settings.
    defaults.setMany(values);
}

std::optional<SyncExclusionPreferences::IDs> SyncExclusionPreferences::wireIDs(std::string_view text) {
    return wireIDs(text, SyncExclusionCatalog::shared());
}

std::optional<SyncExclusionPreferences::IDs> SyncExclusionPreferences::wireIDs(std::string_view text,
                                                                              const SyncExclusionCatalog& catalog) {
    IDs pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(',', start);
        std::string piece(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (!catalog.ids().count(piece) || legacyIDs().count(piece) || piece == "masks") return std::nullopt;
        // A repeated id refuses the whole text: "a,a" fails at its second insert.
        if (!pieces.insert(std::move(piece)).second) return std::nullopt;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return pieces;
}

}  // namespace kestrune
