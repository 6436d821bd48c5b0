#pragma once

#include "Platform/AXElement.hpp"
#include "Platform/Geometry.hpp"

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrune {

class ParameterHoverTrace;

// The rectangle grown by `dx` on the left and right and `dy` at the top and bottom.
inline Rect widened(const Rect& rect, double dx, double dy) {
    return Rect(rect.minX() - dx, rect.minY() - dy, rect.width() + 2 * dx, rect.height() + 2 * dy);
}

// What lies under a point of Lightroom's Develop panel: `label` is "@" and a develop-setting key,
// "@block:" and a sync block, "@mask-group-header" or a mask label ("@tracked:…"); `frame` is the
// recognised area (top-left screen coordinates); `displayed` the caption as Lightroom shows it.
struct DevelopLabelTarget {
    std::string label;
    Rect frame;
    std::string displayed;
    bool operator==(const DevelopLabelTarget&) const = default;
};

// The search for the Develop caption under a point: an Accessibility hit test, then the hit
// element and up to three ancestors, each walked to depth 5 for a caption it can recognise — a
// setting's caption by its identifier or its neighbours, a section header followed by its
// disclosure button, the selected mask's caption and parameters. A caption counts only on its own
// ink ("AXBoundsForRange"). Owned by the event monitor; main thread only.
class DevelopLabelSearch {
public:
    static constexpr int kStartingElements = 4;
    static constexpr int kMaximumDepth = 5;
    static constexpr double kMaximumCaptionHeight = 44;
    static constexpr std::size_t kNeighbours = 16;
    static constexpr std::size_t kGrainLookBack = 9;
    static constexpr const char* kDiagnosticSwitch = "diagnoseHover";
    static constexpr const char* kDiagnosticFileName = "Kestrune-hover.txt";
    static constexpr double kDiagnosticInterval = 0.3;
    static constexpr std::size_t kDiagnosticEntries = 80;

    struct MaskNavigation {
        AXElementRef parent;
        std::string name;
        std::size_t count = 0;
        std::size_t mask = 0;
        std::size_t basic = 0;
    };

    explicit DevelopLabelSearch(std::filesystem::path exchangeFolder);

    std::optional<DevelopLabelTarget> labelHit(Point point);
    std::optional<DevelopLabelTarget> blockHit(const AXElementRef& element, Point point, int depth);
    std::optional<DevelopLabelTarget> experimentalTarget(const AXElementRef& element, Point point);
    std::optional<DevelopLabelTarget> selectedMaskCaption(const AXElementRef& element, Point point);
    // An element's frame through the search's cache.
    std::optional<Rect> hoverSearchFrame(const AXElementRef& element);
    void clearGeometry() { hoverGeometry.clear(); }

    // element hash → (element, frame), for one search
    std::unordered_map<std::size_t, std::pair<AXElementRef, Rect>> hoverGeometry;
    std::optional<Rect> hoverWindowBounds;
    // System uptime after which the search gives up (a hover lookup's budget).
    double hoverDeadline = std::numeric_limits<double>::infinity();
    double hoverDiagnosticTime = -std::numeric_limits<double>::infinity();  // Unix seconds
    std::vector<std::string> hoverDiagnosticRows;
    std::optional<MaskNavigation> maskNavigationCache;

    // Where the "Masks" header was last recognised: its window with that window's frame, and the
    // rectangle its highlight covers (none: no highlight for it).
    struct MaskGroupHoverWindow {
        AXElementRef element;
        Rect frame;
    };
    std::optional<MaskGroupHoverWindow> maskGroupHoverWindow;
    std::optional<Rect> maskGroupHoverHighlight;
    void forgetMaskGroupHover();

    // The "Masks" header, exposed as a text or button and confirmed by the "Create New Mask"
    // control below it, or only drawn above the mask list of the panel window.
    std::optional<DevelopLabelTarget> maskGroupHeader(const AXElementRef& element, Point point);
    std::optional<DevelopLabelTarget> maskGroupContainerHeader(const AXElementRef& window, Point point);

private:
    bool pastDeadline() const;
    // The hit area on the caption's ink: none (with the trace's outcome) when the point misses.
    std::optional<Rect> inkHitArea(const AXElementRef& element, const std::string& displayed, const Rect& visible,
                                   Point point);
    std::optional<std::string> candidateByNeighbours(const AXElementRef& element, const std::string& displayed);
    bool grainAmountPrecedes(const AXElementRef& element);
    void writeDiagnostics(const AXElementRef& hit, Point point);

    std::filesystem::path exchangeFolder_;
};

}  // namespace kestrune
