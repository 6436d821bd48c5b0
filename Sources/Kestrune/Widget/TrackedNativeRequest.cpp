/*
 * Reads a copy request from its text and converts modes to and from their written names. The tag
 * selects one of two layouts: v7 and v8 have a fixed number of lines, while v2 to v5 have a
 * growing set of flags followed by mask titles. The fields are checked against each other as well
 * as one by one, and any failure gives no request, so a caller does not receive a partly filled
 * one.
 */
#include "Kestrune/Widget/TrackedNativeRequest.hpp"

#include "Kestrune/Sync/SyncExclusionCatalog.hpp"
#include "Kestrune/Sync/SyncExclusionPreferences.hpp"
#include "Platform/Unicode.hpp"

#include <array>
#include <utility>

namespace kestrune {
namespace {

constexpr std::array<std::pair<TrackedNativeRequest::Mode, std::string_view>, 5> kModes = {{
    {TrackedNativeRequest::Mode::tracked, "tracked"},
    {TrackedNativeRequest::Mode::all, "all"},
    {TrackedNativeRequest::Mode::allWithoutMasks, "allWithoutMasks"},
    {TrackedNativeRequest::Mode::manualMasks, "manualMasks"},
    {TrackedNativeRequest::Mode::manualAll, "manualAll"},
}};

// None is kept apart from false, so an unreadable flag rejects the request instead of counting as
// not excluded.
std::optional<bool> lineFlag(std::string_view line) {
    if (line == "1") return true;
    if (line == "0") return false;
    return std::nullopt;
}

std::optional<bool> maskDecision(std::string_view line) {
    if (line == "masks") return true;
    if (line == "no-masks") return false;
    return std::nullopt;
}

}  // namespace

std::optional<TrackedNativeRequest::Mode> TrackedNativeRequest::modeFromRawValue(std::string_view rawValue) {
    for (const auto& [mode, raw] : kModes) {
        if (raw == rawValue) return mode;
    }
    return std::nullopt;
}

std::string_view TrackedNativeRequest::rawValue(Mode mode) {
    for (const auto& [candidate, raw] : kModes) {
        if (candidate == mode) return raw;
    }
    return "tracked";
}

std::optional<TrackedNativeRequest> TrackedNativeRequest::parse(std::string_view text) {
    return parse(text, SyncExclusionCatalog::shared());
}

std::optional<TrackedNativeRequest> TrackedNativeRequest::parse(std::string_view text, const SyncExclusionCatalog& catalog) {
    using Mode = TrackedNativeRequest::Mode;
    const auto lines = Unicode::splitAtLineFeeds(text);
    const std::string_view tag = lines.front();
    TrackedNativeRequest request;

    if (tag == "v7" || tag == "v8") {
        const bool v8 = tag == "v8";
        if (lines.size() != (v8 ? 8u : 7u) || lines[1].empty()) return std::nullopt;
        auto parsedMode = modeFromRawValue(lines[2]);
        if (!parsedMode) return std::nullopt;
        // v8 accepts the modes that copy all settings, v7 the two manual ones, so manualAll is the
        // one mode both allow.
        const bool allowed = v8 ? (*parsedMode == Mode::all || *parsedMode == Mode::allWithoutMasks || *parsedMode == Mode::manualAll)
                                : (*parsedMode == Mode::manualMasks || *parsedMode == Mode::manualAll);
        auto decision = maskDecision(lines[3]);
        auto transform = lineFlag(lines[4]), crop = lineFlag(lines[5]), retouch = lineFlag(lines[6]);
        if (!allowed || !decision || !transform || !crop || !retouch) return std::nullopt;
        if (*parsedMode == Mode::allWithoutMasks && *decision) return std::nullopt;
        // A manualMasks request must carry 0 in all three flags; any 1 rejects it.
        if (*parsedMode == Mode::manualMasks && (*transform || *crop || *retouch)) return std::nullopt;
        if (v8) {
            auto ids = SyncExclusionPreferences::wireIDs(lines[7], catalog);
            if (!ids) return std::nullopt;
            // One id that the catalog lacks, or whose entry has an empty adobeKey, rejects the
            // whole request; it is not skipped.
            for (const auto& id : *ids) {
                auto found = catalog.byID().find(id);
                if (found == catalog.byID().end() || found->second.adobeKey.empty()) return std::nullopt;
            }
            request.exclusionOptions = std::move(*ids);
        }
        request.token = std::string(lines[1]);
        request.mode = *parsedMode;
        request.expectsMaskDecision = *decision;
        request.excludeTransform = *transform;
        request.excludeCrop = *crop;
        request.excludeRetouch = *retouch;
        return request;
    }

    std::size_t flags = 0;
    if (tag == "v2") {
        flags = 0;
    } else if (tag == "v3") {
        flags = 2;
    } else if (tag == "v4" || tag == "v5") {
        flags = 3;
    } else {
        return std::nullopt;
    }
    // Four lines come before the flags, so v2 needs at least 4 lines, v3 needs 6, and v4 and v5
    // need 7.
    if (lines.size() < 4 + flags || lines[1].empty()) return std::nullopt;
    auto parsedMode = modeFromRawValue(lines[2]);
    auto decision = maskDecision(lines[3]);
    if (!parsedMode || !decision || *parsedMode == Mode::manualMasks || *parsedMode == Mode::manualAll) return std::nullopt;
    std::array<bool, 3> values{};
    for (std::size_t i = 0; i < flags; ++i) {
        auto value = lineFlag(lines[4 + i]);
        if (!value) return std::nullopt;
        values[i] = *value;
    }
    // Every line after the flags is a mask title. A line break at the end of the text therefore
    // adds an empty title, which is refused below in tracked mode and in the other modes alike.
    for (std::size_t i = 4 + flags; i < lines.size(); ++i) request.masks.emplace_back(lines[i]);
    if (*parsedMode == Mode::tracked) {
        if (request.masks.empty()) return std::nullopt;
        for (const auto& mask : request.masks) {
            if (mask.empty()) return std::nullopt;
        }
    } else if (!request.masks.empty()) {
        return std::nullopt;
    }
    // The one rule that tells v4 and v5 apart: allWithoutMasks needs v5, and also "no-masks".
    if (*parsedMode == Mode::allWithoutMasks && (tag != "v5" || *decision)) return std::nullopt;
    request.token = std::string(lines[1]);
    request.mode = *parsedMode;
    request.expectsMaskDecision = *decision;
    // Flags the format does not have keep their initial false: v2 sets none, and v3 leaves
    // excludeRetouch false.
    request.excludeTransform = values[0];
    request.excludeCrop = values[1];
    request.excludeRetouch = values[2];
    return request;
}

}  // namespace kestrune
