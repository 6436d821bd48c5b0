/*
 * Reads the selected mask's context from the exchange folder and accepts it whole or not at all:
 * read() fetches the file and checks its encoding, parse() checks the lines in turn, and a failure
 * at either stage gives nullopt.
 */
#include "Kestrune/EventMonitor/SelectedMaskContext.hpp"

#include "Platform/Files.hpp"
#include "Platform/Unicode.hpp"

#include <filesystem>

namespace kestrune {

std::optional<SelectedMaskContext> SelectedMaskContext::parse(std::string_view text, double now) {
    auto lines = Unicode::exactLines<4>(text);
    if (!lines) return std::nullopt;
    auto stamp = Unicode::parseDecimal((*lines)[0]);
    if (!stamp) return std::nullopt;
    const double age = now - *stamp;
    // The negated range also refuses an age that is NaN. With now = 100, stamps above 98 and up to
    // 101 pass.
    if (!(age >= -1.0 && age < 2.0)) return std::nullopt;
    if (!Unicode::parseInteger((*lines)[1])) return std::nullopt;
    const std::string_view key = (*lines)[2];
    if (key.rfind("mask:", 0) != 0 || key.size() < 6) return std::nullopt;
    if ((*lines)[3].empty()) return std::nullopt;
    return SelectedMaskContext{std::string((*lines)[1]), std::string(key), std::string((*lines)[3])};
}

std::optional<SelectedMaskContext> SelectedMaskContext::read(const std::string& exchangeFolder, double now) {
    auto text = Files::readRegularFile(std::filesystem::path(exchangeFolder) / kFileName, kMaximumFileSize);
    if (!text || !Unicode::isValidUtf8(*text)) return std::nullopt;
    return parse(*text, now);
}

}  // namespace kestrune
