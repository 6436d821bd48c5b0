// The sync exclusions from outside: the catalog file of an installed plug-in
// ("SyncExclusionCatalog.lua"), the excluded ids of a sync request, and the stored exclusion
// presets ("syncExclusionPresets") as a settings file may hold them. The input is the catalog, a
// NUL byte, the request's ids, a NUL byte, then the stored presets. Normalized exclusions are
// catalog ids; an accepted request is its ids joined again; presets that read survive their own
// encoding.
#include "FuzzSupport.hpp"

#include "Kestrune/Sync/SyncExclusionCatalog.hpp"
#include "Kestrune/Sync/SyncExclusionPreferences.hpp"
#include "Kestrune/Sync/SyncExclusionPresetStore.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

using namespace kestrune;

namespace {

bool isSubset(const std::set<std::string>& part, const std::set<std::string>& whole) {
    return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto catalogText = fuzz::nextPart(input);
    const auto request = fuzz::nextPart(input);
    const auto stored = input;

    // The application reads only catalogs of valid UTF-8; anything else is the empty catalog.
    const SyncExclusionCatalog catalog = Unicode::isValidUtf8(catalogText) ? SyncExclusionCatalog(catalogText)
                                                                           : SyncExclusionCatalog();
    // Rows in two levels, as the bundled catalog has them: every id once, every parent a root.
    bool twoLevels = catalog.options().size() == catalog.ids().size();
    for (const auto& option : catalog.options()) {
        FUZZ_CHECK(option.id.find('\t') == std::string::npos && option.id.find('\n') == std::string::npos);
        if (option.parent.empty()) continue;
        auto parent = catalog.byID().find(option.parent);
        twoLevels = twoLevels && parent != catalog.byID().end() && parent->second.parent.empty();
    }

    // Any ids, as the settings may hold them: the request's pieces and every catalog id.
    std::set<std::string> excluded = catalog.ids();
    for (std::size_t start = 0; start <= request.size();) {
        const auto end = std::min(request.find(',', start), request.size());
        excluded.insert(std::string(request.substr(start, end - start)));
        start = end + 1;
    }
    const auto normal = catalog.normalized(excluded);
    FUZZ_CHECK(isSubset(normal, catalog.ids()));
    if (twoLevels) {
        FUZZ_CHECK(catalog.normalized(normal) == normal);
        FUZZ_CHECK(catalog.included(normal) == catalog.included(excluded));
    }

    if (auto ids = SyncExclusionPreferences::wireIDs(request, catalog)) {
        FUZZ_CHECK(!ids->empty() && isSubset(*ids, catalog.ids()));
        // Joined with a comma between every two ids (one of them may be empty).
        std::string joined;
        for (const auto& id : *ids) joined += (&id == &*ids->begin() ? "" : ",") + id;
        FUZZ_CHECK(SyncExclusionPreferences::wireIDs(joined, catalog) == ids);
    }

    const PlistValue storedValue(PlistValue::Data(stored.begin(), stored.end()));
    if (auto presets = SyncExclusionPresetStore::decode(storedValue)) {
        auto encoded = SyncExclusionPresetStore::encode(*presets);
        FUZZ_CHECK(encoded.has_value());
        FUZZ_CHECK(SyncExclusionPresetStore::decode(PlistValue(PlistValue::Data(encoded->begin(), encoded->end()))) ==
                   presets);
    }
    return 0;
}
