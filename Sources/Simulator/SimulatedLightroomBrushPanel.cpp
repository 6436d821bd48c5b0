/*
 * Simulates the slider rows that appear for the "masking" and "dust" tools. rebuild replaces the
 * row group to suit the current tool; a write to a slider then goes through take, which limits and
 * rounds it, stores it with setValue and logs it. Values are stored per tool and row apart from
 * the nodes, so they survive a rebuild. One mutex guards the values, the rows, the shown tool and
 * the log, and it is released before nodes are changed or destroyed.
 */
#include "Simulator/SimulatedLightroomBrushPanel.hpp"

#include "Simulator/SimulatedLightroom.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

// The limits and the initial value are in the slider's own units, which differ by tool: Size runs
// from 0.001 to 1 for masking but from 1 to 500 for dust.
struct BrushPanelRowSpec {
    const char* name;
    const char* key;  // the caption's key in Lightroom's TranslatedStrings.txt
    double minimum, maximum, initial;
};

constexpr BrushPanelRowSpec kMaskingRows[] = {
    {"Size", "AgDevelop/Toolbar/Localized/BrushSize", 0.001, 1, 0.25},
    {"Feather", "AgDevelop/Toolbar/Localized/BrushFeather", 0, 1, 0.5},
    {"Flow", "AgDevelop/Toolbar/Localized/BrushFlow", 0, 1, 1},
    {"Density", "AgDevelop/Toolbar/Localized/BrushDensity", 0, 1, 1},
};
constexpr BrushPanelRowSpec kSpotRows[] = {
    {"Size", "AgDevelop/Toolbar/Retouch/Size", 1, 500, 100},
    {"Feather", "AgDevelop/Spot/Feather", 0, 100, 50},
    {"Opacity", "AgDevelop/Spot/Opacity", 0, 100, 100},
};

// Both tools have a "Size" and a "Feather" row, so the tool has to pick the table. An unknown tool
// or row gives nullptr, which callers must check.
const BrushPanelRowSpec* findSpec(const std::string& tool, const std::string& row) {
    if (tool == "masking") {
        for (const auto& spec : kMaskingRows) {
            if (row == spec.name) return &spec;
        }
    } else if (tool == "dust") {
        for (const auto& spec : kSpotRows) {
            if (row == spec.name) return &spec;
        }
    }
    return nullptr;
}

// Joins both names into one map key, such as "dust/Size", which keeps rows of the same name apart.
std::string slot(const std::string& tool, const std::string& row) { return tool + "/" + row; }

}  // namespace

SimulatedLightroomBrushPanel::SimulatedLightroomBrushPanel(SimulatedLightroom& lightroom) : lightroom_(lightroom) {}

void SimulatedLightroomBrushPanel::setClock(const Clock* clock) { clock_ = clock; }

SimulatedLightroomBrushPanel::Range SimulatedLightroomBrushPanel::range(const std::string& tool, const std::string& row) {
    const BrushPanelRowSpec* spec = findSpec(tool, row);
    return spec ? Range{spec->minimum, spec->maximum} : Range{};
}

// A stored value wins over the table's initial one, so a row never set reads its initial value and
// an unknown row reads 0.
double SimulatedLightroomBrushPanel::value(const std::string& tool, const std::string& row) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(slot(tool, row));
    if (found != values_.end()) return found->second;
    const BrushPanelRowSpec* spec = findSpec(tool, row);
    return spec ? spec->initial : 0;
}

// Stores the value as given, without limits or rounding; take does that beforehand. If the tool
// isn't the one shown, only the stored value changes, and the slider picks it up when it is next
// built.
void SimulatedLightroomBrushPanel::setValue(const std::string& tool, const std::string& row, double raw) {
    SimulatedAXNode::Ptr slider;
    {
        std::lock_guard lock(mutex_);
        values_[slot(tool, row)] = raw;
        if (shown_ == tool) {
            for (const auto& entry : rows_) {
                if (entry.name == row) slider = entry.slider;
            }
        }
    }
    // The node is set after the lock is released, so nothing it triggers runs with the mutex held.
    if (slider) slider->set(AXAttribute::value, raw);
}

std::string SimulatedLightroomBrushPanel::shownTool() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

// Gives nullptr while no brush tool is shown, and also for a row left out of the panel.
SimulatedAXNode::Ptr SimulatedLightroomBrushPanel::sliderNode(const std::string& row) const {
    std::lock_guard lock(mutex_);
    for (const auto& entry : rows_) {
        if (entry.name == row) return entry.slider;
    }
    return nullptr;
}

SimulatedAXNode::Ptr SimulatedLightroomBrushPanel::captionNode(const std::string& row) const {
    std::lock_guard lock(mutex_);
    for (const auto& entry : rows_) {
        if (entry.name == row) return entry.caption;
    }
    return nullptr;
}

std::vector<SimulatedLightroomBrushPanel::Write> SimulatedLightroomBrushPanel::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

void SimulatedLightroomBrushPanel::clearWrites() {
    std::lock_guard lock(mutex_);
    writes_.clear();
}

// Only lets go of the nodes, without destroying them as rebuild does; stored values and the log
// stay.
void SimulatedLightroomBrushPanel::tearDown() {
    std::lock_guard lock(mutex_);
    group_.reset();
    rows_.clear();
    shown_.clear();
}

// The old group is detached under the lock and destroyed outside it. For a tool without a brush it
// ends there, with no rows and an empty shown tool.
void SimulatedLightroomBrushPanel::rebuild() {
    SimulatedAXNode::Ptr old;
    {
        std::lock_guard lock(mutex_);
        old = group_;
        group_.reset();
        rows_.clear();
        shown_.clear();
    }
    if (old) old->destroy();
    auto panels = lightroom_.rightPanels_;
    const std::string tool = lightroom_.tool();
    const bool brush = tool == "masking" || tool == "dust";
    // The photo area is drawn, not an element: while a brush paints on it, hit tests there find
    // the main window itself.
    if (lightroom_.canvas_) lightroom_.canvas_->setHitTestable(!brush);
    // Has to come after the canvas is switched, so that leaving a brush tool makes the canvas
    // hit-testable again.
    if (!panels || !brush) return;

    std::vector<const BrushPanelRowSpec*> specs;
    if (tool == "masking") {
        for (const auto& spec : kMaskingRows) specs.push_back(&spec);
    } else {
        for (const auto& spec : kSpotRows) {
            if (switches_.featherHidden && std::string(spec.name) == "Feather") continue;
            specs.push_back(&spec);
        }
    }
    const Rect frame = lightroom_.mainWindowFrame();
    const double right = frame.maxX();
    const double top = frame.minY() + 40 + switches_.offset;
    auto group = panels->addChild(AXRole::group, 0);
    // Each row takes 30 points plus 10 for the margin above: 130 for the four masking rows, 100
    // for the three dust rows, 70 with Feather hidden.
    group->setFrame(Rect(right - 300, top, 300, 30.0 * static_cast<double>(specs.size()) + 10))
        ->setHitTestable(!switches_.treeWalkOnly);

    std::vector<Row> rows;
    double y = top + 10;
    for (const BrushPanelRowSpec* spec : specs) {
        Row row;
        row.name = spec->name;
        const std::string text = lightroom_.label(spec->key);
        row.caption = group->addChild(AXRole::staticText);
        using Columns = SimulatedLightroom::SliderRowColumns;
        row.caption->setFrame(Rect(right - Columns::caption, y, Columns::captionWidth, 20));
        switch (switches_.captionText) {
        case CaptionText::value: row.caption->set(AXAttribute::value, text); break;
        case CaptionText::title: row.caption->set(AXAttribute::title, text); break;
        // The text is in the title while the value holds a mere bullet, so a reader that looks at
        // the value alone misses the caption.
        case CaptionText::titleWithOtherValue:
            row.caption->set(AXAttribute::value, "\u2022")->set(AXAttribute::title, text);
            break;
        }
        row.slider = group->addChild(AXRole::slider);
        const std::string name = spec->name;
        // value() takes the mutex itself, which is why the rows are built before the lock below.
        // The write handler copies the tool and row names, as it outlives this loop.
        row.slider->setFrame(Rect(right - Columns::slider, y, Columns::sliderWidth, 20))
            ->set("AXMinValue", spec->minimum)
            ->set("AXMaxValue", spec->maximum)
            ->set(AXAttribute::value, value(tool, name))
            ->setSettable(AXAttribute::value, true)
            ->setWriteLatency(AXAttribute::value, switches_.writeLatency)
            ->setWriteError(AXAttribute::value, switches_.writeError)
            ->onSet(AXAttribute::value, [this, tool, name](const AXValue& given) { take(tool, name, given); });
        rows.push_back(row);
        y += 30;
    }
    // Group, rows and tool change under one lock, so other methods see either no panel or a
    // complete one.
    std::lock_guard lock(mutex_);
    group_ = group;
    rows_ = std::move(rows);
    shown_ = tool;
}

// Handles a write that came through accessibility. A value that isn't a finite number is dropped:
// the slider keeps its value and nothing is logged.
void SimulatedLightroomBrushPanel::take(const std::string& tool, const std::string& row, const AXValue& given) {
    const BrushPanelRowSpec* spec = findSpec(tool, row);
    auto requested = given.number();
    if (!spec || !requested || !std::isfinite(*requested)) return;
    const double step = tool == "masking" ? switches_.maskingStep : switches_.spotStep;
    double taken = std::clamp(*requested, spec->minimum, spec->maximum);
    // Rounding can leave the range, hence the second clamp: with a step of 0.01, a masking Size of
    // 0.001 rounds to 0 and is brought back to 0.001, while 0.257 becomes 0.26. A step of 0 turns
    // rounding off.
    if (step > 0) taken = std::clamp(std::round(taken / step) * step, spec->minimum, spec->maximum);
    // Lightroom keeps its own value: the slider shows what it took, not what it was given.
    setValue(tool, row, taken);
    // Locked only now, because setValue above takes the same mutex. The log keeps the request as
    // it came, before any limit, beside the value taken; without a clock the time is 0.
    std::lock_guard lock(mutex_);
    writes_.push_back(Write{clock_ ? clock_->uptime() : 0, tool, row, *requested, taken});
}

}  // namespace kestrune
