#pragma once

#include "Platform/Geometry.hpp"
#include "Platform/SessionEvent.hpp"

#include <cstddef>
#include <optional>
#include <set>
#include <string>

namespace kestrune {

class SimulatedLightroom;

// The parts of Lightroom's main window that answer the mouse without an Accessibility element of
// their own: the module picker at the top right of the photo area ("library", "develop") and the
// filmstrip below the photo, one cell per Develop photo. A click on a module's name switches to
// it; a click on a cell makes that photo the current and only selected one, Shift-click selects
// the run from the current photo to it, Command-click adds it to the selection or takes it out
// (the current photo stays selected). The selection's size is Lightroom's selected-photo count.
// Geometry is in the simulated screen's coordinates and follows the main window's frame.
class SimulatedLightroomFilmstrip {
public:
    static constexpr const char* kModules[] = {"library", "develop"};

    explicit SimulatedLightroomFilmstrip(SimulatedLightroom& lightroom);

    Rect moduleFrame(std::size_t module) const;
    Rect cellFrame(std::size_t photo) const;
    Rect stripFrame() const;
    // Whether the photo is selected. While the selected-photo count was set from elsewhere and
    // differs from the clicked selection, the selection is the run of that many photos from the
    // current one.
    bool isSelected(std::size_t photo) const;

    // An event that reached Lightroom.
    void received(const SessionEvent& event);
    // The photo becomes the current and only selected one (a plain click on its cell).
    void selectOnly(std::size_t photo);
    // Every photo selected (the current one stays current), or none.
    void selectAll();
    void selectNone();

private:
    void click(std::size_t photo, std::uint64_t flags);

    SimulatedLightroom& lightroom_;
    std::set<std::size_t> selection_;
};

}  // namespace kestrune
