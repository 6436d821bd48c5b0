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

    // One element of a row: its role, its text (a resource key of Lightroom's strings, or the
    // text itself when the key is unknown), its identifier and width.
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

    // Builds the rows into the running Lightroom's right panel (replacing an earlier build).
    void show(const std::vector<Row>& rows = defaultLayout());
    // The static text showing the text of `key` (or that text), its `occurrence`-th one.
    SimulatedAXNode::Ptr text(const std::string& keyOrText, int occurrence = 0) const;
    // The element carrying the identifier.
    SimulatedAXNode::Ptr identified(const std::string& identifier) const;
    SimulatedAXNode::Ptr group() const { return group_; }
    // Where a static text's ink lies (none for another element).
    std::optional<Rect> ink(const SimulatedAXNode::Ptr& node) const;
    void setTextBounds(TextBounds mode) { mode_ = mode; }
    // Moves the panels' content by `dy` points (a scroll).
    void scrollBy(double dy);

private:
    std::string displayed(const std::string& keyOrText) const;

    SimulatedLightroom& lightroom_;
    SimulatedAXNode::Ptr group_;
    std::vector<SimulatedAXNode::Ptr> nodes_;
    TextBounds mode_ = TextBounds::normal;
};

}  // namespace kestrune
