#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// What a Shift-click on the "Masks" header acts on: the plug-in's run, the first selected photo
// (the owner of the recorded edits) and how many photos are selected. Read from the plug-in's
// tracked state, generation and visual selection at the press and again at the release; the click
// counts only when both reads agree.
struct MaskGroupClickContext {
    static constexpr const char* kStateFile = "Kestrune.tracked-state";
    static constexpr const char* kGenerationFile = "Kestrune.tracked-generation";
    static constexpr const char* kSelectionFile = "Kestrune.tracked-visual-selection";
    static constexpr double kMaximumStateAge = 1.5;

    std::string generation;  // the generation file's whole text, a UUID
    std::string owner;
    std::int64_t selected = 0;  // at least 2

    bool operator==(const MaskGroupClickContext&) const = default;

    // "tracked:masks:<generation>:<selected>:<owner>", sent after "sync:".
    std::string command() const;

    // The context of the three texts at the Unix time `now`, or none when the plug-in is not
    // recording and idle, the state is older than 1.5 s, fewer than two photos are selected or the
    // visual selection names another photo or count.
    static std::optional<MaskGroupClickContext> parse(std::string_view state, std::string_view generation,
                                                      std::string_view selection, double now);
    // The three files of the exchange folder, read as UTF-8 (each a regular file of bounded size).
    static std::optional<MaskGroupClickContext> read(const std::filesystem::path& folder, double now);
};

}  // namespace kestrune
