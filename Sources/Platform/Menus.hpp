#pragma once

#include "Platform/ApplicationHost.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/Graphics.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// Posted on the process's default notification centre when one of the application's menus
// opens or closes, with the menu (`Menu*`) as the object.
inline constexpr const char* kMenuDidBeginTrackingNotification = "NSMenuDidBeginTrackingNotification";
inline constexpr const char* kMenuDidEndTrackingNotification = "NSMenuDidEndTrackingNotification";

// Shows the application's menus. While a menu is open the main run loop is in its
// event-tracking mode (default-mode timers pause). Main thread only.
class MenuPresenter {
public:
    virtual ~MenuPresenter() = default;
    // Opens `menu` at `location` (global coordinates, origin at the bottom left) with no item
    // preselected, and answers at once. `closed` runs once when the menu closes, whether an item
    // was chosen, the user dismissed it or `cancelTracking` closed it; it runs before the chosen
    // item's action.
    virtual void popUp(std::shared_ptr<Menu> menu, Point location, std::function<void()> closed) = 0;
    // Closes `menu` if it is open, choosing nothing.
    virtual void cancelTracking(const Menu& menu) = 0;
    // Tells whoever shows `menu` that an item or a view label changed while it may be open.
    virtual void menuChanged(const Menu& menu) = 0;
};

// The button of a status item: its image, tint and tooltip.
struct StatusItemButton {
    std::shared_ptr<const VectorImage> image;
    std::optional<Color> contentTintColor;
    std::string toolTip;
};

// An item in the system status bar: a button with an image and a menu that opens when the
// button is clicked. Main thread only.
class StatusItem {
public:
    virtual ~StatusItem() = default;
    virtual const StatusItemButton& button() const = 0;
    virtual void setImage(std::shared_ptr<const VectorImage> image) = 0;
    virtual void setContentTintColor(std::optional<Color> color) = 0;
    virtual void setToolTip(const std::string& toolTip) = 0;
    virtual void setMenu(std::shared_ptr<Menu> menu) = 0;
    virtual std::shared_ptr<Menu> menu() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    virtual double length() const = 0;
};

// The system status bar (the right side of the menu bar).
class StatusBar {
public:
    // The length of an item as wide as the bar is high.
    static constexpr double kSquareLength = -2;
    virtual ~StatusBar() = default;
    virtual std::shared_ptr<StatusItem> addStatusItem(double length) = 0;
};

}  // namespace kestrune
