/*
 * Decides which recorded edits the user sees after the sync exclusions. The exclusions split a
 * selection into three flags and a set of other ids, then test each setting id against built-in
 * names and the shared catalog. The projection checks the state, parses the list against it,
 * counts the entries and keeps those not excluded.
 */
#include "Kestrune/Widget/RecordedEditsProjection.hpp"

#include "Kestrune/Sync/SyncExclusionCatalog.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>
#include <array>

namespace kestrune {
namespace {

// An id shorter than a prefix does not match it, since substr then yields the whole shorter id.
bool beginsWithAny(std::string_view id, std::initializer_list<std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [id](std::string_view prefix) { return id.substr(0, prefix.size()) == prefix; });
}

// An option id the catalog does not know excludes nothing.
bool matchesOption(const SyncExclusionCatalog& catalog, const std::string& optionID, std::string_view id) {
    auto found = catalog.byID().find(optionID);
    return found != catalog.byID().end() && found->second.matches(id);
}

}  // namespace

RecordedEditsExclusions::RecordedEditsExclusions(const std::set<std::string>& selection)
    : transform(selection.count("transform") > 0), crop(selection.count("crop") > 0), remove(selection.count("remove") > 0) {
    for (const auto& id : selection) {
        // The three group ids stay out of `others`, so excludes() has to look up their catalog
        // options separately.
        if (id != "transform" && id != "crop" && id != "remove") others.insert(id);
    }
}

bool RecordedEditsExclusions::excludes(std::string_view id) const { return excludes(id, SyncExclusionCatalog::shared()); }

bool RecordedEditsExclusions::excludes(std::string_view id, const SyncExclusionCatalog& catalog) const {
    if (transform && beginsWithAny(id, {"Perspective", "Upright"})) return true;
    if (crop && (beginsWithAny(id, {"Crop"}) || id == "HasCrop" || id == "Orientation")) return true;
    if (remove && (beginsWithAny(id, {"Retouch", "SpotRemoval", "Healing", "GenerativeRemove", "RemovePeople",
                                      "RemoveReflections", "RemoveDistractions"}) ||
                   id == "EnableSpotRemoval")) {
        return true;
    }
    // White balance covers both values, so excluding either temperature or tint leaves it out.
    if (id == "WhiteBalance" && (others.count("temperature") || others.count("tint"))) return true;
    // The groups' catalog options add to the name tests above: an id that no prefix catches is
    // still excluded when its group's option matches.
    const std::array<std::pair<bool, const char*>, 3> fixed = {{{transform, "transform"}, {crop, "crop"}, {remove, "remove"}}};
    for (const auto& [excluded, group] : fixed) {
        if (excluded && matchesOption(catalog, group, id)) return true;
    }
    return std::any_of(others.begin(), others.end(), [&](const std::string& other) { return matchesOption(catalog, other, id); });
}

std::optional<RecordedEditsProjection> RecordedEditsProjection::make(std::string_view state, std::string_view list,
                                                                     const RecordedEditsExclusions& exclusions) {
    auto lines = Unicode::splitAtLineFeeds(state);
    if (lines.size() < 9 || lines[0] != "v1" || lines[7] != "v3") return std::nullopt;
    auto entries = RecordedEditEntry::parse(list, state);
    if (!entries) return std::nullopt;
    RecordedEditsProjection projection;
    // Counted before entries are moved out and before the curve name is dropped. Five entries with
    // one excluded, and a curve name beside visible curve points, give recorded 5 and visible 3.
    projection.recorded = entries->size();
    for (auto& entry : *entries) {
        if (!exclusions.excludes(entry.id)) projection.visible.push_back(std::move(entry));
    }
    // The curve name is redundant once one of the point curves is listed. The test runs on the
    // filtered entries, so when the points themselves are excluded the name stays.
    const bool curvePoints = std::any_of(projection.visible.begin(), projection.visible.end(), [](const RecordedEditEntry& e) {
        return e.id == "ToneCurvePV2012" || e.id == "ToneCurvePV2012Red" || e.id == "ToneCurvePV2012Green" ||
               e.id == "ToneCurvePV2012Blue";
    });
    if (curvePoints) {
        std::erase_if(projection.visible, [](const RecordedEditEntry& e) { return e.id == "ToneCurveName2012"; });
    }
    return projection;
}

}  // namespace kestrune
