#include "CorrectionCore/ScrubStatus.hpp"

#include "CorrectionCore/ExchangeText.hpp"
#include "CorrectionCore/ScrubFileCache.hpp"
#include "Platform/Unicode.hpp"

#include <cmath>

namespace kestrune {
namespace {

bool oneOf(std::string_view word, std::initializer_list<std::string_view> words) {
    for (auto candidate : words) {
        if (word == candidate) return true;
    }
    return false;
}

bool dashOrNumeric(std::string_view text) { return text == "-" || ExchangeText::isNumericText(text); }

// The text of a file read through the cache, when it is UTF-8.
std::shared_ptr<const std::string> utf8File(const std::filesystem::path& path) {
    auto data = ScrubFileCache::shared().data(path.string());
    if (!data || !Unicode::isValidUtf8(*data)) return nullptr;
    return data;
}

}  // namespace

bool ScrubStatus::isFresh(double timestamp, double now) {
    double age = now - timestamp;
    return age >= -kMaximumLead && age <= kMaximumAge;
}

std::optional<ScrubStatus> ScrubStatus::parse(std::string_view text, double now) {
    auto lines = ExchangeText::split(text);
    if (lines.size() != 13 || lines[0] != "v4" || !lines[12].empty()) return std::nullopt;
    ScrubStatus status;
    if (!oneOf(lines[11], {"global", "mask", "none"})) return std::nullopt;
    if (!dashOrNumeric(lines[9])) return std::nullopt;
    if (!oneOf(lines[10], {"eligible", "loading", "blocked"})) return std::nullopt;
    auto acknowledged = ExchangeText::integer(lines[8]);
    if (!acknowledged || *acknowledged < 0) return std::nullopt;
    auto timestamp = ExchangeText::decimal(lines[1]);
    if (!timestamp || !isFresh(*timestamp, now)) return std::nullopt;
    if (!ExchangeText::isUuid(lines[2])) return std::nullopt;
    if (!oneOf(lines[3], {"ready", "active", "paused", "blocked", "error"})) return std::nullopt;
    if (lines[4] != "-" && !ExchangeText::isUuid(lines[4])) return std::nullopt;
    if (!dashOrNumeric(lines[5])) return std::nullopt;
    if (lines[6] != "-") {
        auto exposure = ExchangeText::decimal(lines[6]);
        if (!exposure) return std::nullopt;
        status.exposure = *exposure;
    }
    const bool holdsPhoto = oneOf(lines[3], {"ready", "active", "paused"});
    if (holdsPhoto && (!status.exposure || lines[5] == "-")) return std::nullopt;
    if (oneOf(lines[3], {"active", "paused"}) && lines[4] == "-") return std::nullopt;
    status.timestamp = *timestamp;
    status.generation = std::string(lines[2]);
    status.phase = std::string(lines[3]);
    status.session = std::string(lines[4]);
    status.owner = std::string(lines[5]);
    status.message = std::string(lines[7]);
    status.acknowledgedSequence = *acknowledged;
    status.catalogScope = std::string(lines[9]);
    status.inputMode = std::string(lines[10]);
    status.scopeKind = std::string(lines[11]);
    return status;
}

std::optional<ScrubStatus> ScrubStatus::read(const std::filesystem::path& folder, double now) {
    const auto generationPath = folder / "generation";
    auto generation = utf8File(generationPath);
    if (!generation) return std::nullopt;
    std::optional<ScrubStatus> current;
    for (const char* name : {"status-a", "status-b"}) {
        auto text = utf8File(folder / name);
        if (!text) continue;
        auto record = parse(*text, now);
        if (!record || record->generation != *generation) continue;
        if (!current || record->timestamp > current->timestamp) current = std::move(record);
    }
    if (!current) return std::nullopt;
    auto again = utf8File(generationPath);
    if (!again || *again != *generation) return std::nullopt;
    return current;
}

bool ScrubStatus::mayHideMaskGuidesDuringCorrection() const {
    return inputMode == "eligible" && phase == "active" && (scopeKind == "global" || scopeKind == "mask");
}

bool ScrubStatus::mayRetainHiddenMaskGuides() const {
    return inputMode == "eligible" && (phase == "ready" || phase == "active" || phase == "paused") &&
           (scopeKind == "global" || scopeKind == "mask") && owner != "-" && catalogScope != "-";
}

}  // namespace kestrune
