/*
 * Checks a selection report line by line and yields its count and photo only if the generation,
 * age and both values pass. The age depends on the caller's time, so the same text can pass once
 * and fail later.
 */
#include "Kestrune/Widget/VisualSelectionSnapshot.hpp"

#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/Uuid.hpp"

namespace kestrune {

std::optional<VisualSelectionSnapshot> VisualSelectionSnapshot::parse(std::string_view text, std::string_view generation,
                                                                     double now) {
    if (!Uuid::parse(generation)) return std::nullopt;
    auto lines = Unicode::splitAtLineFeeds(text);
    if (lines.size() != 5 || lines[0] != "visual-selection-v1" || lines[1] != generation) return std::nullopt;
    auto time = Unicode::parseDecimal(lines[2]);
    if (!time) return std::nullopt;
    const double age = now - *time;
    // The negated form also refuses a NaN age.
    if (!(age >= 0 && age <= kMaximumAge)) return std::nullopt;
    auto selected = LightroomPlugin::integer(lines[3]);
    if (!selected || *selected <= 0 || lines[4].empty()) return std::nullopt;
    return VisualSelectionSnapshot{*selected, std::string(lines[4])};
}

}  // namespace kestrune
