/*
 * Builds the context of a click on the masks header from three small text files and turns it into
 * a command. Reading stops at the first file that fails; parsing then checks the state's format,
 * age and idle status before comparing its owner and count with the visual selection. Any failed
 * check yields no context, never a partial one.
 */
#include "Kestrune/EventMonitor/MaskGroupClickContext.hpp"

#include "Kestrune/Widget/VisualSelectionSnapshot.hpp"
#include "Platform/Files.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/Uuid.hpp"

namespace kestrune {
namespace {

constexpr std::uintmax_t kMaximumFileSize = 64 * 1024;

std::optional<std::string> readText(const std::filesystem::path& path) {
    auto text = Files::readRegularFile(path, kMaximumFileSize);
    if (!text || !Unicode::isValidUtf8(*text)) return std::nullopt;
    return text;
}

}  // namespace

// The owner may contain a colon, since parse does not bar it; standing last, it cannot shift the
// fields before it.
std::string MaskGroupClickContext::command() const {
    return "tracked:masks:" + generation + ":" + std::to_string(selected) + ":" + owner;
}

std::optional<MaskGroupClickContext> MaskGroupClickContext::parse(std::string_view state, std::string_view generation,
                                                                  std::string_view selection, double now) {
    if (!Uuid::parse(generation)) return std::nullopt;
    auto lines = Unicode::exactLines<13>(state);
    if (!lines) return std::nullopt;
    const auto& line = *lines;
    if (line[0] != "v1" || line[7] != "v3" || line[9] != "dispatch-v1") return std::nullopt;
    auto written = Unicode::parseDecimal(line[1]);
    // The negated range also rejects NaN and times in the future. At now = 100, a state written at
    // 98.6 passes (1.4 s) and one at 98.4 does not (1.6 s).
    if (!written || !(now - *written >= 0 && now - *written <= kMaximumStateAge)) return std::nullopt;
    if (line[4] != "recording" || line[5] != "idle" || !line[6].empty()) return std::nullopt;
    const std::string_view owner = line[8];
    if (owner.empty() || owner.find('/') != std::string_view::npos || owner.find('\t') != std::string_view::npos) {
        return std::nullopt;
    }
    auto selected = Unicode::parseInteger(line[2]);
    auto recorded = Unicode::parseInteger(line[3]);
    if (!selected || *selected < 2 || !recorded || *recorded < 0) return std::nullopt;
    auto snapshot = VisualSelectionSnapshot::parse(selection, generation, now);
    if (!snapshot || snapshot->owner != owner || snapshot->selected != *selected) return std::nullopt;
    if (!line[10].empty() && line[10] != line[11]) return std::nullopt;
    return MaskGroupClickContext{std::string(generation), std::string(owner), *selected};
}

// The files are read one after another, not as one atomic unit, so parse's cross-checks are what
// catch a state and a selection that disagree.
std::optional<MaskGroupClickContext> MaskGroupClickContext::read(const std::filesystem::path& folder, double now) {
    auto state = readText(folder / kStateFile);
    if (!state) return std::nullopt;
    auto generation = readText(folder / kGenerationFile);
    if (!generation) return std::nullopt;
    auto selection = readText(folder / kSelectionFile);
    if (!selection) return std::nullopt;
    return parse(*state, *generation, *selection, now);
}

}  // namespace kestrune
