// The correction module's exchange files as a plug-in of another version (or damage) leaves them
// in a mode folder, read through the process's file cache: the "generation" file and the two
// status records, the white-balance readout they carry, the mask-overlay recovery record, the
// correction library's own reading of Lightroom's TranslatedStrings.txt and the hold keys of the
// settings file. The input is the generation, a NUL byte, "status-a", a NUL byte, "status-b", a NUL
// byte, the recovery record, a NUL byte, the strings file, a NUL byte, then a property list (binary
// or XML) of settings. The folder's current record is the newer valid record of this run (the first
// on equal times), also after the files change; accepted records, readouts and snapshots survive
// their own encoding; readout positions lie on the 0…1 scale; no two of the five hold keys share a
// key code.
#include "FuzzSupport.hpp"

#include "CorrectionCore/ExchangeText.hpp"
#include "CorrectionCore/MaskPresentationSnapshot.hpp"
#include "CorrectionCore/ScrubFileCache.hpp"
#include "CorrectionCore/ScrubStatus.hpp"
#include "CorrectionCore/WhiteBalanceReadout.hpp"
#include "CorrectionFeature/LightroomLabels.hpp"
#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/Keyboard/CorrectionPreferencePolicy.hpp"
#include "Kestrune/Corrections/CorrectionService.hpp"
#include "Platform/Files.hpp"
#include "Platform/PlistValue.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/UserDefaults.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace kestrune;

namespace {

constexpr double kNow = 1800000000.0;  // Unix seconds, the harness's "now"

std::string number(double value) { return ExchangeText::shortest(value); }

// The record as the module writes it, from what was read.
std::string written(const ScrubStatus& status) {
    return ExchangeText::lines({"v4", number(status.timestamp), status.generation, status.phase, status.session, status.owner,
                                status.exposure ? number(*status.exposure) : "-", status.message,
                                std::to_string(status.acknowledgedSequence), status.catalogScope, status.inputMode,
                                status.scopeKind}) + "";
}

void checkStatus(std::string_view text) {
    auto status = ScrubStatus::parse(text, std::nullopt);
    if (!status) return;
    FUZZ_CHECK(std::isfinite(status->timestamp) && (!status->exposure || std::isfinite(*status->exposure)));
    FUZZ_CHECK(status->acknowledgedSequence >= 0 && ExchangeText::isUuid(status->generation));
    FUZZ_CHECK(status->owner == "-" || ExchangeText::isNumericText(status->owner));
    FUZZ_CHECK(status->catalogScope == "-" || ExchangeText::isNumericText(status->catalogScope));
    // Written again, the record reads the same (the lines end with an empty one).
    const auto again = written(*status);
    FUZZ_CHECK(ScrubStatus::parse(again, std::nullopt) == status);
    FUZZ_CHECK(ScrubStatus::parse(again, status->timestamp) == status);

    if (auto readout = WhiteBalanceReadout::parse(status->message)) {
        for (auto position : {readout->temperaturePosition(), readout->tintPosition()}) {
            FUZZ_CHECK(!position || (*position >= 0 && *position <= 1));
        }
        FUZZ_CHECK(readout->temperatureRange.has_value() == readout->tintRange.has_value());
        if (readout->temperatureRange) {
            FUZZ_CHECK(readout->temperatureRange->first < readout->temperatureRange->second);
            FUZZ_CHECK(readout->tintRange->first < readout->tintRange->second);
        }
        std::string message = "wb|" + number(readout->temperature) + "|" + number(readout->tint);
        if (readout->temperatureRange) {
            message += "|" + number(readout->temperatureRange->first) + "|" + number(readout->temperatureRange->second) + "|" +
                       number(readout->tintRange->first) + "|" + number(readout->tintRange->second);
        }
        FUZZ_CHECK(WhiteBalanceReadout::parse(message) == readout);
    }
}

const std::filesystem::path& modeFolder() {
    static const std::filesystem::path folder = [] {
        auto path = fuzz::workFolder() / "mode";
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

void put(const char* name, std::string_view bytes) {
    FUZZ_CHECK(Files::writeAtomically(modeFolder() / name, std::string(bytes), 0644, Files::WriteDurability::unsynced));
}

// What the folder's current record must be: the newer fresh record of the run the generation
// file names, of files the cache reads (regular, at most its size, UTF-8); "status-a" on equal times.
std::optional<ScrubStatus> expectedRecord(std::string_view generation, std::string_view a, std::string_view b) {
    const auto readable = [](std::string_view bytes) {
        return bytes.size() <= static_cast<std::size_t>(ScrubFileCache::kMaximumSize) && Unicode::isValidUtf8(bytes);
    };
    if (!readable(generation)) return std::nullopt;
    std::optional<ScrubStatus> current;
    for (auto text : {a, b}) {
        if (!readable(text)) continue;
        auto record = ScrubStatus::parse(text, kNow);
        if (!record || record->generation != generation) continue;
        if (!current || record->timestamp > current->timestamp) current = record;
    }
    return current;
}

void checkFolder(std::string_view generation, std::string_view a, std::string_view b) {
    const auto& folder = modeFolder();
    auto& cache = ScrubFileCache::shared();
    // A fresh folder: files that are gone lose their entries in the cache.
    std::error_code error;
    for (const char* name : {"generation", "status-a", "status-b"}) {
        std::filesystem::remove(folder / name, error);
        FUZZ_CHECK(!cache.data((folder / name).string()));
    }
    FUZZ_CHECK(!ScrubStatus::read(folder, kNow));
    put("generation", generation);
    put("status-a", a);
    put("status-b", b);

    const auto expected = expectedRecord(generation, a, b);
    FUZZ_CHECK(ScrubStatus::read(folder, kNow) == expected);
    // Unchanged files give the same record from the cache.
    const auto reads = cache.diskReads();
    FUZZ_CHECK(ScrubStatus::read(folder, kNow) == expected);
    FUZZ_CHECK(cache.diskReads() == reads);

    // The module starts the run of the other record: the cache sees the new file.
    std::string current(generation);
    if (auto other = ScrubStatus::parse(b, std::nullopt); other && other->generation != generation) {
        current = other->generation;
        put("generation", current);
        FUZZ_CHECK(ScrubStatus::read(folder, kNow) == expectedRecord(current, a, b));
    }
    // The records swap places.
    put("status-a", b);
    put("status-b", a);
    FUZZ_CHECK(ScrubStatus::read(folder, kNow) == expectedRecord(current, b, a));
    std::filesystem::remove(folder / "generation", error);
    FUZZ_CHECK(!ScrubStatus::read(folder, kNow));
}

void checkRecoveryRecord(std::string_view data) {
    auto snapshot = MaskPresentationSnapshot::fromJson(data);
    if (!snapshot) return;
    FUZZ_CHECK(MaskPresentationSnapshot::fromJson(snapshot->json()) == snapshot);
    if (snapshot->pins) FUZZ_CHECK(MaskPresentationSnapshot::fromRawValue(MaskPresentationSnapshot::rawValue(*snapshot->pins)) == snapshot->pins);
}

void checkTranslatedStrings(std::string_view text) {
    using Labels = correction::LightroomLabels;
    // The library reads only files of valid UTF-8.
    if (!Unicode::isValidUtf8(text)) return;
    const auto translations = Labels::parse(text);
    std::string again;
    for (const auto& [key, value] : translations) {
        FUZZ_CHECK(key.find('\n') == std::string::npos);
        std::string escaped;
        for (char c : value) escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
        again += "\"$$$/" + key + "=" + escaped + "\"\n";
    }
    FUZZ_CHECK(Labels::parse(again) == translations);
    Labels labels;
    labels.translations = translations;
    labels.language = "de";
    for (const auto& [key, value] : translations) {
        const std::string normal = Labels::normalize(value);
        FUZZ_CHECK(Unicode::isValidUtf8(normal) && Labels::normalize(normal) == normal);
        FUZZ_CHECK(labels.matches(value, key, "unused") && labels.matches(value, key, "unused", true));
    }
}

// The hold keys of the three corrections and the two brush scrubs, from whatever the settings
// file holds under their names: every one a supported key, no two on the same key code, and the
// correction's own key stored again reads back with its code and label.
void checkHoldKeys(std::string_view settings) {
    static const std::vector<std::string> kKeys = {
        CorrectionPreferencePolicy::kCodeKey, CorrectionPreferencePolicy::kCaptionKey, "correctionWBKey", "correctionWBLabel",
        "correctionCropKey", "correctionCropLabel", "brushSizeScrubKey", "brushSizeScrubLabel", "brushFeatherScrubKey",
        "brushFeatherScrubLabel"};
    auto& defaults = fuzz::simulatedPlatform().defaults();
    for (const auto& key : kKeys) defaults.remove(key);
    const auto value = PlistValue::parse(std::string(settings));
    if (const auto* stored = value ? value->dictionaryValue() : nullptr) {
        for (const auto& [key, entry] : *stored) {
            if (std::find(kKeys.begin(), kKeys.end(), key) != kKeys.end()) defaults.set(key, entry);
        }
    }
    const auto exposure = CorrectionPreferencePolicy::activationKey(defaults);
    const auto whiteBalance = CorrectionPreferencePolicy::whiteBalanceKey(defaults, exposure.keyCode);
    const auto crop = CorrectionPreferencePolicy::cropKey(defaults, exposure.keyCode, whiteBalance.keyCode);
    const auto size = CorrectionPreferencePolicy::brushKey(defaults, false);
    const auto feather = CorrectionPreferencePolicy::brushKey(defaults, true);
    const std::set<std::uint16_t> codes{exposure.keyCode, whiteBalance.keyCode, crop.keyCode, size.keyCode, feather.keyCode};
    FUZZ_CHECK(codes.size() == 5);
    for (const auto* key : {&exposure, &whiteBalance, &crop, &size, &feather}) {
        FUZZ_CHECK(ScrubActivationKey::make(key->keyCode, key->recordedLabel) == *key);
    }
    // Stored with its caption (the table's label when none was recorded), it reads back as the
    // same key with the same label.
    CorrectionPreferencePolicy::saveActivationKey(exposure, defaults);
    const auto again = CorrectionPreferencePolicy::activationKey(defaults);
    FUZZ_CHECK(again.keyCode == exposure.keyCode && again.label() == exposure.label());
    for (const auto& key : kKeys) defaults.remove(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    fuzz::simulatedPlatform();
    const auto generation = fuzz::nextPart(input);
    const auto a = fuzz::nextPart(input);
    const auto b = fuzz::nextPart(input);
    const auto recovery = fuzz::nextPart(input);
    const auto strings = fuzz::nextPart(input);
    const auto settings = input;

    checkStatus(a);
    checkStatus(b);
    checkFolder(generation, a, b);
    checkRecoveryRecord(recovery);
    checkTranslatedStrings(strings);
    checkHoldKeys(settings);
    return 0;
}
