#pragma once

#include "Platform/Panels.hpp"
#include "Simulator/SimulatedWindowServer.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrune {

class SimulatedPanels;

// A panel of the simulated session. While visible it is one of the application's own windows in
// the window list (in the list's top-left coordinates).
class SimulatedPanel final : public Panel, public std::enable_shared_from_this<SimulatedPanel> {
public:
    SimulatedPanel(SimulatedPanels& owner, const Rect& frame, const PanelSettings& settings);
    ~SimulatedPanel() override;

    Rect frame() const override { return frame_; }
    void setFrameOrigin(Point origin) override;
    void setContentSize(Size size) override;
    const PanelSettings& settings() const override { return settings_; }
    void apply(const PanelSettings& settings) override;
    void orderFrontRegardless() override;
    void orderOut() override;
    bool isVisible() const override { return visible_; }
    int windowNumber() const override { return visible_ ? number_ : 0; }
    void setMoveHandler(std::function<void()> handler) override { moveHandler_ = std::move(handler); }
    void setChangeHandler(std::function<void()> handler) override { changeHandler_ = std::move(handler); }
    void performDrag(std::function<void()> released) override;

    // How often it was ordered front and out, and moved.
    int orderFrontCount() const { return orderFronts_; }
    int orderOutCount() const { return orderOuts_; }
    int moveCount() const { return moves_; }

private:
    void syncWindow();
    void changed();

    SimulatedPanels& owner_;
    Rect frame_;
    PanelSettings settings_;
    bool visible_ = false;
    int number_ = 0;
    int orderFronts_ = 0;
    int orderOuts_ = 0;
    int moves_ = 0;
    std::function<void()> moveHandler_;
    std::function<void()> changeHandler_;
};

// The session's panels and the pointer that drags them. Pointer positions here are in the
// framework's bottom-left coordinates; the window server keeps them in its own.
class SimulatedPanels final : public Panels {
public:
    explicit SimulatedPanels(SimulatedWindowServer& windowServer) : windowServer_(windowServer) {}

    std::shared_ptr<Panel> makePanel(const Rect& contentRect, const PanelSettings& settings) override;

    // Every panel made so far that still exists, oldest first.
    std::vector<std::shared_ptr<SimulatedPanel>> panels() const;

    // The left button: pressed at a point, moved with the button down, released. A drag loop
    // that a panel runs follows the moves and ends at the release.
    void mouseDown(Point location);
    void mouseDragged(Point location);
    void mouseUp();
    // Moves the pointer without a button.
    void mouseMoved(Point location);
    bool isDragging() const { return drag_.has_value(); }

    SimulatedWindowServer& windowServer() { return windowServer_; }
    // The height of the display with the menu bar, for converting between the two coordinates.
    double mainDisplayHeight() const;

private:
    friend class SimulatedPanel;
    struct Drag {
        std::weak_ptr<SimulatedPanel> panel;
        Point start;
        Point origin;
        std::function<void()> released;
    };
    void setPointer(Point location);
    std::optional<Point> pointer() const;
    void forget(const SimulatedPanel* panel);

    SimulatedWindowServer& windowServer_;
    std::vector<std::weak_ptr<SimulatedPanel>> panels_;
    std::optional<Drag> drag_;
};

}  // namespace kestrune
