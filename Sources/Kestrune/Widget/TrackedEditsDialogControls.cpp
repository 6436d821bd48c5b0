// The tracked-edits service's read-only queries of Lightroom's Synchronize Settings dialog:
// label matching, the checkbox walk, the checkboxes the exclusions keep clear, the mask selection
// check, button frames and the dialog search over Lightroom's windows.

#include "Kestrune/Observation/LightroomLabels.hpp"
#include "Kestrune/Sync/SyncExclusionCatalog.hpp"
#include "Kestrune/Widget/NativeSyncDialogSearch.hpp"
#include "Kestrune/Widget/NativeSyncElement.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/AXVisits.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace kestrune {
namespace {

// The starting element has depth 0. Elements at depth 15 are still examined, but their children
// are not.
constexpr int kMaximumDepth = 15;

// English titles that also name an exclusion-catalog option, used only while Lightroom runs in English.
constexpr std::array<std::pair<const char*, const char*>, 6> kEnglishAliases = {{
    {"profile", "Treatment and Profile"},
    {"curve", "Tone Curve"},
    {"lensDistortion", "Manual Distortion Correction"},
    {"manualRemove", "Manual Remove"},
    {"enhance", "Denoise, Raw Details and Super Resolution"},
    {"enhance", "Denoise, Raw Details and Super Resolution..."},
}};

bool isButton(const AXElementRef& element) { return NativeSyncElement::text(element, AXAttribute::role) == AXRole::button; }

}  // namespace

std::vector<AXElementRef> TrackedEditsService::children(const AXElementRef& element) {
    return NativeSyncElement::children(element);
}

// Compares the title with the label Lightroom uses for the English text, not with the English
// itself. A text missing from the label table matches nothing, so a mistyped label here fails
// without any message.
bool TrackedEditsService::matches(const AXElementRef& element, const std::string& english) {
    const LightroomLabels labels = LightroomLabels::current();
    auto native = labels.nativeLabels().find(english);
    if (native == labels.nativeLabels().end()) return false;
    const std::string title = NativeSyncElement::text(element, AXAttribute::title);
    return LightroomLabels::normalize(title) == LightroomLabels::normalize(Unicode::withThreeDots(native->second));
}

// Splits the dialog's checkboxes into those inside a scroll area (`masks`) and the rest
// (`globals`), each in tree order. A null dialog gives two empty lists.
TrackedEditsService::DialogCheckboxes TrackedEditsService::checkboxes(const AXElementRef& dialog) {
    DialogCheckboxes found;
    AXVisits visits(kMaximumVisited);
    std::function<void(const AXElementRef&, bool, int)> visit = [&](const AXElementRef& element, bool inMasks, int depth) {
        // An element refused here is skipped together with everything below it, which bounds the
        // walk over a large tree.
        if (!visits.enter(element)) return;
        const std::string role = NativeSyncElement::text(element, AXAttribute::role);
        // `inMasks` is passed by value, so the change reaches the scroll area's descendants but
        // not its siblings.
        if (role == AXRole::scrollArea) inMasks = true;
        if (role == AXRole::checkBox) (inMasks ? found.masks : found.globals).push_back(element);
        if (depth >= kMaximumDepth) return;
        for (const auto& child : NativeSyncElement::children(element)) visit(child, inMasks, depth + 1);
    };
    if (dialog) visit(dialog, false, 0);
    return found;
}

// Depth-first search that tests an element before its children, starting with `element` itself, so
// a matching parent wins over a matching child. Returns null when nothing passes within the depth
// and visit limits.
AXElementRef TrackedEditsService::first(const AXElementRef& element, const std::function<bool(const AXElementRef&)>& test) {
    AXElementRef found;
    AXVisits visits(kMaximumVisited);
    std::function<bool(const AXElementRef&, int)> visit = [&](const AXElementRef& candidate, int depth) {
        if (!visits.enter(candidate)) return false;
        if (test(candidate)) {
            found = candidate;
            return true;
        }
        if (depth >= kMaximumDepth) return false;
        for (const auto& child : NativeSyncElement::children(candidate)) {
            if (visit(child, depth + 1)) return true;
        }
        return false;
    };
    visit(element, 0);
    return found;
}

AXElementRef TrackedEditsService::firstButton(const AXElementRef& element, const std::string& english) {
    return first(element, [&english](const AXElementRef& candidate) { return matches(candidate, english) && isButton(candidate); });
}

// Tells whether a checkbox title stands for a catalog option. In English the catalog's title is
// compared; in other languages the translation of its Adobe key is, and an option without a key
// has no label to compare. The mixer and alias checks below add further accepted titles. An
// unknown id matches nothing.
bool TrackedEditsService::exclusionMatches(const std::string& id, const std::string& title) {
    const auto& catalog = SyncExclusionCatalog::shared();
    auto option = catalog.byID().find(id);
    if (option == catalog.byID().end()) return false;
    const LightroomLabels labels = LightroomLabels::current();
    const std::string normalizedTitle = LightroomLabels::normalize(title);
    std::optional<std::string> label;
    if (labels.isEnglish()) {
        label = option->second.title;
    } else if (!option->second.adobeKey.empty()) {
        label = labels.translation(option->second.adobeKey);
    }
    if (label && normalizedTitle == LightroomLabels::normalize(*label)) return true;
    if (id == "mixer" && labels.matchesSyncGrayscaleMixer(title)) return true;
    if (labels.isEnglish()) {
        // An id may occur more than once in the table, so the loop goes on after a failed
        // comparison: "enhance" is accepted with and without the trailing dots.
        for (const auto& [aliasID, alias] : kEnglishAliases) {
            if (id == aliasID && normalizedTitle == LightroomLabels::normalize(alias)) return true;
        }
    }
    return false;
}

// Collects the checkboxes that must be clear for the current exclusions. A required one that is
// missing or found twice makes the whole result empty instead of giving a partial list, whereas an
// empty list means that nothing is excluded. A checkbox that meets several rules can appear more
// than once.
std::optional<std::vector<AXElementRef>> TrackedEditsService::excludedCheckboxes(const AXElementRef& dialog) const {
    // The option checkboxes are those outside the dialog's scrolling mask list.
    const auto options = checkboxes(dialog).globals;
    std::vector<std::string> titles;
    titles.reserve(options.size());
    for (const auto& option : options) titles.push_back(NativeSyncElement::text(option, AXAttribute::title));

    std::vector<AXElementRef> excluded;
    // Adds the match only after the full pass: with two checkboxes labelled "Crop" the second ends
    // the search with false and neither is added.
    auto exactlyOne = [&](const std::function<bool(std::size_t)>& test) {
        std::optional<std::size_t> match;
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (!test(i)) continue;
            if (match) return false;
            match = i;
        }
        if (!match) return false;
        excluded.push_back(options[*match]);
        return true;
    };
    // Adds all matches and returns how many there were. Zero is acceptable unless the caller
    // checks for it.
    auto every = [&](const std::function<bool(std::size_t)>& test) {
        std::size_t added = 0;
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (!test(i)) continue;
            excluded.push_back(options[i]);
            ++added;
        }
        return added;
    };
    auto label = [&](const char* english) { return [&options, english](std::size_t i) { return matches(options[i], english); }; };

    if (nativeWithoutMasks && !exactlyOne(label("Masking"))) return std::nullopt;
    for (const auto& section : excludedSections) {
        std::vector<const char*> groupLabels;
        // The group's heading and each of its parts must be found exactly once. Excluding "Crop"
        // therefore needs three checkboxes, and a dialog that shows only two of them gives no
        // result.
        if (section == "Transform") groupLabels = {"Transform", "Upright Mode", "Upright Transforms", "Manual Transform"};
        if (section == "Crop") groupLabels = {"Crop", "Straighten Angle", "Aspect Ratio"};
        for (const char* groupLabel : groupLabels) {
            if (!exactlyOne(label(groupLabel))) return std::nullopt;
        }
    }
    const auto has = [this](const char* section) {
        return std::find(excludedSections.begin(), excludedSections.end(), section) != excludedSections.end();
    };
    // The crop rectangle is optional: its count is ignored, so a dialog without that checkbox
    // still passes.
    if (has("Crop")) every([&](std::size_t i) { return exclusionMatches("cropRectangle", titles[i]); });
    if (has("Remove")) {
        // Either name will do, and both may be present, but at least one is required. The manual
        // variant below is added if found and not missed otherwise.
        if (every([&](std::size_t i) { return matches(options[i], "Remove") || matches(options[i], "Spot Removal"); }) == 0) {
            return std::nullopt;
        }
        every([&](std::size_t i) { return matches(options[i], "Manual Remove") || exclusionMatches("manualRemove", titles[i]); });
    }
    for (const auto& id : excludedNativeOptions) {
        // Options excluded one by one are held to the strict rule: no match or two matches fail
        // the whole collection.
        if (!exactlyOne([&](std::size_t i) { return exclusionMatches(id, titles[i]); })) return std::nullopt;
    }
    return excluded;
}

// True only when the full set could be determined and each checkbox in it reads 0. An unreadable
// value differs from 0 and so counts as not off, while an empty set passes.
bool TrackedEditsService::exclusionsAreOff(const AXElementRef& dialog) const {
    auto excluded = excludedCheckboxes(dialog);
    if (!excluded) return false;
    return std::all_of(excluded->begin(), excluded->end(), [](const AXElementRef& checkbox) {
        return NativeSyncElement::integer(checkbox, AXAttribute::value) == std::optional<std::int64_t>(0);
    });
}

// Compares the dialog with `names`, the masks that should be ticked, and returns a description of
// the first mismatch or nothing when all agree. It reads values only and ticks nothing.
std::optional<std::string> TrackedEditsService::maskSelectionIssue(const AXElementRef& dialog) const {
    const auto found = checkboxes(dialog);
    std::vector<std::string> maskTitles;
    for (const auto& mask : found.masks) maskTitles.push_back(NativeSyncElement::text(mask, AXAttribute::title));
    for (const auto& name : names) {
        // A name found twice is as bad as one not found, since the title alone could not tell
        // which mask is meant.
        if (std::count(maskTitles.begin(), maskTitles.end(), name) != 1) return "Mask unavailable or ambiguous: " + name;
    }
    for (std::size_t i = 0; i < found.masks.size(); ++i) {
        auto value = NativeSyncElement::integer(found.masks[i], AXAttribute::value);
        if (!value) return "Unreadable mask: " + maskTitles[i];
        const bool named = std::find(names.begin(), names.end(), maskTitles[i]) != names.end();
        // With only "Sky" in `names`, "Sky" must read 1 and the others 0; a ticked "Subject" gives
        // "Mask checkbox mismatch: Subject = 1".
        if (*value != (named ? 1 : 0)) return "Mask checkbox mismatch: " + maskTitles[i] + " = " + std::to_string(*value);
    }
    // Without this check an empty list would skip the loop below and pass as a correct dialog.
    if (found.globals.empty()) return std::string("Sync options unavailable");
    for (const auto& option : found.globals) {
        const std::string title = NativeSyncElement::text(option, AXAttribute::title);
        auto value = NativeSyncElement::integer(option, AXAttribute::value);
        if (!value) return "Unreadable option: " + title;
        // Masking and Process Version may have any readable value; another option must be exactly
        // 0, so a mixed state is reported just like a ticked one.
        if (*value != 0 && !matches(option, "Masking") && !matches(option, "Process Version")) {
            return "Unexpected option: " + title + " = " + std::to_string(*value);
        }
    }
    return std::nullopt;
}

std::optional<Rect> TrackedEditsService::nativeButtonFrame(const AXElementRef& element, const std::string& english) {
    return NativeSyncElement::frame(firstButton(element, english));
}

AXElementRef TrackedEditsService::dialog(const std::string& english, const AXElementRef& root) {
    if (!root) return nullptr;
    std::vector<AXElementRef> roots;
    // A failed read of the window list is not fatal, as the focused and main windows are still
    // added below.
    AXRead windows = copyAttribute(*root, AXAttribute::windows);
    if (windows.ok() && windows.value.elements()) {
        for (const auto& window : *windows.value.elements()) roots.push_back(window);
    }
    // These windows are usually in the list already, so `roots` can hold the same one twice; the
    // equality test is handed to the search along with them.
    for (const char* attribute : {AXAttribute::focusedWindow, AXAttribute::mainWindow}) {
        if (auto window = NativeSyncElement::element(root, attribute)) roots.push_back(window);
    }
    return NativeSyncDialogSearch::find(
        roots, [](const AXElementRef& a, const AXElementRef& b) { return axEqual(a, b); },
        [](const AXElementRef& element) { return NativeSyncElement::text(element, AXAttribute::role); },
        [&english](const AXElementRef& element) { return matches(element, english); }, &TrackedEditsService::children);
}

}  // namespace kestrune
