#include "Kestrune/EventMonitor/RelativeHint.hpp"

#include "Platform/Unicode.hpp"

#include <cmath>
#include <vector>

namespace kestrune {

bool RelativeHint::update(std::string_view preview, std::string_view session) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = preview.find('\n', start);
        lines.push_back(preview.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (lines.size() < 3 || lines[0] != session) return false;
    if (text && *text == preview) return false;
    auto change = Unicode::parseDecimal(lines[2]);
    if (!change || !std::isfinite(*change)) return false;
    text = std::string(preview);
    value = *change;
    decimals = lines.size() > 3 && (lines[3] == "Temperature" || lines[3] == "Tint") ? 0 : 2;
    return true;
}

}  // namespace kestrune
