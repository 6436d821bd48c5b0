#pragma once

#include "Simulator/SimulatedAccessibility.hpp"

#include <functional>
#include <string>

namespace kestrune {

// How Lightroom's Auto Sync switch (at the foot of its "right" panel window) answers, for the
// scenarios of the switch reader.
enum class AutoSyncSwitchMode {
    normal,          // a walk of the panel window finds it
    footProbeOnly,   // its group hides its children from Accessibility: only a hit test finds it
    valueTwo,        // its value reads 2
    notANumber,      // its value reads as text
    stopsAnswering,  // every message to it times out
    tooSlow,         // every element of the panel window answers after 0.035 s: a search runs out of time
};

// Lightroom's "Enable Auto Sync" item in its Settings menu: pressing it switches Auto Sync, and
// its check mark ("AXMenuItemMarkChar") follows the switch. It lives in whatever Settings menu
// it is attached to, so that a fuller simulated menu bar can take it over unchanged.
class SimulatedAutoSyncMenuItem {
public:
    enum class Behavior {
        normal,
        disabled,      // "AXEnabled" is false; a press changes nothing
        pressError,    // a press answers kAXErrorCannotComplete and changes nothing
        pressIgnored,  // a press succeeds and changes nothing
    };

    // Adds the item at the end of `settingsMenu` with `title`; `toggle` switches Auto Sync.
    void attach(const SimulatedAXNode::Ptr& settingsMenu, const std::string& title, std::function<void()> toggle);
    void detach();
    // Shows the state of the switch in the check mark.
    void update(bool on);
    void setBehavior(Behavior behavior);
    Behavior behavior() const { return behavior_; }
    // Presses that reached Lightroom, answered or not.
    int presses() const { return presses_; }
    SimulatedAXNode::Ptr node() const { return node_; }

private:
    void apply();

    SimulatedAXNode::Ptr node_;
    std::function<void()> toggle_;
    Behavior behavior_ = Behavior::normal;
    bool on_ = false;
    int presses_ = 0;
};

}  // namespace kestrune
