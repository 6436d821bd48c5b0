/*
 * Mirrors panels into the window server and moves them with a simulated pointer. Panels keep their
 * frames in the application's coordinates; frames and pointer locations are flipped against the
 * main display's height on the way to the server, and the pointer again on the way back. A drag
 * begins in performDrag, follows mouseDragged and ends in mouseUp. Panels refer to their owner, so
 * SimulatedPanels must outlive them.
 */
#include "Simulator/SimulatedPanels.hpp"

#include <algorithm>

namespace kestrune {

SimulatedPanel::SimulatedPanel(SimulatedPanels& owner, const Rect& frame, const PanelSettings& settings)
    : owner_(owner), frame_(frame), settings_(settings) {}

SimulatedPanel::~SimulatedPanel() {
    if (number_ != 0) owner_.windowServer_.removeOwnWindow(number_);
    owner_.forget(this);
}

void SimulatedPanel::setFrameOrigin(Point origin) {
    // An unchanged origin is not a move: no count, no window update and no handler call.
    if (frame_.origin == origin) return;
    frame_.origin = origin;
    ++moves_;
    syncWindow();
    changed();
    if (moveHandler_) moveHandler_();
}

void SimulatedPanel::setContentSize(Size size) {
    if (frame_.size == size) return;
    frame_.size = size;
    syncWindow();
    changed();
}

void SimulatedPanel::apply(const PanelSettings& settings) {
    if (settings_ == settings) return;
    settings_ = settings;
    syncWindow();
    changed();
}

void SimulatedPanel::orderFrontRegardless() {
    ++orderFronts_;
    visible_ = true;
    syncWindow();
    // syncWindow must come first, as it gives a panel shown for the first time its window number.
    owner_.windowServer_.orderFront(number_);
    changed();
}

void SimulatedPanel::orderOut() {
    // The request is counted even when the panel is already hidden.
    ++orderOuts_;
    if (!visible_) return;
    visible_ = false;
    syncWindow();
    changed();
}

void SimulatedPanel::syncWindow() {
    // A panel gets no window until it is first shown. After that the window is kept and updated,
    // also while hidden, until the panel is destroyed.
    if (number_ == 0 && !visible_) return;
    OwnWindow window;
    window.number = number_;
    window.frame = flippedRect(frame_, owner_.mainDisplayHeight());
    window.level = settings_.level;
    window.ignoresMouseEvents = settings_.ignoresMouseEvents;
    window.visible = visible_;
    window.title = settings_.title;
    window.hasShadow = settings_.hasShadow;
    window.panel = true;
    if (number_ == 0) {
        number_ = owner_.windowServer_.addOwnWindow(window);
    } else {
        owner_.windowServer_.updateOwnWindow(window);
    }
}

void SimulatedPanel::changed() {
    if (changeHandler_) changeHandler_();
}

void SimulatedPanel::performDrag(std::function<void()> released) {
    auto pointer = owner_.pointer();
    // A drag needs a known pointer, the button in bit 0 held down, a movable panel and no other
    // drag in progress. Otherwise `released` runs at once, so a caller waiting for the end of the
    // drag is still answered.
    if (owner_.drag_ || !pointer || (owner_.windowServer_.pressedMouseButtons() & 1u) == 0 || !settings_.movable) {
        if (released) released();
        return;
    }
    // The weak reference lets the panel be destroyed during a drag.
    owner_.drag_ = SimulatedPanels::Drag{weak_from_this(), *pointer, frame_.origin, std::move(released)};
}

std::shared_ptr<Panel> SimulatedPanels::makePanel(const Rect& contentRect, const PanelSettings& settings) {
    auto panel = std::make_shared<SimulatedPanel>(*this, contentRect, settings);
    panels_.push_back(panel);
    return panel;
}

std::vector<std::shared_ptr<SimulatedPanel>> SimulatedPanels::panels() const {
    std::vector<std::shared_ptr<SimulatedPanel>> alive;
    for (const auto& weak : panels_) {
        if (auto panel = weak.lock()) alive.push_back(panel);
    }
    return alive;
}

void SimulatedPanels::forget(const SimulatedPanel* panel) {
    panels_.erase(std::remove_if(panels_.begin(), panels_.end(),
                                 [panel](const std::weak_ptr<SimulatedPanel>& weak) {
                                     // When called from the panel's destructor its weak pointer
                                     // can no longer be locked, so the first test removes it,
                                     // along with any other expired entries.
                                     auto locked = weak.lock();
                                     return !locked || locked.get() == panel;
                                 }),
                  panels_.end());
}

double SimulatedPanels::mainDisplayHeight() const {
    auto screens = windowServer_.screens();
    // With no screens the height is 0, and flipping uses that value.
    return screens.empty() ? 0 : screens.front().frame.height();
}

void SimulatedPanels::setPointer(Point location) {
    windowServer_.setPointerLocation(flippedPoint(location, mainDisplayHeight()));
}

std::optional<Point> SimulatedPanels::pointer() const {
    auto location = windowServer_.pointerLocation();
    if (!location) return std::nullopt;
    return flippedPoint(*location, mainDisplayHeight());
}

void SimulatedPanels::mouseDown(Point location) {
    setPointer(location);
    // Only bit 0 is set, so other held buttons remain: a mask of 2 becomes 3, and mouseUp turns it
    // back into 2.
    windowServer_.setPressedMouseButtons(windowServer_.pressedMouseButtons() | 1u);
}

void SimulatedPanels::mouseMoved(Point location) { setPointer(location); }

void SimulatedPanels::mouseDragged(Point location) {
    setPointer(location);
    if (!drag_) return;
    auto panel = drag_->panel.lock();
    // Once the panel is gone further movement does nothing, but the drag stays until mouseUp,
    // which still calls `released`.
    if (!panel) return;
    // The offset is taken from the start of the drag, not from the last event, so steps do not add
    // up. An origin of (100, 50) and a start of (10, 10) give (115, 70) for a pointer at (25, 30).
    panel->setFrameOrigin(Point{drag_->origin.x + location.x - drag_->start.x, drag_->origin.y + location.y - drag_->start.y});
}

void SimulatedPanels::mouseUp() {
    windowServer_.setPressedMouseButtons(windowServer_.pressedMouseButtons() & ~1u);
    if (!drag_) return;
    auto released = std::move(drag_->released);
    // The drag is cleared before the callback runs, so the callback finds no drag in progress.
    drag_.reset();
    if (released) released();
}

}  // namespace kestrune
