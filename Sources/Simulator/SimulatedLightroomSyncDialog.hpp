#pragma once

#include "Simulator/SimulatedAccessibility.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

class RunLoop;
class SimulatedLightroom;
class SimulatedWindowServer;

// Lightroom's Synchronize Settings dialog in the simulated session, opened by Develop's "Settings >
// Sync Settings..." while two or more photos are selected. Its Accessibility tree: the dialog (a
// window with the subrole "AXDialog", or a sheet of the main window) titled "Synchronize Settings"
// in Lightroom's language, holding the buttons Check All and Check None, a group of option
// checkboxes (Masking, Process Version, the Transform, Crop and Remove groups with their parts and
// the options that carry a Lightroom key), a scroll area with one checkbox per mask, and the
// buttons Cancel and Synchronize (the default button, "AXDefaultButton"). A group checkbox sets
// its parts; a part sets its group to whether any part is checked; Masking is the group of the
// masks. Synchronize closes the dialog, copies the checked options' settings from the current
// photo to the other selected photos and records what it applied; Cancel applies nothing. After
// a submit with a mask checked Lightroom asks its Paste Settings question (Cancel, OK).
//
// Controls are named by their English title. The dialog window lies in the window list with its
// frame; its "AXPosition" is settable and moves it.
class SimulatedLightroomSyncDialog {
public:
    struct Switches {
        enum class Appearance { prompt, late, never } appearance = Appearance::prompt;
        double lateBy = 0.5;
        bool asSheet = false;                 // a sheet of the main window
        int nesting = 0;                      // groups around the sheet inside the main window
        int fillerGroups = 0;                 // empty groups before the sheet in the main window
        bool offScreen = false;               // the window opens off every display
        std::set<std::string> disabled;       // checkboxes shown disabled (and checked)
        std::set<std::string> unreadable;     // checkboxes whose value cannot be read
        std::set<std::string> rechecking;     // checkboxes that check themselves again when cleared
        std::set<std::string> relapsing;      // checkboxes that go back once, `relapseAfter` after a press
        double relapseAfter = 0.045;
        std::set<std::string> pressFails;     // controls whose press answers an error
        std::set<std::string> missing;        // controls not shown
        bool asksAboutMasks = true;           // the Paste Settings question after masks were applied
    };

    // What one Synchronize press applied: the checked options and masks (English titles).
    struct Applied {
        std::vector<std::string> options;
        std::vector<std::string> masks;
        bool operator==(const Applied&) const = default;
    };

    SimulatedLightroomSyncDialog(SimulatedLightroom& lightroom, SimulatedAccessibility& accessibility,
                                 SimulatedWindowServer& windowServer);

    Switches& switches() { return switches_; }
    // The masks the dialog lists (titles as shown; a title may repeat).
    void setMasks(std::vector<std::string> masks) { masks_ = std::move(masks); }
    const std::vector<std::string>& masks() const { return masks_; }

    // Opens the dialog as the menu item does (late or never by the switches); a dialog already
    // open stays.
    void open(RunLoop* loop);
    bool isOpen() const { return dialog_ != nullptr; }
    bool isAsking() const { return question_ != nullptr; }
    // The user's press on a control by its English title ("Synchronize", "Cancel", "OK", a
    // checkbox, a mask title), or a key: 36 Return submits, 53 Escape cancels.
    bool press(const std::string& englishTitle);
    bool pressKey(int keyCode);

    SimulatedAXNode::Ptr dialogNode() const { return dialog_; }
    SimulatedAXNode::Ptr questionNode() const { return question_; }
    // A control of the dialog or the question by English title (a mask by its title), or null.
    SimulatedAXNode::Ptr control(const std::string& englishTitle) const;
    // The checkbox's value, or none when it is not shown.
    std::optional<int> value(const std::string& englishTitle) const;
    std::vector<SimulatedAXNode::Ptr> maskNodes() const;

    const std::vector<Applied>& applied() const { return applied_; }
    int cancels() const { return cancels_; }
    // The answers to the Paste Settings question: "ok" or "cancel".
    const std::vector<std::string>& maskAnswers() const { return maskAnswers_; }
    int checkboxPresses() const { return checkboxPresses_; }

    // Lightroom quit: everything on screen is gone.
    void reset();

private:
    struct Control {
        std::string english;
        std::string group;  // the English title of its group checkbox, or empty
        bool mask = false;
        SimulatedAXNode::Ptr node;
    };
    void build();
    void close();
    void closeQuestion();
    void ask();
    SimulatedAXNode::Ptr addButton(const SimulatedAXNode::Ptr& parent, const std::string& english, const std::string& shown,
                                   const Rect& frame, std::function<void()> action);
    SimulatedAXNode::Ptr addCheckbox(const SimulatedAXNode::Ptr& parent, const std::string& english,
                                     const std::string& shown, const std::string& group, bool mask, const Rect& frame);
    void toggle(const std::string& english, std::size_t index);
    void setValue(Control& control, int value);
    void updateGroups();
    void submit();
    void cancel();
    int windowFor(const SimulatedAXNode::Ptr& node, const std::string& title);
    std::string label(const std::string& key, const std::string& english) const;

    SimulatedLightroom& lightroom_;
    SimulatedAccessibility& accessibility_;
    SimulatedWindowServer& windowServer_;
    Switches switches_;
    std::vector<std::string> masks_;
    SimulatedAXNode::Ptr dialog_, question_;
    std::vector<SimulatedAXNode::Ptr> scaffolding_;  // the groups of the nesting switches
    std::vector<Control> controls_;
    int dialogWindow_ = 0;
    int questionWindow_ = 0;
    std::vector<Applied> applied_;
    std::vector<std::string> maskAnswers_;
    int cancels_ = 0;
    int checkboxPresses_ = 0;
    bool pendingOpen_ = false;
    RunLoop* loop_ = nullptr;
};

}  // namespace kestrune
