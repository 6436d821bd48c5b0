/*
 * Reads, normalises and writes descriptions of how the shapes of settings differ before and after.
 * For a file, parse checks the size, the JSON and the schema and time around the fields, and uses
 * fromJson for the fields themselves. Since fromJson also reads what toJson writes, both routes
 * apply the same replacements. Missing or mistyped members raise DecodeError, which parse turns
 * into none and fromJson passes on.
 */
#include "TelemetryCore/TelemetryUnsupportedDiagnostic.hpp"

#include "TelemetryCore/TelemetryJson.hpp"

#include <array>
#include <cmath>

namespace kestrune {
namespace {

constexpr std::array<std::string_view, 8> kKinds{"nil",   "number",   "boolean",  "string",
                                                 "table", "function", "userdata", "thread"};
constexpr std::int64_t kMaximumEntries = 100000;

// Compares ASCII ranges directly, so the locale has no influence and bytes of accented letters
// fail. "a_1" passes; "1a" fails on its first character and "a-b" on the hyphen.
bool isKey(const std::string& text) {
    if (text.empty() || text.size() > 128) return false;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!letter(text[0])) return false;
    for (char c : text) {
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

TelemetryUnsupportedDiagnostic::Shape shapeFromJson(const nlohmann::json& json) {
    using namespace TelemetryJson;
    TelemetryUnsupportedDiagnostic::Shape shape;
    const std::string& kind = string(required(json, "kind"));
    bool known = false;
    for (auto candidate : kKinds) known = known || candidate == kind;
    // A fixed word replaces an unlisted kind, so arbitrary text from the input never reaches the
    // diagnostic.
    shape.kind = known ? kind : "unknown";
    // Other kinds never have their `entries` looked at, so a mistyped one there is harmless, while
    // in a table it throws. A count of -1 or 100001 is merely left out and the shape stays.
    if (shape.kind == "table") {
        if (auto* entries = optional(json, "entries")) {
            std::int64_t count = integer(*entries);
            if (count >= 0 && count <= kMaximumEntries) shape.entries = count;
        }
    }
    return shape;
}

TelemetryUnsupportedDiagnostic::Field fieldFromJson(const nlohmann::json& json) {
    using namespace TelemetryJson;
    TelemetryUnsupportedDiagnostic::Field field;
    const std::string& key = string(required(json, "key"));
    // Only the name is replaced; the field stays, so its two shapes are still reported.
    field.key = isKey(key) ? key : TelemetryUnsupportedDiagnostic::kNonstandardKey;
    field.before = shapeFromJson(required(json, "before"));
    field.after = shapeFromJson(required(json, "after"));
    return field;
}

nlohmann::json shapeToJson(const TelemetryUnsupportedDiagnostic::Shape& shape) {
    nlohmann::json json = {{"kind", shape.kind}};
    if (shape.entries) json["entries"] = *shape.entries;
    return json;
}

}  // namespace

std::optional<TelemetryUnsupportedDiagnostic> TelemetryUnsupportedDiagnostic::parse(std::string_view data, double now) {
    if (data.size() > kMaximumFileSize) return std::nullopt;
    try {
        using namespace TelemetryJson;
        nlohmann::json json = TelemetryJson::parse(data);
        std::int64_t schema = integer(required(json, "schema"));
        double time = number(required(json, "time"));
        // Every field is decoded before the limit applies, so a malformed 40th field fails the
        // whole file although only 32 would be kept.
        TelemetryUnsupportedDiagnostic diagnostic = fromJson(json);
        if (schema != 1) return std::nullopt;
        double age = now - time;
        // A time 60 s old gives age 60 and one 5 s ahead gives -5; both still pass. The negated
        // form also refuses a NaN age.
        if (!std::isfinite(time) || !(age >= -5 && age <= 60)) return std::nullopt;
        return diagnostic.limited();
    } catch (const TelemetryJson::DecodeError&) {
        return std::nullopt;
    }
}

nlohmann::json TelemetryUnsupportedDiagnostic::toJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& field : fields) {
        list.push_back({{"key", field.key}, {"before", shapeToJson(field.before)}, {"after", shapeToJson(field.after)}});
    }
    return {{"fields", std::move(list)}};
}

TelemetryUnsupportedDiagnostic TelemetryUnsupportedDiagnostic::fromJson(const nlohmann::json& json) {
    TelemetryUnsupportedDiagnostic diagnostic;
    for (const auto& field : TelemetryJson::array(TelemetryJson::required(json, "fields"))) {
        diagnostic.fields.push_back(fieldFromJson(field));
    }
    return diagnostic;
}

TelemetryUnsupportedDiagnostic TelemetryUnsupportedDiagnostic::limited() const {
    TelemetryUnsupportedDiagnostic copy = *this;
    // The check matters because resize would otherwise pad a shorter list with empty fields.
    if (copy.fields.size() > kMaximumFields) copy.fields.resize(kMaximumFields);
    return copy;
}

}  // namespace kestrune
