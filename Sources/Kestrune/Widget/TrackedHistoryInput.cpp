/*
 * Turns undo, redo and the first edit after them into the text of a history record, and builds a
 * separate coverage text for the same session. Each accepted input adds a row and returns the
 * whole record; storing it is left to the caller.
 */
#include "Kestrune/Widget/TrackedHistoryInput.hpp"

#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/Uuid.hpp"

#include <cmath>

namespace kestrune {

TrackedHistoryInput::TrackedHistoryInput() : session(Uuid::random().string()) {}

std::optional<std::string> TrackedHistoryInput::append(Kind kind, std::string_view state, double now) {
    if (kind == Kind::edit && !armed) return std::nullopt;
    const auto lines = Unicode::splitAtLineFeeds(state);
    if (lines.size() < 9 || lines[0] != "v1" || lines[7] != "v3") return std::nullopt;
    auto written = Unicode::parseDecimal(lines[1]);
    // Written as a negated range so that a NaN age is refused too.
    if (!written || !(now - *written >= 0 && now - *written <= kStateWindow)) return std::nullopt;
    const std::string_view photo = lines[8];
    if (photo.empty() || photo.find('\t') != std::string_view::npos) return std::nullopt;

    // Reached after all checks, so a refused edit leaves the arming in place. Undo, edit, edit
    // gives two rows.
    armed = kind != Kind::edit;
    ++sequence;
    rows.push_back(std::to_string(sequence) + "\t" + LightroomPlugin::timeText(now) + "\t" + std::string(toString(kind)) +
                   "\t" + std::string(photo));
    // The sequence keeps counting past dropped rows: after 130 inputs, rows 3 to 130 remain.
    if (rows.size() > kMaximumRows) rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(rows.size() - kMaximumRows));
    std::string text = "v1\n" + session;
    for (const auto& row : rows) text += "\n" + row;
    return text;
}

std::optional<std::string> TrackedHistoryInput::coveragePayload(std::string_view generation, double now,
                                                                 bool observerReady) const {
    if (!LightroomPlugin::isGenerationText(generation) || !std::isfinite(now)) return std::nullopt;
    return "v1\n" + session + "\n" + LightroomPlugin::timeText(now) + "\n" + (observerReady ? "ready" : "unavailable") + "\n" +
           std::string(generation);
}

}  // namespace kestrune
