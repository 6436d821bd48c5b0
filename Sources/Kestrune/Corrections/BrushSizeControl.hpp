#pragma once

#include "Kestrune/Corrections/BrushSizeAX.hpp"
#include "Kestrune/Observation/LightroomLabels.hpp"
#include "Platform/AXElement.hpp"
#include "Platform/Geometry.hpp"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {

// One caption row of a brush panel: its English text and the key of its translation in
// Lightroom's TranslatedStrings.txt.
struct BrushCaptionRow {
    const char* english;
    const char* key;

    static const BrushCaptionRow size, feather, flow, density;                        // the masking brush
    static const BrushCaptionRow retouchSize, retouchFeather, retouchOpacity;         // Spot Removal

    // The row's text in Lightroom's language: the English text for "en", else the translation;
    // nothing when the translation is missing.
    std::optional<std::string> expected(const LightroomLabels& labels) const;
    // Whether a caption's text is the row's (compared in their comparison forms).
    bool matches(const std::string& text, const LightroomLabels& labels) const;
};

// One Lightroom slider that a brush scrub drives, found by geometry and caption text: the masking
// brush's Size or Feather slider, or Spot Removal's (`retouch` set). Values are normalised to
// 0...1 by `upper`. A plain value; copies share the elements. Every operation is synchronous,
// keeps no state and runs on any thread, bounded by deadlines of a few tens of milliseconds.
struct BrushSizeControl {
    // Counters of one hit-test search, for the scan's miss log.
    struct Trace {
        long probes = 0;
        long sliders = 0;
        long sizeSliders = 0;
        long captions = 0;
        long pairs = 0;
        bool timedOut = false;
    };

    AXElementRef app;
    AXElementRef slider;
    AXElementRef size;
    AXElementRef feather;
    AXElementRef flow;
    double minimum = 0;
    LightroomLabels labels{{}, "en"};
    std::optional<RetouchBrushParameter> retouch;
    double upper = 1;
    bool hidden = false;
    AXElementRef density;

    static constexpr double kRangeTolerance = 0.00001;
    static constexpr double kReadBudget = 0.035;
    static constexpr double kRetouchReadBudget = 0.03;
    static constexpr double kFeatherVisibleBudget = 0.02;

    // The slider's current normalised value, or nothing when the control no longer holds.
    std::optional<double> read() const;
    // A Spot Removal control's current normalised value, or nothing.
    std::optional<double> readRetouch() const;
    // Whether a Spot Removal control's Feather slider is still shown.
    bool retouchFeatherIsVisible() const;
    // The Spot Removal Feather control right below this Size control, with its value.
    std::optional<std::pair<BrushSizeControl, double>> findRetouchFeather(double deadline) const;

    // The masking brush panel's Size (or Feather) slider found by hit tests in the probe areas.
    static std::optional<BrushSizeControl> discover(const AXElementRef& app, const std::vector<Rect>& areas,
                                                    const LightroomLabels& labels, bool featherMode, double deadline,
                                                    Trace& trace);
    // The same by a walk of the Accessibility tree below `windows`; `hidden` set.
    static std::optional<BrushSizeControl> discoverHidden(const AXElementRef& app, const std::vector<AXElementRef>& windows,
                                                          const LightroomLabels& labels, bool featherMode, double deadline);
    // Spot Removal's slider of `parameter` by hit tests, and by a walk of the tree.
    static std::optional<BrushSizeControl> discoverRetouch(const AXElementRef& app, const std::vector<Rect>& areas,
                                                           const LightroomLabels& labels, RetouchBrushParameter parameter,
                                                           double deadline);
    static std::optional<BrushSizeControl> discoverRetouchHidden(const AXElementRef& app,
                                                                 const std::vector<AXElementRef>& windows,
                                                                 const LightroomLabels& labels,
                                                                 RetouchBrushParameter parameter, double deadline);

    // Areas at most 600 points wide first, each group by its right edge, greatest first (stable).
    static std::vector<Rect> scanOrder(std::vector<Rect> areas);
    // Captions one below the other: each top edge under the previous one by less than 40 points,
    // every left edge within 3 points of the first one's.
    static bool captionColumn(const std::vector<Rect>& frames);
    // The geometry and texts of a masking brush row found by the tree walk.
    static bool isMaskingBrushRow(const BrushSizeAX& io, const Rect& slider, const AXElementRef& size,
                                  const AXElementRef& feather, const AXElementRef& flow, const AXElementRef& density,
                                  const LightroomLabels& labels);

    // Two range values are the same when they differ by less than 1e-5.
    static bool sameRange(double a, double b);

    // One element met by a tree walk, with its role ("" when unreadable).
    using Visit = std::function<void(const AXElementRef& element, const std::string& role)>;
    // Depth first from `roots` (the last one first), at most `limit` elements and the first
    // `childLimit` children of each, until the deadline; tables, outlines and lists are not
    // entered. True when the walk ended with nothing left to take.
    static bool walk(const BrushSizeAX& io, const std::vector<AXElementRef>& roots, std::size_t limit,
                     std::size_t childLimit, const Visit& visit);

private:
    // How far left of a slider its caption is looked for, nearest first.
    static constexpr double kCaptionOffsets[] = {6, 12, 20, 30, 44, 60};
    // The most elements a tree walk for a brush row takes.
    static constexpr std::size_t kWalkLimit = 2500;

    static Point centre(const Rect& rect) { return Point{rect.midX(), rect.midY()}; }

    // Of `candidates`, the frame whose left edge lies within 3 points of `columnLeft` and whose
    // top edge lies below `above`'s by less than 40 points, the highest (the first on a tie).
    static std::optional<std::size_t> nextBelow(const std::vector<Rect>& candidates, double columnLeft, const Rect& above);
    bool hiddenRetouchRowHolds(const BrushSizeAX& io) const;
};

}  // namespace kestrune
