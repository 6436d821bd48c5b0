#pragma once

#include "Platform/PlistValue.hpp"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace kestrune {

class UserDefaults;
class SyncExclusionCatalog;

// The user's sync exclusions in the user defaults: "transform", "crop" and "remove" each under a
// Boolean setting of its own, every other excluded id in the comma-separated
// "syncExclusionOptions". Stateless; safe wherever the defaults and the catalog are.
struct SyncExclusionPreferences {
    using IDs = std::set<std::string>;

    static constexpr const char* kOptionsKey = "syncExclusionOptions";
    // Legacy id → its Boolean setting.
    static const std::array<std::pair<const char*, const char*>, 3>& legacy();
    static const IDs& legacyIDs();

    // The excluded ids; normalized when the catalog has rows. A Boolean setting that is absent or
    // not a Boolean counts as excluded; a stored list that is not text counts as absent.
    static IDs load(const UserDefaults& defaults);
    // The stored values that `load` reads: the list and the three Boolean settings, in that
    // order. Equal stored values load equal ids from one catalog.
    static std::array<std::optional<PlistValue>, 4> storedValues(const UserDefaults& defaults);
    // Whether one of the three groups with a switch of its own ("transform", "crop", "remove") is
    // excluded, read as `load` reads it: a switch that is absent or not a Boolean excludes.
    static bool legacyExcluded(const UserDefaults& defaults, std::string_view id);
    static IDs load(const UserDefaults& defaults, const SyncExclusionCatalog& catalog);
    static void save(const IDs& excluded, UserDefaults& defaults);
    static void save(const IDs& excluded, UserDefaults& defaults, const SyncExclusionCatalog& catalog);

    // The set of a sync request's extra excluded ids ("a,b"): none unless every piece is a distinct
    // catalog id other than "transform", "crop", "remove" and "masks" (so the empty text has none).
    static std::optional<IDs> wireIDs(std::string_view text);
    static std::optional<IDs> wireIDs(std::string_view text, const SyncExclusionCatalog& catalog);
};

}  // namespace kestrune
