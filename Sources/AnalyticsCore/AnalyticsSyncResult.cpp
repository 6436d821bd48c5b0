#include "AnalyticsCore/AnalyticsSyncResult.hpp"

#include "Platform/Unicode.hpp"

#include <cmath>

namespace kestrune {

// Turns a text record into a result through a chain of checks that stops with none at the first
// mismatch. The size limit comes before the text is split, and the result is built only after all
// six lines have passed.
std::optional<AnalyticsSyncResult> AnalyticsSyncResult::parse(std::string_view text,
                                                              std::optional<std::string_view> generation,
                                                              const Uuid& expected, double now) {
    if (text.size() > kMaximumSize) return std::nullopt;
    auto lines = Unicode::exactLines<6>(text);
    if (!lines || (*lines)[0] != "v1") return std::nullopt;
    // The line must parse as a UUID and also equal the generation as text, so the same UUID in
    // another letter case is refused.
    if (!Uuid::parse((*lines)[1]) || !generation || (*lines)[1] != *generation) return std::nullopt;
    auto operation = Uuid::parse((*lines)[2]);
    if (!operation || *operation != expected) return std::nullopt;
    auto written = Unicode::parseDecimal((*lines)[3]);
    if (!written || !std::isfinite(*written)) return std::nullopt;
    double age = now - *written;
    // With now at 1000, a record written at 1002 or 820 passes and one written at 819 does not; a
    // NaN age fails too.
    if (!(age >= -2 && age <= 180)) return std::nullopt;
    auto count = Unicode::parseInteger((*lines)[5]);
    if (!count || *count < 1 || *count > 100000) return std::nullopt;

    std::string_view word = (*lines)[4];
    AnalyticsOutcome outcome;
    if (word == "completed") {
        outcome = AnalyticsOutcome::succeeded;
    } else if (word == "partial") {
        outcome = AnalyticsOutcome::partial;
    } else if (word == "unconfirmed") {
        outcome = AnalyticsOutcome::unconfirmed;
    } else {
        return std::nullopt;
    }
    return AnalyticsSyncResult{*operation, outcome};
}

}  // namespace kestrune
