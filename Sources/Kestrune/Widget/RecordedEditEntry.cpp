/*
 * Turns the plug-in's TAB-separated list of recorded edits into entries and produces the texts
 * shown for them. Parsing is all or nothing: the list must agree with the state record in photo
 * and count, and one malformed line or repeated id rejects the whole list. Titles and values are
 * worked out from the decoded fields on request, and unknown ones fall back to the recorded text.
 */
#include "Kestrune/Widget/RecordedEditEntry.hpp"

#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Platform/TextServices.hpp"
#include "Platform/Unicode.hpp"

#include <cmath>
#include <map>
#include <set>

namespace kestrune {
namespace {

// A field with a stray percent sign, such as "50%", fails to decode and is kept literally, so it
// does not cost the whole list.
std::string decodedOrRaw(std::string_view field) {
    auto decoded = RecordedEditEntry::percentDecoded(field);
    return decoded ? *decoded : std::string(field);
}

}  // namespace

std::optional<std::string> RecordedEditEntry::percentDecoded(std::string_view field) {
    std::string decoded;
    decoded.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            decoded += field[i];
            continue;
        }
        // Both digits must exist: "%4" is refused, while "%41" passes and gives "A".
        if (i + 2 >= field.size()) return std::nullopt;
        int high = Unicode::hexDigitValue(field[i + 1]);
        int low = Unicode::hexDigitValue(field[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Checked only at the end because one character may span several escapes: "%C3%A9" is valid as
    // a pair, though neither byte is on its own.
    if (!Unicode::isValidUtf8(decoded)) return std::nullopt;
    return decoded;
}

std::optional<std::vector<RecordedEditEntry>> RecordedEditEntry::parse(std::string_view list, std::string_view state) {
    auto stateLines = Unicode::splitAtLineFeeds(state);
    auto listLines = Unicode::splitAtLineFeeds(list);
    if (stateLines.size() < 9 || listLines.size() < 2) return std::nullopt;
    // The list must name the photo the state names; otherwise it belongs to another selection.
    if (listLines[0] != "v1" || listLines[1] != stateLines[8]) return std::nullopt;
    auto count = LightroomPlugin::integer(stateLines[3]);
    if (!count) return std::nullopt;
    std::vector<RecordedEditEntry> entries;
    std::set<std::string> ids;
    for (std::size_t i = 2; i < listLines.size(); ++i) {
        if (listLines[i].empty()) continue;
        // Split before decoding, so an encoded TAB ("%09") stays inside its field.
        auto fields = Unicode::split(listLines[i], '\t');
        if (fields.size() != 3) return std::nullopt;
        RecordedEditEntry entry{decodedOrRaw(fields[0]), decodedOrRaw(fields[1]), decodedOrRaw(fields[2])};
        // Ids are compared after decoding, so two spellings of the same id count as a repeat.
        if (!ids.insert(entry.id).second) return std::nullopt;
        entries.push_back(std::move(entry));
    }
    // A differing count means that the list and the state do not describe the same set of edits,
    // for example when one was read before the other was updated.
    if (static_cast<std::int64_t>(entries.size()) != *count) return std::nullopt;
    return entries;
}

std::string RecordedEditEntry::title() const {
    if (isMask()) return name;
    static const std::map<std::string, std::string, std::less<>> known = {
        {"Exposure2012", "Exposure"}, {"Contrast2012", "Contrast"},   {"Highlights2012", "Highlights"},
        {"Shadows2012", "Shadows"},   {"Whites2012", "Whites"},       {"Blacks2012", "Blacks"},
        {"Temperature", "Temperature"}, {"Tint", "Tint"},             {"Texture", "Texture"},
        {"Clarity2012", "Clarity"},   {"Dehaze", "Dehaze"},           {"Vibrance", "Vibrance"},
        {"Saturation", "Saturation"},
    };
    // The lookup uses the id, while the fallback below works on the name.
    if (auto found = known.find(id); found != known.end()) return found->second;
    std::string plain;
    for (std::size_t i = 0; i < name.size();) {
        // Removed wherever it occurs, and in a pass of its own, so that letters it separated
        // become neighbours: "Tone2012Curve" becomes "ToneCurve" and then "Tone Curve".
        if (name.compare(i, 4, "2012") == 0) {
            i += 4;
            continue;
        }
        plain += name[i++];
    }
    std::string spaced;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        spaced += plain[i];
        // Only a small letter followed by a capital gets a space, so a run of capitals as in
        // "RGBCurve" stays together.
        if (i + 1 < plain.size() && plain[i] >= 'a' && plain[i] <= 'z' && plain[i + 1] >= 'A' && plain[i + 1] <= 'Z') {
            spaced += ' ';
        }
    }
    return spaced;
}

std::string RecordedEditEntry::displayValue(const TextServices& text) const {
    if (value == "changed") return "Changed";
    if (value == "removed") return "Removed";
    if (value == "true") return "On";
    if (value == "false") return "Off";
    // Infinite or NaN values, and numbers the formatter returns as empty text, fall through to the
    // recorded text.
    if (auto number = Unicode::parseDecimal(value); number && std::isfinite(*number)) {
        std::string formatted = text.localizedDecimal(*number, 0, 4);
        if (!formatted.empty()) return formatted;
    }
    return value;
}

}  // namespace kestrune
