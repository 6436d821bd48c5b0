#pragma once

#include "Platform/Geometry.hpp"
#include "Simulator/SimulatedAccessibility.hpp"

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class SimulatedLightroom;

// The Develop panels in Lightroom's right-hand panel window ("right"), as the Accessibility
// interface shows them: one group in the panel window's scroll area whose children, in navigation
// order, are the section headers with their disclosure buttons, the captions (with or without an
// identifier) and their sliders and pop-up buttons. Each static text answers "AXBoundsForRange"
// from a fixed glyph width: its ink starts at the element's left edge and is 12 points high,
// centred. Texts come from Lightroom's interface language.
//
// The default layout has the cases the caption recognition needs: section headers followed by
// their button, captions recognised by the identifier after them (WB, Tone, Presence, Sharpening,
// Grain), a colour-mixer group, noise reduction, Lens Corrections captions known by their section
// (Make), the Transform caption before the perspective sliders, the grain sliders and a wrapped
// caption (three lines high).
class SimulatedLightroomDevelopLabels {
public:
    static constexpr double kGlyphWidth = 6.0;
    static constexpr double kInkHeight = 12.0;
    static constexpr double kRowHeight = 20.0;

    enum class TextBounds {
        normal,
        unreadable,  // "AXBoundsForRange" is not supported
        invalid,     // it answers a rectangle of no width
    };

    // The width of an element that reaches to the right edge of its row, less the inset.
    static constexpr double kRestOfRow = -1;

    // One element of a row: its role, its text (a resource key of Lightroom's strings, or the
    // text itself when the key is unknown), its identifier and width (or kRestOfRow).
    struct Element {
        std::string role;
        std::string text;
        std::string identifier;
        double width = 0;
        double height = 16;
    };
    using Row = std::vector<Element>;

    explicit SimulatedLightroomDevelopLabels(SimulatedLightroom& lightroom);

    static std::vector<Row> defaultLayout();
    // The selected mask's panel (caption "name" with two texts and its pop-up, its own sections
    // and sliders), followed by the global Basic panel's header.
    static std::vector<Row> maskLayout(const std::string& maskName);

    // The masking panel with its "Masks" header exposed: the header (a text with its disclosure
    // button), the "Create New Mask" button below it and one mask.
    static std::vector<Row> masksLayout();

    // The masking panel as Lightroom draws it in a panel window of its own: the window's children
    // are only the mask list (a scroll area "MaskingScrollView") and check boxes below it; the
    // "Masks" caption is drawn above the list, not exposed. Everything scales with `scale` (the
    // check box is 17 points high at scale 1).
    struct DrawnMasks {
        double scale = 1;
        std::string identifier = "right";  // the window's identifier ("" for none)
        double sideInset = 1;              // the list's distance from the window's sides, in scaled points
        int checkBoxes = 1;                // check boxes that fit below the list
    };
    void showDrawnMasks(const DrawnMasks& drawn);
    SimulatedAXNode::Ptr drawnMasksWindow() const { return drawnWindow_; }
    // A point on the drawn caption's ink.
    Point drawnCaptionPoint() const;
    void moveDrawnMasksWindow(double dx, double dy);
    // Lightroom's caption font file inside its bundle (a free font of the system's): written when
    // present, removed when not.
    void setCaptionFont(bool present);

    // Builds the rows into the running Lightroom's right panel (replacing an earlier build), at
    // the top of its scroll area: the panels laid out there before them (the Basic panel's
    // profile, sliders and fields) move down below the last row, as a scroll area's content
    // does. Lightroom keeps showing them: each start builds them again, in its language.
    void show(const std::vector<Row>& rows = defaultLayout());
    // Builds the rows shown last into the right panel again (nothing when none were shown).
    void rebuild();
    // The static text showing the text of `key` (or that text), its `occurrence`-th one.
    SimulatedAXNode::Ptr text(const std::string& keyOrText, int occurrence = 0) const;
    // The element carrying the identifier.
    SimulatedAXNode::Ptr identified(const std::string& identifier) const;
    SimulatedAXNode::Ptr group() const { return group_; }
    // Where a static text's ink lies (none for another element).
    std::optional<Rect> ink(const SimulatedAXNode::Ptr& node) const;
    void setTextBounds(TextBounds mode) { mode_ = mode; }

private:
    std::string displayed(const std::string& keyOrText) const;
    // Moves the scroll area's other panels, with everything in them, to start at `top`.
    void stackBelow(const SimulatedAXNode::Ptr& area, double top);

    SimulatedLightroom& lightroom_;
    std::optional<std::vector<Row>> shown_;
    SimulatedAXNode::Ptr group_;
    std::vector<SimulatedAXNode::Ptr> nodes_;
    TextBounds mode_ = TextBounds::normal;
    SimulatedAXNode::Ptr drawnWindow_;
    SimulatedAXNode::Ptr drawnList_;
    double drawnScale_ = 1;
};

}  // namespace kestrune
