#pragma once

#include "Platform/SessionEvent.hpp"
#include "Simulator/SimulatedAccessibility.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class SimulatedLightroom;

// What the simulated Lightroom's Develop module shows of the photos: a filmstrip of photos (the
// plug-in's "owner" identifiers) with their Develop settings (see SimulatedDevelopSettings), the
// open catalog's identifier, whether a mask is selected, and the Tool Overlay mode with the
// toolbar's pop-up that shows it (deep inside the main window, as Lightroom's is). The arrow keys
// that reach Lightroom step through the filmstrip (left and up back, right and down forward). A
// drag of the left mouse button on a Develop slider sets its setting on the current photo (on
// every selected photo while Auto Sync is on). The Develop panels' sliders and fields show the
// current photo's values: whatever changes a photo's settings calls `changed()`.
class SimulatedLightroomDevelop {
public:
    enum class ToolOverlay { autoShow, always, selected, never };
    struct Photo {
        std::string owner;
        double exposure = 0;       // EV
        double temperature = 5500;  // Kelvin
        double tint = 0;
        double angle = 0;          // degrees
        // The other settings by key; a setting not held here has its initial value.
        std::map<std::string, double> settings{};
        int rating = 0;  // stars, 0 to 5

        // A setting by its key ("Exposure2012", "Temperature", "Tint" and "CropAngle" are the
        // fields above), and a new value for it within its range; an unknown key reads 0 and
        // changes nothing.
        double value(const std::string& key) const;
        void setValue(const std::string& key, double value);
    };
    struct Switches {
        bool popupMissing = false;  // the toolbar shows no Tool Overlay pop-up
        int popupDepth = 24;        // groups around the pop-up
        int siblingsPerLevel = 6;   // other elements beside each group
    };

    SimulatedLightroomDevelop(SimulatedLightroom& lightroom, SimulatedAccessibility& accessibility);

    std::vector<Photo>& photos() { return photos_; }
    Photo& current() { return photos_.at(index_); }
    std::size_t index() const { return index_; }
    void select(std::size_t index);
    // The photos selected besides the current one, in filmstrip order.
    std::vector<std::size_t> otherSelected() const;
    // Copies the settings from the current photo to the other selected photos; answers whether
    // any photo took a new value.
    bool copyToSelected(const std::vector<std::string>& keys);
    // A photo's settings changed: the panels show the current photo's values, and the catalog
    // keeps them.
    void changed();
    // What Lightroom's Auto Tone and Auto White Balance give a photo (the analysis of its picture
    // gives the same values each time), and Reset Crop: the straighten angle back to 0.
    void autoTone(std::size_t index);
    void autoWhiteBalance(std::size_t index);
    void resetCrop(std::size_t index);
    // The photos as the catalog's file keeps them: "simulated-catalog-v1", then one line per photo
    // and setting that differs from its initial value ("owner<tab>key<tab>value", the rating as
    // the key "Rating").
    std::string catalogText() const;
    // Takes the photos' settings and ratings from a catalog file's text (what it does not name is
    // left as it is); answers false and changes nothing when the text cannot be read.
    bool restoreCatalog(const std::string& text);
    const std::string& catalog() const { return catalog_; }
    void setCatalog(std::string catalog) { catalog_ = std::move(catalog); }
    bool maskSelected() const { return maskSelected_; }
    void setMaskSelected(bool selected) { maskSelected_ = selected; }

    ToolOverlay toolOverlay() const { return overlay_; }
    // A menu press or the user: updates the pop-up.
    void setToolOverlay(ToolOverlay mode);
    // Every mode selected so far, in order.
    const std::vector<ToolOverlay>& overlaySelections() const { return selections_; }
    static const char* toString(ToolOverlay mode);
    Switches& switches() { return switches_; }
    SimulatedAXNode::Ptr popupNode() const { return popup_; }

    // Builds the toolbar with its pop-up in the main window (Lightroom calls it with its interface).
    void buildToolbar(const SimulatedAXNode::Ptr& mainWindow);
    // An event that reached Lightroom.
    void received(const SessionEvent& event);

private:
    void showMode();
    // The slider of a Develop setting under a point of the screen, within the visible part of
    // the Develop panels.
    SimulatedAXNode::Ptr sliderAt(Point point) const;
    void drag(Point point);

    SimulatedLightroom& lightroom_;
    SimulatedAccessibility& accessibility_;
    std::vector<Photo> photos_;
    std::size_t index_ = 0;
    std::string catalog_ = "99";
    bool maskSelected_ = false;
    ToolOverlay overlay_ = ToolOverlay::autoShow;
    std::vector<ToolOverlay> selections_;
    Switches switches_;
    SimulatedAXNode::Ptr popup_;
    SimulatedAXNode::Ptr dragged_;  // the slider a left-button drag moves
};

}  // namespace kestrune
