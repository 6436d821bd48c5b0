#pragma once

#include "Platform/ApplicationHost.hpp"

#include <map>
#include <memory>
#include <vector>

class QMenu;
class QSystemTrayIcon;

namespace kestrune {

class SimulatedMac;
class SimulatedStatusItem;

// Real windows for the simulated session when the application runs beside a window system:
// each status item also as a tray icon with the same menu, pop-up menus as real menus, open and
// save panels as file dialogs, and the real pointer driving the simulated one on the
// application's panels. Without a tray the menus stay reachable in the simulated session.
class LiveSessionViews {
public:
    // Whether status items get tray icons: only where the desktop has a tray, or always (tests,
    // which run without one).
    enum class Tray { whereAvailable, always };

    explicit LiveSessionViews(SimulatedMac& mac, Tray tray = Tray::whereAvailable);
    ~LiveSessionViews();
    LiveSessionViews(const LiveSessionViews&) = delete;
    LiveSessionViews& operator=(const LiveSessionViews&) = delete;

    // The tray icon and its menu that stand for a status item; null without one.
    QSystemTrayIcon* trayIcon(const SimulatedStatusItem& item) const;
    QMenu* trayMenu(const SimulatedStatusItem& item) const;

private:
    void followStatusItem(SimulatedStatusItem& item);
    // Fills a real menu from a menu's data; choosing an entry chooses it in the session.
    void fill(QMenu& view, const std::shared_ptr<Menu>& menu);
    void popUp(const std::shared_ptr<Menu>& menu, Point location);

    SimulatedMac& mac_;
    bool alwaysTray_ = false;
    struct TrayViews {
        std::unique_ptr<QSystemTrayIcon> icon;
        std::unique_ptr<QMenu> menu;
    };
    std::map<const SimulatedStatusItem*, TrayViews> trays_;
    std::map<const Menu*, QMenu*> popUps_;
    std::vector<const Menu*> trayMenus_;
};

}  // namespace kestrune
