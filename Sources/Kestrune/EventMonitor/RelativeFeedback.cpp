/*
 * Builds the short texts that report a relative change or a refusal. relativeChangeText writes a
 * number with its sign and split takes such a text apart again, so both depend on the same two
 * constants. The notice filters out progress words and stamps a refusal with its end time.
 */
#include "Kestrune/EventMonitor/RelativeFeedback.hpp"

#include <QLocale>
#include <QString>

#include <cmath>

namespace kestrune {
namespace {

constexpr const char* kDelta = "\u0394 ";
constexpr const char* kMinus = "\u2212";

}  // namespace

// A progress word missing from this set would be shown as a refusal.
const std::set<std::string>& RelativeRefusalNotice::progress() {
    static const std::set<std::string> words = {"",      "idle",     "ready",    "done", "historyDone",
                                                "preparing", "applying", "suspendingAutoSync"};
    return words;
}

// A progress word leaves an earlier notice untouched; a new refusal replaces it and restarts its
// time.
bool RelativeRefusalNotice::note(const std::string& state, double now) {
    if (progress().count(state)) return false;
    message = state == "Select at least two photos" ? std::string("Select multiple photos") : state;
    until = now + kShownFor;
    return true;
}

// "Δ −1.25" gives "Δ −", "1" and ".25"; "Δ 12" gives "Δ  ", "12" and an empty fraction. Text
// without the prefix or without digits gives nothing.
std::optional<RelativeCounterParts> RelativeCounterParts::split(const std::string& text) {
    if (!text.starts_with(kDelta)) return std::nullopt;
    std::string rest = text.substr(std::string(kDelta).size());
    std::string sign = " ";
    if (rest.starts_with("+") || rest.starts_with("-")) {
        sign = rest.substr(0, 1);
        rest.erase(0, 1);
    } else if (rest.starts_with(kMinus)) {
        sign = kMinus;
        rest.erase(0, std::string(kMinus).size());
    }
    // The integer part is the first piece between separators that is not empty.
    const std::size_t firstDigit = rest.find_first_not_of(".,");
    if (firstDigit == std::string::npos) return std::nullopt;
    const std::size_t end = rest.find_first_of(".,", firstDigit);
    const std::string integer = rest.substr(firstDigit, end == std::string::npos ? std::string::npos : end - firstDigit);
    for (char c : integer) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    const std::size_t separator = rest.find_first_of(".,");
    const std::string fraction = separator == std::string::npos ? std::string() : rest.substr(separator);
    return RelativeCounterParts{kDelta + sign, integer, fraction};
}

std::string relativeChangeText(double value, int digits, const std::string& localeIdentifier) {
    const double scale = digits == 0 ? 1.0 : 100.0;
    // Half away from zero; a value too large to scale has no fraction to round.
    const double scaled = value * scale;
    const double rounded = std::isfinite(scaled) ? std::round(scaled) / scale : value;
    QLocale locale(QString::fromStdString(localeIdentifier));
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const std::string number = locale.toString(std::abs(rounded), 'f', digits).toStdString();
    // The sign follows the rounded value: -0.004 with two decimals rounds to zero and reads "Δ
    // 0.00", without a minus.
    const std::string sign = rounded > 0 ? "+" : rounded < 0 ? kMinus : "";
    return kDelta + sign + number;
}

}  // namespace kestrune
