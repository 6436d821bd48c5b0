/*
 * Looks up interface texts by key in a fixed English table and formats exposure values for
 * display. Some texts mention the activation key, and in those each capital W gives way to the
 * label the caller passes. English is the one language offered, so another code yields none.
 */
#include "CorrectionCore/QuorLanguage.hpp"

#include "CorrectionCore/ExchangeText.hpp"

#include <array>
#include <cmath>
#include <string_view>
#include <utility>

namespace kestrune {
namespace {

// The size is written out and has to change with the entries: one too many fails to compile, one
// too few leaves an empty pair that matches an empty key.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kEnglish = {{
    {"exposure", "Exposure"},
    {"maskExposure", "Mask exposure"},
    {"exit", "Exit: Esc \u00B7 Double W \u00B7 click"},
    {"title", "Exposure with mouse movement"},
    {"instructions", "Hold W and move the mouse. Double W locks the mode."},
    {"enable", "Enable experiment"},
    {"lock", "Lock mode"},
    {"unlock", "Exit mode"},
    {"sensitivity", "Sensitivity"},
    {"faster", "Faster"},
    {"precise", "More precise"},
    {"scope", "Develop \u00B7 global exposure or selected mask. Multiple selected photos supported."},
    {"plugin", "Show Lightroom module\u2026"},
    {"footer", "Esc or Double W to exit. Quitting Quor restores native W."},
    {"off", "Control disabled"},
    {"waiting", "Waiting for Lightroom\u2026"},
    {"active", "Exposure active"},
    {"ready", "Hold W or press Double W"},
    {"noConnection", "No connection to the separate module"},
    {"ax", "Allow Accessibility for Quorvale"},
    {"tap", "macOS stopped control \u2014 enable the experiment again"},
    {"library", "Library: this mode requires Develop"},
}};

// Names the texts in which W means the activation key. A text such as "Waiting for Lightroom…" has
// to stay out, or its first letter would be replaced.
bool namesTheKey(std::string_view key) {
    return key == "exit" || key == "instructions" || key == "footer" || key == "ready";
}

}  // namespace

const std::vector<QuorLanguage>& QuorLanguage::allCases() {
    static const std::vector<QuorLanguage> cases{QuorLanguage(Code::en)};
    return cases;
}

std::optional<QuorLanguage> QuorLanguage::fromRawValue(const std::string& code) {
    if (code == "en") return QuorLanguage(Code::en);
    return std::nullopt;
}

std::string QuorLanguage::text(const std::string& key, const std::string& activationKeyLabel) const {
    for (const auto& [name, text] : kEnglish) {
        if (name != key) continue;
        if (!namesTheKey(key)) return std::string(text);
        std::string result;
        // Going byte by byte works in UTF-8, where the byte of 'W' cannot occur inside a longer
        // character. With the label "E", "Hold W or press Double W" becomes "Hold E or press
        // Double E".
        for (char c : text) {
            if (c == 'W') {
                result += activationKeyLabel;
            } else {
                result += c;
            }
        }
        return result;
    }
    // An unknown key comes back as itself, so a missing entry shows its name instead of a blank.
    return key;
}

std::string QuorLanguage::value(std::optional<double> exposure) const {
    if (!exposure || !std::isfinite(*exposure)) return "\u2014 EV";
    std::string digits = ExchangeText::fixed(*exposure, 2);
    // Adds a plus where no minus stands: 0.5 gives "+0.50 EV" and -1.25 gives "-1.25 EV". The
    // empty test comes first because front() needs a character.
    if (digits.empty() || digits.front() != '-') digits.insert(digits.begin(), '+');
    return digits + " EV";
}

}  // namespace kestrune
