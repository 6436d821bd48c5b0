#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class LightroomLabels;

// The labels of the selected mask's panel and the local adjustment settings they stand for.
// Titles are the English texts in English, else Lightroom's translation of their keys (a row
// without one is skipped); compared in normalised form, first match wins.
struct MaskAdjustmentTargets {
    struct Row {
        std::string english;
        std::string key;
        std::string setting;
    };
    // Section captions (a label not followed by a slider).
    static const std::vector<Row>& sections();
    // The slider rows, in the order they are tried.
    static const std::vector<Row>& sliders();
    // The rows under "AgCameraRawUI/".
    static const std::vector<Row>& common();

    static std::optional<std::string> field(const std::string& text, bool slider, const LightroomLabels& labels);
    // The title of a row in the labels' language, or none.
    static std::optional<std::string> title(const Row& row, const LightroomLabels& labels);
};

}  // namespace kestrune
