/*
 * Builds the JSON record of a sync that could not be carried out and writes or removes its file,
 * with switches that bend the result.
 */
#include "Simulator/SimulatedUnsupportedPayload.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

nlohmann::json shapeJson(const SimulatedUnsupportedPayload::Shape& shape) {
    nlohmann::json json = {{"kind", shape.kind}};
    // Left out when unset, so a count of 0 stays distinct from no count.
    if (shape.entries) json["entries"] = *shape.entries;
    return json;
}

}  // namespace

std::string SimulatedUnsupportedPayload::text(const std::vector<Field>& fields) const {
    // Breaks off inside the array, so parsing fails whatever the fields are.
    if (switches_.malformed) return "{\"schema\": 1, \"fields\": [";
    nlohmann::json list = nlohmann::json::array();
    for (const auto& field : fields) {
        list.push_back({{"key", field.key}, {"before", shapeJson(field.before)}, {"after", shapeJson(field.after)}});
    }
    // A clock at 1000 with staleBy 60 writes 940.
    nlohmann::json json = {{"schema", 1}, {"time", clock_.now() - switches_.staleBy}, {"fields", std::move(list)}};
    return json.dump();
}

void SimulatedUnsupportedPayload::write(const std::vector<Field>& fields) {
    if (switches_.silent) return;
    Files::createDirectory(home_.pluginExchange());
    Files::writeAtomically(path(), shapeRecord(text(fields), switches_));
}

void SimulatedUnsupportedPayload::remove() {
    std::error_code error;
    // The error_code form does not throw, so a failed removal is ignored.
    std::filesystem::remove(path(), error);
}

}  // namespace kestrune
