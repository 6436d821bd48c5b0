/*
 * Derives a silence age and its permitted limit from two plug-in records, with missing or
 * malformed numbers falling back to zero instead of failing.
 */
#include "Kestrune/Widget/PluginHeartbeat.hpp"

#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>

namespace kestrune {

PluginHeartbeat PluginHeartbeat::read(const std::vector<std::string_view>& stateLines, std::string_view visualSelection,
                                      double now) {
    double time = 0;
    if (stateLines.size() >= 2) {
        if (auto parsed = Unicode::parseDecimal(stateLines[1])) time = *parsed;
    }
    std::int64_t visualSelected = 0;
    auto visualLines = Unicode::splitAtLineFeeds(visualSelection);
    if (visualLines.size() >= 4) visualSelected = LightroomPlugin::integer(visualLines[3]).value_or(0);
    std::int64_t stateSelected = stateLines.size() >= 3 ? LightroomPlugin::integer(stateLines[2]).value_or(0) : 0;
    const double larger = static_cast<double>(std::max(visualSelected, stateSelected));
    // With 400 photos selected the limit is 0.05 × 400 = 20 s; with 100 the product is 5 s and the
    // 15 s minimum applies.
    return PluginHeartbeat{now - time, std::max(kMinimumThreshold, kPerSelectedPhoto * larger)};
}

}  // namespace kestrune
