/*
 * Turns the plug-in's line-based texts into values for the relative panel. RelativeHint::update()
 * keeps the last change it accepted, RelativeReply::parse() picks out the status and direction,
 * and both ignore a text whose first line is another gesture's id. panelWidth() reserves room for
 * long change texts, so the panel need not grow during a drag.
 */
#include "Kestrune/EventMonitor/RelativeHint.hpp"

#include "Kestrune/EventMonitor/RelativePanelView.hpp"
#include "Platform/Unicode.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {

bool RelativeHint::update(std::string_view preview, std::string_view session) {
    const auto lines = Unicode::splitAtLineFeeds(preview);
    if (lines.size() < 3 || lines[0] != session) return false;
    if (text && *text == preview) return false;
    auto change = Unicode::parseDecimal(lines[2]);
    if (!change || !std::isfinite(*change)) return false;
    // Stored only after the number has parsed, so a malformed text leaves the earlier text, value
    // and decimals as they were.
    text = std::string(preview);
    value = *change;
    decimals = lines.size() > 3 && (lines[3] == "Temperature" || lines[3] == "Tint") ? 0 : 2;
    return true;
}

double RelativeHint::panelWidth(const std::string& status, double available) {
    double widest = 0;
    for (const std::string& text : {status, std::string("\u0394 +5000.0000"), std::string("\u0394 \u221250000,0000")}) {
        widest = std::max(widest, std::ceil(RelativePanelFont::width(text)));
    }
    // The floor of 80 belongs to the cap: with 100 available the cap is 80, not 52.
    return std::min(40 + widest, std::max(available - 48, 80.0));
}

std::optional<RelativeReply> RelativeReply::parse(std::string_view text, std::string_view session, bool applying) {
    const auto lines = Unicode::splitAtLineFeeds(text);
    if (lines.size() < 2 || lines[0] != session) return std::nullopt;
    if (applying && lines[1] == "ready") return std::nullopt;
    RelativeReply reply{std::string(lines[1]), std::nullopt};
    if (lines.size() >= 3 && !lines[2].empty()) reply.direction = std::string(lines[2]);
    return reply;
}

}  // namespace kestrune
