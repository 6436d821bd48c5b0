#pragma once

#include "Platform/Menus.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/RunLoop.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace kestrune {

class SimulatedMenus;

// A status item of the simulated session: what its button shows, its menu and whether it is
// in the menu bar.
class SimulatedStatusItem final : public StatusItem {
public:
    SimulatedStatusItem(SimulatedMenus& menus, double length) : menus_(menus), length_(length) {}

    const StatusItemButton& button() const override { return button_; }
    void setImage(std::shared_ptr<const VectorImage> image) override;
    void setContentTintColor(std::optional<Color> color) override;
    void setToolTip(const std::string& toolTip) override;
    void setMenu(std::shared_ptr<Menu> menu) override;
    std::shared_ptr<Menu> menu() const override { return menu_; }
    void setVisible(bool visible) override;
    bool isVisible() const override { return visible_; }
    double length() const override { return length_; }

private:
    void changed();
    SimulatedMenus& menus_;
    double length_;
    StatusItemButton button_;
    std::shared_ptr<Menu> menu_;
    bool visible_ = true;
};

// The session's menus: status items and pop-up menus, recorded so that a test (or the live
// views mirroring them) can open a menu, choose an item and close it. Opening a menu posts
// "NSMenuDidBeginTrackingNotification" with the menu as object and puts the main run loop in its
// tracking mode; closing posts "NSMenuDidEndTrackingNotification" and leaves the mode once no
// menu is open. Main thread only.
class SimulatedMenus final : public StatusBar, public MenuPresenter {
public:
    // Where the notices go and which run loop tracks; set when the platform is assembled.
    void attach(NotificationCenter& center, RunLoop& loop);

    // StatusBar
    std::shared_ptr<StatusItem> addStatusItem(double length) override;
    // MenuPresenter
    void popUp(std::shared_ptr<Menu> menu, Point location, std::function<void()> closed) override;
    void cancelTracking(const Menu& menu) override;
    void menuChanged(const Menu& menu) override;

    // Simulation controls.
    std::vector<std::shared_ptr<SimulatedStatusItem>> statusItems() const;
    // A click on the item's button: opens its menu when the item is visible and has one.
    bool clickStatusItem(const StatusItem& item);
    // Opens a menu as the user would (for menus the application does not pop up itself).
    bool open(const std::shared_ptr<Menu>& menu, std::function<void()> closed = nullptr);
    // Chooses the item at `index` of an open menu: the menu closes, then the item's action runs.
    // A hidden, disabled, separator or view item cannot be chosen (false; the menu stays open).
    bool choose(const Menu& menu, std::size_t index);
    // The same for the first visible item with that title.
    bool choose(const Menu& menu, const std::string& title);
    // The user dismisses the menu without choosing.
    bool close(const Menu& menu);
    bool isOpen(const Menu& menu) const;
    std::vector<std::shared_ptr<Menu>> openMenus() const;

    struct PopUpRecord {
        std::shared_ptr<Menu> menu;
        Point location;
    };
    // Every pop-up so far, oldest first.
    const std::vector<PopUpRecord>& popUps() const { return popUps_; }
    int changeNotices(const Menu& menu) const;

    // Views that mirror the session (the application's tray icon and menus on a desktop).
    struct Observer {
        std::function<void(const std::shared_ptr<Menu>&, Point)> opened;
        std::function<void(const Menu&)> closed;
        std::function<void(const Menu&)> changed;
        std::function<void(SimulatedStatusItem&)> statusItemChanged;
    };
    void setObserver(Observer observer) { observer_ = std::move(observer); }

private:
    friend class SimulatedStatusItem;
    struct OpenMenu {
        std::shared_ptr<Menu> menu;
        std::function<void()> closed;
    };
    bool begin(const std::shared_ptr<Menu>& menu, Point location, std::function<void()> closed);
    bool end(const Menu& menu);

    NotificationCenter* center_ = nullptr;
    RunLoop* loop_ = nullptr;
    std::vector<std::shared_ptr<SimulatedStatusItem>> items_;
    std::vector<OpenMenu> open_;
    std::vector<PopUpRecord> popUps_;
    std::vector<std::pair<const Menu*, int>> changes_;
    Observer observer_;
};

}  // namespace kestrune
