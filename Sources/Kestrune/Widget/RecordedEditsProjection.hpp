#pragma once

#include "Kestrune/Widget/RecordedEditEntry.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

class SyncExclusionCatalog;

// The user's sync exclusions as the recorded-edits list applies them: the three groups with
// switches of their own and every other excluded id ("masks" and catalog ids).
struct RecordedEditsExclusions {
    bool transform = false;
    bool crop = false;
    bool remove = false;
    std::set<std::string> others;

    explicit RecordedEditsExclusions(const std::set<std::string>& selection);

    // Whether a recorded setting is left out of a copy.
    bool excludes(std::string_view id) const;
    bool excludes(std::string_view id, const SyncExclusionCatalog& catalog) const;
};

// The recorded list as the user sees it: the entries a copy would carry, in the list's order, and
// how many the plug-in recorded before the exclusions.
struct RecordedEditsProjection {
    std::size_t recorded = 0;
    std::vector<RecordedEditEntry> visible;

    // None unless the state is a current record (at least 9 lines, "v1", "v3" in line 7) and the
    // list parses against it.
    static std::optional<RecordedEditsProjection> make(std::string_view state, std::string_view list,
                                                       const RecordedEditsExclusions& exclusions);
};

}  // namespace kestrune
