#include "CorrectionCore/ScrubStatus.hpp"

#include "CorrectionCore/ExchangeText.hpp"
#include "CorrectionCore/ScrubFileCache.hpp"
#include "Platform/Unicode.hpp"

#include <array>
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

// What a file's bytes hold, worked out once per version of the file: the cache hands out the same
// bytes while the file is unchanged, so the last few results are kept by their bytes' address
// (per thread, as the readers run on several threads).
struct Decoded {
    const std::string* raw = nullptr;
    std::weak_ptr<const std::string> data;
    bool utf8 = false;
    std::optional<ScrubStatus> record;  // the parse without the freshness test
};

// A new version takes the oldest slot, but never `keep`, a slot whose record the caller still reads.
const Decoded& decoded(const std::shared_ptr<const std::string>& data, const Decoded* keep = nullptr) {
    thread_local std::array<Decoded, 8> memo;
    thread_local std::size_t next = 0;
    for (const auto& entry : memo) {
        // The address alone could be a new string where a forgotten one lay.
        if (entry.raw == data.get() && entry.data.lock() == data) return entry;
    }
    if (&memo[next] == keep) next = (next + 1) % memo.size();
    Decoded& slot = memo[next];
    next = (next + 1) % memo.size();
    slot.raw = data.get();
    slot.data = data;
    slot.utf8 = Unicode::isValidUtf8(*data);
    slot.record = slot.utf8 ? ScrubStatus::parse(*data, std::nullopt) : std::nullopt;
    return slot;
}

// The text of a file, when it is UTF-8.
std::shared_ptr<const std::string> utf8File(const ScrubStatus::FileSource& files, const std::string& path) {
    auto data = files(path);
    if (!data || !decoded(data).utf8) return nullptr;
    return data;
}

}  // namespace

bool ScrubStatus::isFresh(double timestamp, double now) {
    double age = now - timestamp;
    return age >= -kMaximumLead && age <= kMaximumAge;
}

std::optional<ScrubStatus> ScrubStatus::parse(std::string_view text, double now) {
    return parse(text, std::optional<double>(now));
}

std::optional<ScrubStatus> ScrubStatus::parse(std::string_view text, std::optional<double> now) {
    auto lines = Unicode::splitAtLineFeeds(text);
    if (lines.size() != 13 || lines[0] != "v4" || !lines[12].empty()) return std::nullopt;
    ScrubStatus status;
    if (!oneOf(lines[11], {"global", "mask", "none"})) return std::nullopt;
    if (!dashOrNumeric(lines[9])) return std::nullopt;
    if (!oneOf(lines[10], {"eligible", "loading", "blocked"})) return std::nullopt;
    auto acknowledged = ExchangeText::integer(lines[8]);
    if (!acknowledged || *acknowledged < 0) return std::nullopt;
    auto timestamp = ExchangeText::decimal(lines[1]);
    if (!timestamp || (now && !isFresh(*timestamp, *now))) return std::nullopt;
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
    return read(folder, now, [](const std::string& path) { return ScrubFileCache::shared().data(path); });
}

std::optional<ScrubStatus> ScrubStatus::read(const std::filesystem::path& folder, double now, const FileSource& files) {
    // The three paths of the folder last asked for on this thread: the companions ask for the same
    // folder many times a second.
    struct Paths {
        std::string folder, generation, statusA, statusB;
    };
    thread_local Paths paths;
    if (paths.folder != folder.native()) {
        paths.folder = folder.native();
        paths.generation = paths.folder + "/generation";
        paths.statusA = paths.folder + "/status-a";
        paths.statusB = paths.folder + "/status-b";
    }
    auto generation = utf8File(files, paths.generation);
    if (!generation) return std::nullopt;
    // The newer record is copied once, at the end: the other file's decoding never takes the slot
    // of the record chosen so far, and the generation read again is only compared with the first
    // read, so it takes no slot at all.
    const Decoded* chosen = nullptr;
    for (const auto* path : {&paths.statusA, &paths.statusB}) {
        auto text = files(*path);
        if (!text) continue;
        const auto& entry = decoded(text, chosen);
        const auto& record = entry.record;
        if (!entry.utf8 || !record || !isFresh(record->timestamp, now) || record->generation != *generation) continue;
        if (!chosen || record->timestamp > chosen->record->timestamp) chosen = &entry;
    }
    if (!chosen) return std::nullopt;
    // The run may have ended while the records were read: a record is given only when the
    // generation is the same after them as before. Bytes equal to the generation's are UTF-8 as well.
    auto again = files(paths.generation);
    if (!again || (again != generation && *again != *generation)) return std::nullopt;
    return chosen->record;
}

bool ScrubStatus::mayHideMaskGuidesDuringCorrection() const {
    return inputMode == "eligible" && phase == "active" && (scopeKind == "global" || scopeKind == "mask");
}

bool ScrubStatus::mayRetainHiddenMaskGuides() const {
    return inputMode == "eligible" && (phase == "ready" || phase == "active" || phase == "paused") &&
           (scopeKind == "global" || scopeKind == "mask") && owner != "-" && catalogScope != "-";
}

}  // namespace kestrune
