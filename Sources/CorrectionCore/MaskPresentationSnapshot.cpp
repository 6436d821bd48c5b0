/*
 * Translates the overlay mode between enum, word and JSON record. The words are spelled in
 * rawValue; fromRawValue searches allCases through it, and the JSON methods build on both. A new
 * mode therefore has to go into the list and the switch alike, or it would be written but not read
 * back.
 */
#include "CorrectionCore/MaskPresentationSnapshot.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {

const std::vector<MaskPresentationSnapshot::Pins>& MaskPresentationSnapshot::allCases() {
    static const std::vector<Pins> cases{Pins::autoShow, Pins::always, Pins::selected, Pins::never};
    return cases;
}

std::string MaskPresentationSnapshot::rawValue(Pins pins) {
    switch (pins) {
        case Pins::autoShow:
            return "auto";
        case Pins::always:
            return "always";
        case Pins::selected:
            return "selected";
        case Pins::never:
            break;
    }
    return "never";
}

std::optional<MaskPresentationSnapshot::Pins> MaskPresentationSnapshot::fromRawValue(std::string_view text) {
    for (Pins pins : allCases()) {
        if (rawValue(pins) == text) return pins;
    }
    return std::nullopt;
}

std::string MaskPresentationSnapshot::json() const {
    nlohmann::json object = nlohmann::json::object();
    if (pins) object["pins"] = rawValue(*pins);
    return object.dump();
}

std::optional<MaskPresentationSnapshot> MaskPresentationSnapshot::fromJson(std::string_view data) {
    // The false argument turns parse exceptions off; malformed text comes back as a discarded
    // value instead.
    auto object = nlohmann::json::parse(data, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    MaskPresentationSnapshot snapshot;
    auto found = object.find("pins");
    // A missing or null entry is a valid record of an unknown mode, which callers can tell from
    // none, the answer for unusable data.
    if (found == object.end() || found->is_null()) return snapshot;
    if (!found->is_string()) return std::nullopt;
    snapshot.pins = fromRawValue(found->get<std::string>());
    // An unlisted word must not pass for an unknown mode: {"pins":"Auto"} gives none, not an empty
    // snapshot.
    if (!snapshot.pins) return std::nullopt;
    return snapshot;
}

}  // namespace kestrune
