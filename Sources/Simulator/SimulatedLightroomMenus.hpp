#pragma once

#include "Simulator/SimulatedAccessibility.hpp"

#include <optional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

class SimulatedLightroom;

// Lightroom Classic's menu bar in the simulated session, per module and in English, German and
// Russian: the system menu, the application menu, File (with Open Recent and the Plug-in
// Manager), Edit ("Undo" and the last step, the system's own items), the module's menus (Develop
// adds Settings with Reset Crop and Enable Auto Sync, and Tools with Crop, Remove, Masking and Red
// Eye, which toggle their tool when pressed), View, Window (Minimize, the catalog window) and Help.
// Items carry their key equivalent as character, virtual key and modifier number (1 Shift,
// 2 Option, 4 Control, 8 no Command); a checked item shows "✓" as its mark, an unchecked one a mark
// without a value. Every press of an item that answers success is logged by its path; a disabled or
// ignoring item's press is logged but does nothing.
//
// Items are named by their English path joined with "/" ("Tools/Crop", "File/Open Recent/Other.lrcat");
// the switches use these names. The bar is rebuilt whenever Lightroom starts or changes module;
// a switch takes effect at the next rebuild (`rebuild`).
class SimulatedLightroomMenus {
public:
    struct Switches {
        bool noMenuBar = false;                // Lightroom shows no menu bar element
        std::set<std::string> disabled;        // items shown disabled
        std::set<std::string> enabledUnreadable;  // items whose "AXEnabled" is no number
        std::set<std::string> duplicated;      // items shown twice under their menu, same title
        std::set<std::string> pressFails;      // items whose press answers an error and does nothing
        std::set<std::string> pressIgnored;    // items whose press succeeds, is logged and does nothing
        std::map<std::string, double> pressLate;  // items whose press takes effect this many seconds later
        std::set<std::string> wrongKinds;      // items whose title and key attributes are of the wrong kind
        std::set<std::string> virtualKeyOutOfRange;  // items whose virtual key is 70000
        std::set<std::string> hidden;          // items not shown
        std::set<std::string> otherModifiers;  // items whose key equivalent adds Option
        int fillerItems = 0;   // a menu "Filler" with this many items
        int fillerDepth = 0;   // a menu "Deep" whose submenus nest this deep
    };

    explicit SimulatedLightroomMenus(SimulatedLightroom& lightroom);

    // Builds (or rebuilds) the menu bar of the application node in Lightroom's language and module.
    void build(const SimulatedAXNode::Ptr& application);
    // Rebuilds the running interface's bar with the current switches.
    void rebuild();
    // Applies the disabled, press-fails and press-ignored switches of one item to the bar shown now,
    // without a rebuild.
    void applyPressSwitches(const std::string& englishName);
    Switches& switches() { return switches_; }
    SimulatedAXNode::Ptr menuBar() const { return menuBar_; }

    // The last step Edit's undo item names ("Undo " and the step).
    void setLastStep(const std::string& step);
    // The path of an item in the language shown now, or none.
    std::optional<std::vector<std::string>> path(const std::string& englishName) const;
    // The node of an item, or null.
    SimulatedAXNode::Ptr item(const std::string& englishName) const;
    // Every press, by path, in order.
    const std::vector<std::vector<std::string>>& presses() const { return presses_; }
    void clearPresses() { presses_.clear(); }
    // How many command items the bar shows now.
    int itemCount() const { return itemCount_; }

private:
    struct Spec;
    void add(const SimulatedAXNode::Ptr& menu, const Spec& spec, const std::string& parentName,
             const std::vector<std::string>& parentPath);
    std::string title(const Spec& spec) const;

    SimulatedLightroom& lightroom_;
    SimulatedAXNode::Ptr application_;
    SimulatedAXNode::Ptr menuBar_;
    Switches switches_;
    std::string lastStep_ = "Crop";
    std::vector<std::vector<std::string>> presses_;
    std::vector<std::pair<std::string, std::vector<std::string>>> paths_;
    std::vector<std::pair<std::string, SimulatedAXNode::Ptr>> items_;
    int itemCount_ = 0;
};

}  // namespace kestrune
