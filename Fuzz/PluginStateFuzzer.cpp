// The plug-in's state files that the error reports sample: the tracked-state record, the
// description of a sync it could not carry out ("Kestrune.tracked-unsupported") and the
// correction module's status records, as a plug-in of another version or damage writes them.
// What is accepted holds what the record says and nothing else; a diagnostic survives its own
// encoding inside an event.
#include "FuzzSupport.hpp"

#include "CorrectionCore/ScrubStatus.hpp"
#include "Platform/Unicode.hpp"
#include "TelemetryCore/TelemetryObservation.hpp"
#include "TelemetryCore/TelemetryUnsupportedDiagnostic.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

using namespace kestrune;

namespace {

constexpr double kNow = 1800000000.0;

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        auto end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

bool isKey(const std::string& key) {
    if (key == TelemetryUnsupportedDiagnostic::kNonstandardKey) return true;
    if (key.empty() || key.size() > 128 || (key[0] >= '0' && key[0] <= '9')) return false;
    for (char c : key) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

void checkShape(const TelemetryUnsupportedDiagnostic::Shape& shape) {
    static const std::vector<std::string> kinds{"nil",      "number",   "boolean", "string", "table",
                                                "function", "userdata", "thread",  "unknown"};
    FUZZ_CHECK(std::find(kinds.begin(), kinds.end(), shape.kind) != kinds.end());
    if (shape.entries) FUZZ_CHECK(shape.kind == "table" && *shape.entries >= 0 && *shape.entries <= 100000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::simulatedPlatform();
    const auto split = lines(text);

    // The tracked-state record is read only when it is UTF-8, as the sampler reads it.
    if (Unicode::isValidUtf8(text)) {
        if (auto observation = TelemetryObservation::parse(text, kNow)) {
            FUZZ_CHECK(split.size() == 13 && split[0] == "v1" && split[7] == "v3" && split[9] == "dispatch-v1");
            auto time = Unicode::parseDecimal(split[1]);
            FUZZ_CHECK(time && std::fabs(kNow - *time) < 5);
            FUZZ_CHECK(observation->busy == (split[5] == "busy"));
            FUZZ_CHECK(observation->error.has_value() == !split[6].empty());
            FUZZ_CHECK(observation->rejected == Uuid::parse(split[12]));
            // The same record ten seconds later is too old.
            FUZZ_CHECK(!TelemetryObservation::parse(text, kNow + 10));
        }
    }

    if (auto diagnostic = TelemetryUnsupportedDiagnostic::parse(text, kNow)) {
        FUZZ_CHECK(size <= TelemetryUnsupportedDiagnostic::kMaximumFileSize);
        FUZZ_CHECK(diagnostic->fields.size() <= TelemetryUnsupportedDiagnostic::kMaximumFields);
        for (const auto& field : diagnostic->fields) {
            FUZZ_CHECK(isKey(field.key));
            checkShape(field.before);
            checkShape(field.after);
        }
        FUZZ_CHECK(TelemetryUnsupportedDiagnostic::fromJson(diagnostic->toJson()) == diagnostic);
        FUZZ_CHECK(diagnostic->limited() == diagnostic);
        FUZZ_CHECK(!TelemetryUnsupportedDiagnostic::parse(text, kNow + 120));
    }

    if (auto status = ScrubStatus::parse(text, kNow)) {
        FUZZ_CHECK(split.size() == 13 && split[0] == "v4" && split[12].empty());
        FUZZ_CHECK(kNow - status->timestamp >= -0.1 && kNow - status->timestamp <= 0.45);
        FUZZ_CHECK(Uuid::parse(status->generation).has_value());
        const bool carriesPhoto = status->phase == "ready" || status->phase == "active" || status->phase == "paused";
        FUZZ_CHECK(carriesPhoto || status->phase == "blocked" || status->phase == "error");
        if (carriesPhoto) FUZZ_CHECK(status->exposure && std::isfinite(*status->exposure) && status->owner != "-");
        FUZZ_CHECK(status->message == split[7]);
        FUZZ_CHECK(!ScrubStatus::parse(text, kNow + 1));
    }
    return 0;
}
