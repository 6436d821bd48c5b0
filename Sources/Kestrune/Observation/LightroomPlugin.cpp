#include "Kestrune/Observation/LightroomPlugin.hpp"

#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"

namespace kestrune {

std::filesystem::path LightroomPlugin::exchangeFolder() { return Platform::current().home.pluginExchange(); }

std::optional<std::string> LightroomPlugin::readRecord(const std::filesystem::path& path) {
    auto bytes = Files::readRegularFile(path, kMaximumRecordSize);
    if (!bytes || !Unicode::isValidUtf8(*bytes)) return std::nullopt;
    return bytes;
}

std::optional<std::string> LightroomPlugin::readGeneration(const std::filesystem::path& folder) {
    auto text = readRecord(folder / kGenerationFile);
    if (!text) return std::nullopt;
    return Unicode::trimmed(*text);
}

std::vector<std::string_view> LightroomPlugin::lines(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace kestrune
