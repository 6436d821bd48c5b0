/*
 * Builds the right-hand panel window as a tree of accessibility nodes and changes how it behaves
 * on request. buildRightPanel lays out the foot, the scroll area and the header, and registers a
 * window of the same bounds with the window server. The Auto Sync switch mode is kept in a field
 * and laid over those nodes, while the menu item's behavior goes into the menu bar's own switches.
 * Wheel events over the scroll area move its content within limits. The remaining methods edit a
 * translation file and put work on the main loop, which has to be set first.
 */
#include "Simulator/SimulatedLightroom.hpp"
#include "Simulator/SimulatedLightroomAutoSync.hpp"

#include "Platform/Files.hpp"

#include <algorithm>
#include <functional>
#include <optional>

namespace kestrune {
namespace {

constexpr double kSlowAnswer = 0.035;                // under the reader's 0.04 s time-out
constexpr double kHungAnswer = 1.0;                  // far over it

// Covers the node itself as well as its descendants. Nodes added after the call are not reached,
// so the mode has to be applied again once the tree grows.
void setLatencyBelow(const SimulatedAXNode::Ptr& node, double seconds) {
    node->setLatency(seconds);
    for (const auto& child : node->children()) setLatencyBelow(child, seconds);
}

}  // namespace

void SimulatedLightroom::buildRightPanel() {
    // Lightroom's right-hand panels are a window of their own, in front of the main window's
    // right edge: a header of groups (histogram, tool strip), the Develop panels in a scroll
    // area, and the foot with the Auto Sync switch and the Sync and Reset buttons.
    const double right = mainFrame_.maxX();
    const double bottom = mainFrame_.maxY();
    const double top = mainFrame_.minY();
    const Rect frame(right - 300, top, 300, mainFrame_.height());
    rightWindow_ = app_->addChild(AXRole::window, 0);
    rightWindow_->set(AXAttribute::identifier, "right")
        ->set(AXAttribute::subrole, AXSubrole::floatingWindow)
        ->set(AXAttribute::modal, false)
        ->set(AXAttribute::minimized, false)
        ->setFrame(frame);
    rightFoot_ = rightWindow_->addChild(AXRole::group);
    rightFoot_->setFrame(Rect(right - 300, bottom - 50, 300, 50));
    rightPanels_ = rightWindow_->addChild(AXRole::scrollArea);
    // What the header's 40 points and the foot's 50 leave over: with top 0 and bottom 900 the area
    // runs from 40 to 850, 810 high.
    rightPanels_->setFrame(Rect(right - 300, top + 40, 300, bottom - 50 - (top + 40)));

    auto header = rightWindow_->addChild(AXRole::group);
    header->setFrame(Rect(right - 300, top, 300, 40));
    auto histogram = header->addChild(AXRole::group);
    histogram->setFrame(Rect(right - 300, top, 300, 24));
    // Values run from "ISO 100" to "ISO 2400"; 24 texts of 12 points take 288 of the 300 points.
    for (int i = 0; i < 24; ++i) {
        histogram->addChild(AXRole::staticText)
            ->set(AXAttribute::value, "ISO " + std::to_string(100 * (i + 1)))
            ->setFrame(Rect(right - 300 + 12 * i, top, 12, 24));
    }
    auto tools = header->addChild(AXRole::group);
    tools->setFrame(Rect(right - 300, top + 24, 300, 16));
    for (int i = 0; i < 6; ++i) {
        tools->addChild(AXRole::button)->set(AXAttribute::help, "Tool " + std::to_string(i + 1))
            ->setFrame(Rect(right - 300 + 50 * i, top + 24, 50, 16));
    }

    // Uses the same rectangle as the accessibility window, so a lookup by window bounds and one by
    // element frame agree.
    SimulatedWindow entry;
    entry.ownerPID = pid_;
    entry.ownerName = kName;
    entry.bounds = frame;
    rightWindowNumber_ = windowServer_.addWindow(entry);
}

// Can run at any time: it does nothing until both the window and the switch exist, and it sets or
// resets each property it governs, so no earlier mode lingers.
void SimulatedLightroom::applyAutoSyncSwitchMode() {
    if (!rightWindow_ || !autoSyncSwitch_) return;
    setLatencyBelow(rightWindow_, switchMode_ == AutoSyncSwitchMode::tooSlow ? kSlowAnswer : 0.0);
    // Both child lists have to fail, otherwise a walk could still reach the switch through the
    // other one.
    for (const char* list : {AXAttribute::children, AXAttribute::childrenInNavigationOrder}) {
        if (switchMode_ == AutoSyncSwitchMode::footProbeOnly) {
            rightFoot_->setError(list, kAXErrorCannotComplete);
        } else {
            rightFoot_->clearError(list);
        }
    }
    // Has to follow the pass over the whole window, which would set the switch's latency back to
    // 0.
    if (switchMode_ == AutoSyncSwitchMode::stopsAnswering) autoSyncSwitch_->setLatency(kHungAnswer);
    switch (switchMode_) {
    case AutoSyncSwitchMode::valueTwo: autoSyncSwitch_->set(AXAttribute::value, 2); break;
    case AutoSyncSwitchMode::notANumber: autoSyncSwitch_->set(AXAttribute::value, autoSync_ ? "1" : "0"); break;
    default: autoSyncSwitch_->set(AXAttribute::value, autoSync_ ? 1 : 0); break;
    }
}

void SimulatedLightroom::setAutoSyncSwitchMode(AutoSyncSwitchMode mode) {
    switchMode_ = mode;
    applyAutoSyncSwitchMode();
}


// The four sets are emptied first, so that one behavior at most is in force; "normal" is simply
// the item being in none of them.
void SimulatedLightroom::setAutoSyncMenuItemBehavior(AutoSyncMenuItemBehavior behavior) {
    auto& switches = menus_->switches();
    switches.disabled.erase(kAutoSyncMenuItem);
    switches.pressFails.erase(kAutoSyncMenuItem);
    switches.pressIgnored.erase(kAutoSyncMenuItem);
    switches.pressLate.erase(kAutoSyncMenuItem);
    switch (behavior) {
        case AutoSyncMenuItemBehavior::normal: break;
        case AutoSyncMenuItemBehavior::disabled: switches.disabled.insert(kAutoSyncMenuItem); break;
        case AutoSyncMenuItemBehavior::pressError: switches.pressFails.insert(kAutoSyncMenuItem); break;
        case AutoSyncMenuItemBehavior::pressIgnored: switches.pressIgnored.insert(kAutoSyncMenuItem); break;
        case AutoSyncMenuItemBehavior::pressLate: switches.pressLate[kAutoSyncMenuItem] = 3.0; break;
    }
    // Comes last, since it has to see the switches as they now stand.
    menus_->applyPressSwitches(kAutoSyncMenuItem);
}

// Counts the recorded presses whose path equals the item's present path; 0 if the item has no
// path.
int SimulatedLightroom::autoSyncMenuItemPresses() const {
    auto path = menus_->path(kAutoSyncMenuItem);
    if (!path) return 0;
    const auto& presses = menus_->presses();
    return static_cast<int>(std::count(presses.begin(), presses.end(), *path));
}

SimulatedAXNode::Ptr SimulatedLightroom::autoSyncMenuItemNode() const { return menus_->item(kAutoSyncMenuItem); }

SimulatedAXNode::Ptr SimulatedLightroom::rightPanelWindowNode() const { return rightWindow_; }

// A positive dy moves the content down, a negative one up. With an area from 40 to 850 and content
// from 40 to 1200, up is 350 and down is 0, so a dy of -500 moves it by -350 and a dy of 100 not
// at all.
void SimulatedLightroom::scrollRightPanels(double dy) {
    if (!rightPanels_ || !rightPanels_->isValid()) return;
    const auto area = rightPanels_->frame();
    if (!area) return;
    // The content's extent, however deep its elements lie: from the top of the first to the end of
    // the last element that holds no others (a panel's group may reach further than its rows).
    std::optional<double> top, bottom;
    std::function<void(const SimulatedAXNode::Ptr&)> extent = [&](const SimulatedAXNode::Ptr& node) {
        const auto children = node->children();
        // An element without a frame adds nothing itself, but its children are still measured.
        if (auto frame = node->frame()) {
            top = std::min(top.value_or(frame->minY()), frame->minY());
            if (children.empty()) bottom = std::max(bottom.value_or(frame->maxY()), frame->maxY());
        }
        for (const auto& child : children) extent(child);
    };
    for (const auto& child : rightPanels_->children()) extent(child);
    if (!top || !bottom) return;
    // Down no further than the first element reaching the area's top, up no further than the
    // last reaching its bottom; content that fits does not move.
    const double down = std::max(0.0, area->minY() - *top);
    const double up = std::max(0.0, *bottom - area->maxY());
    // Neither limit is below 0, so the lower bound never exceeds the upper one, as std::clamp
    // requires.
    const double moved = std::clamp(dy, -up, down);
    if (moved == 0) return;
    for (const auto& child : rightPanels_->children()) child->moveBy(0, moved);
}

// Only a wheel event whose location lies inside the scroll area counts; one over the header or the
// foot is ignored.
void SimulatedLightroom::receivedScroll(const SessionEvent& event) {
    if (event.type() != SessionEventType::scrollWheel || !rightPanels_ || !rightPanels_->isValid()) return;
    const auto area = rightPanels_->frame();
    if (!area || !area->contains(event.location())) return;
    const auto lines = event.integerField(SessionEventField::scrollDeltaAxis1);
    if (lines != 0) scrollRightPanels(kScrollLine * static_cast<double>(lines));
}

// Drops each line that begins with the quoted key and copies the others unchanged, line ends
// included. If the file can't be read, nothing is written.
void SimulatedLightroom::removeTranslation(const std::string& localization, const std::string& key) {
    auto path = translatedStringsPath(localization);
    auto text = Files::readRegularFile(path, 64u * 1024u * 1024u);
    if (!text) return;
    // The closing "=" keeps a key from matching a longer one: "Spot/Feather" leaves
    // "Spot/FeatherEdge" alone.
    const std::string prefix = "\"$$$/" + key + "=";
    std::string kept;
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        // A last line without a newline ends at the end of the text, so it is handled like the
        // others and the loop stops.
        std::size_t next = end == std::string::npos ? text->size() : end + 1;
        if (text->compare(start, prefix.size(), prefix) != 0) kept.append(*text, start, next - start);
        start = next;
    }
    Files::writeAtomically(path, kept);
}

// The loop is borrowed, not owned, and has to stay alive while it is set here.
void SimulatedLightroom::setMainLoop(RunLoop* loop) { mainLoop_ = loop; }

// Without a main loop the work is dropped, not run at once.
void SimulatedLightroom::after(double seconds, std::function<void()> work) {
    if (mainLoop_) mainLoop_->asyncAfter(seconds, std::move(work));
}

// The queued task holds a bare this, so the object has to outlive the delay.
void SimulatedLightroom::bringForwardAfter(double seconds) {
    if (!mainLoop_) return;
    mainLoop_->asyncAfter(seconds, [this] { bringForward(); });
}

}  // namespace kestrune
