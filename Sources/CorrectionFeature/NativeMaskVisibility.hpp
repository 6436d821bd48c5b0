#pragma once

#include "CorrectionCore/MaskPresentationSnapshot.hpp"
#include "CorrectionFeature/LightroomLabels.hpp"
#include "Platform/AXElement.hpp"
#include "Platform/AXVisits.hpp"

#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace kestrune {

// The Accessibility handles through which the mask-overlay controller reads and changes
// Lightroom's Tool Overlay mode, for one Lightroom process: the mode is read from the Develop
// toolbar's pop-up (help "Show or hide the tool overlay (H)"), a mode is selected by pressing an
// item of the Tool Overlay submenu under Tools or View. Titles are matched in Lightroom's
// language. Every call is bounded by `deadline` (system uptime) and 0.008 s per message; what was
// found is kept for the next call. Used only on the controller's queue.
class NativeMaskVisibility {
public:
    using Pins = MaskPresentationSnapshot::Pins;
    static constexpr float kMessagingTimeout = 0.008f;
    static constexpr int kElementsPerSearch = 250;
    static constexpr std::size_t kChildrenPerElement = 80;

    explicit NativeMaskVisibility(int pid);

    int pid() const { return pid_; }
    double deadline = 0;

    // Fills the menu items of the four modes, first under Tools, then under View.
    void discoverCommands();
    // The mode the pop-up shows, or none.
    std::optional<Pins> popupMode();
    // Presses the item of the mode when `allowed` still says so; true when it was pressed. A refused
    // press forgets every handle.
    bool apply(const MaskPresentationSnapshot& snapshot, const std::function<bool()>& allowed);

    std::vector<AXElementRef> children(const AXElementRef& element);
    std::vector<AXElementRef> menuItems(const AXElementRef& element);
    bool knowsAllItems() const { return pinItems_.size() == 4; }

private:
    AXValue read(const AXElementRef& element, const char* attribute);
    bool titleMatches(const AXElementRef& element, const char* key, const char* english);
    std::optional<Pins> modeOf(const AXElementRef& popup);

    int pid_;
    AXElementRef app_;
    correction::LightroomLabels labels_;
    std::map<Pins, AXElementRef> pinItems_;
    AXElementRef popup_;
    static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();
    // The elements still to visit; a search goes on from them at the next call and starts again
    // from the windows only once they ran out.
    std::vector<AXElementRef> pending_;
    // What the search from the windows entered so far, each element once, so that an element
    // listed under several parents (or under itself) neither repeats nor keeps the search going
    // round: the search ends with the tree, however large it is.
    AXVisits searched_{kUnlimited};
};

}  // namespace kestrune
