#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

class SyncExclusionCatalog;

// A copy that the plug-in asks the application to carry out through Lightroom's Synchronize
// Settings dialog, parsed from "Kestrune.tracked-native". The file is UTF-8 lines split at "\n"
// with nothing trimmed (a final line break is one more, empty line): a format tag ("v2", "v3",
// "v4", "v5", "v7" or "v8"), the token, the mode, "masks" or "no-masks", then by format the
// exclusion flags ("0" or "1"), the mask titles or the extra exclusion ids. A text that breaks
// any rule is no request at all.
struct TrackedNativeRequest {
    enum class Mode { tracked, all, allWithoutMasks, manualMasks, manualAll };

    std::string token;
    Mode mode = Mode::tracked;
    bool expectsMaskDecision = false;
    std::vector<std::string> masks;
    bool excludeTransform = false;
    bool excludeCrop = false;
    bool excludeRetouch = false;
    std::set<std::string> exclusionOptions;

    // The request of a whole file's text, or none.
    static std::optional<TrackedNativeRequest> parse(std::string_view text);
    static std::optional<TrackedNativeRequest> parse(std::string_view text, const SyncExclusionCatalog& catalog);

    static std::optional<Mode> modeFromRawValue(std::string_view rawValue);
    static std::string_view rawValue(Mode mode);

    // What the dialog automation derives from the mode.
    bool copiesAll() const { return mode == Mode::all || mode == Mode::allWithoutMasks || mode == Mode::manualAll; }
    bool withoutMasks() const { return mode == Mode::allWithoutMasks || mode == Mode::manualAll; }
    bool manual() const { return mode == Mode::manualMasks || mode == Mode::manualAll; }

    bool operator==(const TrackedNativeRequest&) const = default;
};

}  // namespace kestrune
