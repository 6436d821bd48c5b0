#include "CorrectionCore/ScrubStatus.hpp"

#include "Platform/Unicode.hpp"
#include "Platform/Uuid.hpp"

#include <cmath>

namespace kestrune {
namespace {

// A non-empty text of numeric characters. The plug-in writes its identifiers in ASCII digits; the
// stand-in accepts only those (the full parser also takes other numeric characters).
bool isNumericText(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool isDashOrNumeric(std::string_view text) { return text == "-" || isNumericText(text); }

}  // namespace

std::optional<ScrubStatus> ScrubStatus::parse(std::string_view text, double now) {
    auto split = Unicode::exactLines<13>(text);
    if (!split) return std::nullopt;
    const auto& pieces = *split;
    if (pieces[0] != "v4" || !pieces[12].empty()) return std::nullopt;

    ScrubStatus status;
    status.scopeKind = std::string(pieces[11]);
    if (status.scopeKind != "global" && status.scopeKind != "mask" && status.scopeKind != "none") return std::nullopt;
    if (!isDashOrNumeric(pieces[9])) return std::nullopt;
    status.catalogScope = std::string(pieces[9]);
    status.inputMode = std::string(pieces[10]);
    if (status.inputMode != "eligible" && status.inputMode != "loading" && status.inputMode != "blocked") {
        return std::nullopt;
    }
    auto sequence = Unicode::parseInteger(pieces[8]);
    if (!sequence || *sequence < 0) return std::nullopt;
    status.acknowledgedSequence = *sequence;
    auto timestamp = Unicode::parseDecimal(pieces[1]);
    if (!timestamp || !std::isfinite(*timestamp) || now - *timestamp < -0.1 || now - *timestamp > 0.45) {
        return std::nullopt;
    }
    status.timestamp = *timestamp;
    if (!Uuid::parse(pieces[2])) return std::nullopt;
    status.generation = std::string(pieces[2]);
    status.phase = std::string(pieces[3]);
    if (status.phase != "ready" && status.phase != "active" && status.phase != "paused" && status.phase != "blocked" &&
        status.phase != "error") {
        return std::nullopt;
    }
    if (pieces[4] != "-" && !Uuid::parse(pieces[4])) return std::nullopt;
    status.session = std::string(pieces[4]);
    if (!isDashOrNumeric(pieces[5])) return std::nullopt;
    status.owner = std::string(pieces[5]);
    if (pieces[6] != "-") {
        auto exposure = Unicode::parseDecimal(pieces[6]);
        if (!exposure || !std::isfinite(*exposure)) return std::nullopt;
        status.exposure = *exposure;
    }
    bool carriesPhoto = status.phase == "ready" || status.phase == "active" || status.phase == "paused";
    if (carriesPhoto && (!status.exposure || status.owner == "-")) return std::nullopt;
    if ((status.phase == "active" || status.phase == "paused") && status.session == "-") return std::nullopt;
    status.message = std::string(pieces[7]);
    return status;
}

}  // namespace kestrune
