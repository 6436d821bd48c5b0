#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The shapes (never the values) of the settings of a sync the plug-in could not carry out, as the
// plug-in describes them in "Kestrune.tracked-unsupported". However a diagnostic was made, its
// keys match "^[A-Za-z_][A-Za-z0-9_]{0,127}$" or are "<nonstandard entry>", its kinds are one of
// the eight value kinds or "unknown", and only a "table" carries `entries`, from 0 to 100000.
struct TelemetryUnsupportedDiagnostic {
    struct Shape {
        std::string kind;
        std::optional<std::int64_t> entries;
        bool operator==(const Shape&) const = default;
    };
    struct Field {
        std::string key;
        Shape before;
        Shape after;
        bool operator==(const Field&) const = default;
    };

    static constexpr const char* kFileName = "Kestrune.tracked-unsupported";
    static constexpr std::size_t kMaximumFileSize = 65536;
    static constexpr std::size_t kMaximumFields = 32;
    static constexpr const char* kNonstandardKey = "<nonstandard entry>";

    std::vector<Field> fields;

    bool operator==(const TelemetryUnsupportedDiagnostic&) const = default;

    // Reads the plug-in's file: at most 65536 bytes of JSON with "schema" 1, a finite "time" from
    // 60 s before `now` to 5 s after it, and "fields" whose every key and kind is a string and every
    // table's "entries" absent, null or an integer; odd names and kinds are replaced, odd table
    // sizes dropped, and only the first 32 fields kept. None when any check fails.
    static std::optional<TelemetryUnsupportedDiagnostic> parse(std::string_view data, double now);

    // The form inside an event: {"fields":[{"key","before","after"}]}, `entries` only when present.
    nlohmann::json toJson() const;
    // Reads that form with the same rules for each field and shape (no schema, time or field limit).
    // Throws TelemetryJson::DecodeError.
    static TelemetryUnsupportedDiagnostic fromJson(const nlohmann::json& json);

    // The diagnostic within the limit of 32 fields.
    TelemetryUnsupportedDiagnostic limited() const;
};

}  // namespace kestrune
