#pragma once

#include "Platform/AXElement.hpp"
#include "Platform/Clock.hpp"
#include "Simulator/SimulatedAccessibility.hpp"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kestrune {

class SimulatedLightroom;

// The brush panel of Lightroom's Develop module, shown while a brush tool is active: with the tool
// "masking" the masking brush's Size, Feather, Flow and Density, with "dust" Spot Removal's Size,
// Feather and Opacity. Each row is a static-text caption left of a slider, in a group at the top of
// the right-hand panels' scroll area. A slider's "AXValue" is settable: Lightroom clamps what it
// is given to the slider's range and keeps it to its own step, so a read-back may differ from the
// value written; every write is logged. While the panel shows, the photo area has no element of its
// own: a hit test there answers the main window. The brush values survive tool changes and
// restarts. Safe from any thread (writes arrive on the application's writer queue).
class SimulatedLightroomBrushPanel {
public:
    enum class CaptionText {
        value,               // the caption's text is its "AXValue"
        title,               // its "AXTitle", without a value
        titleWithOtherValue  // its "AXTitle", while "AXValue" holds another text
    };
    struct Switches {
        bool treeWalkOnly = false;   // hit tests pass through the panel: only a walk of the tree finds it
        bool featherHidden = false;  // Spot Removal shows Opacity right below Size
        CaptionText captionText = CaptionText::value;
        double offset = 0;                     // the panel lies this many points lower (scrolled)
        double writeLatency = 0;               // seconds each slider write takes
        AXError writeError = kAXErrorSuccess;  // every slider write answers this
        double maskingStep = 0.01;             // the masking brush keeps its values to this step (0 to 1)
        double spotStep = 1;                   // Spot Removal keeps its raw values to this step
    };
    // One write Lightroom took: when (uptime), which row ("Size", "Feather", …), the raw value it
    // was given and the raw value it kept.
    struct Write {
        double time = 0;
        std::string tool;
        std::string row;
        double requested = 0;
        double taken = 0;
    };
    // One row's slider range (raw values).
    struct Range {
        double minimum = 0;
        double maximum = 1;
    };

    explicit SimulatedLightroomBrushPanel(SimulatedLightroom& lightroom);

    void setClock(const Clock* clock);
    // Applied at the next rebuild; `rebuild` applies them at once.
    Switches& switches() { return switches_; }
    // Builds the panel for Lightroom's tool (none outside "masking" and "dust"); Lightroom calls it.
    void rebuild();
    // Lightroom's interface is gone.
    void tearDown();

    // The tool the panel shows ("masking" or "dust"), empty when none.
    std::string shownTool() const;
    static Range range(const std::string& tool, const std::string& row);
    // A row's raw value, of the given tool's panel.
    double value(const std::string& tool, const std::string& row) const;
    void setValue(const std::string& tool, const std::string& row, double raw);

    // Nodes of the shown panel (null when not shown).
    SimulatedAXNode::Ptr groupNode() const { return group_; }
    SimulatedAXNode::Ptr sliderNode(const std::string& row) const;
    SimulatedAXNode::Ptr captionNode(const std::string& row) const;

    std::vector<Write> writes() const;
    void clearWrites();

private:
    struct Row {
        std::string name;
        SimulatedAXNode::Ptr caption, slider;
    };
    void take(const std::string& tool, const std::string& row, const AXValue& given);

    SimulatedLightroom& lightroom_;
    const Clock* clock_ = nullptr;
    Switches switches_;
    mutable std::mutex mutex_;
    std::map<std::string, double> values_;  // "tool/row" → raw value
    std::vector<Write> writes_;
    std::string shown_;
    SimulatedAXNode::Ptr group_;
    std::vector<Row> rows_;
};

}  // namespace kestrune
