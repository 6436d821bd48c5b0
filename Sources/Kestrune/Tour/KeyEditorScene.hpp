#pragma once

#include "Kestrune/Tour/TourTime.hpp"

#include <array>
#include <string>
#include <vector>

class QPainter;

namespace kestrune {

// A miniature settings window on its "Shortcuts" page: the pointer clicks each row's field in
// turn, the field records, and the recorded key pops in as a keycap. 6.6 s, looping. Always
// three rows: missing rows are drawn empty, rows past the third are not drawn.
struct KeyEditorScene {
    struct Row {
        std::string name;
        std::vector<std::string> keys;
    };
    static constexpr double kDuration = 6.6;
    static constexpr std::array<double, 3> kStartAt{0.8, 2.3, 3.8};

    std::vector<Row> rows{{"Exposure", {"S"}}, {"White balance", {"H"}}, {"Straighten", {"N"}}};

    struct Keycap {
        std::string label;
        double scale = 0.6;
        double opacity = 0;
    };
    struct Field {
        enum class Content { dash, recording, keys };
        Content content = Content::dash;
        double flash = 0;
        std::vector<Keycap> keys;
        bool recording() const { return content == Content::recording; }
    };
    // The row drawn at `index` (0…2); empty past the end of `rows`.
    Row row(std::size_t index) const;
    Field field(double t, std::size_t index) const;
    static CanvasPoint cursor(double t);
    static double pointerOpacity(double t);

    void paint(QPainter& painter, double t) const;
};

}  // namespace kestrune
