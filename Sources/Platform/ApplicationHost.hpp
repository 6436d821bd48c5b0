#pragma once

#include "Platform/Geometry.hpp"
#include "Platform/LocalEvents.hpp"
#include "Platform/PlistValue.hpp"

#include <functional>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

enum class ActivationPolicy { regular, accessory, prohibited };

struct Menu;

// A view shown in an item in place of its title (the header of a pop-up menu): text labels laid
// out from the top left of the item, each at its own frame. A label's text may change while the
// menu is open; whoever changes it then calls `MenuPresenter::menuChanged`.
struct MenuItemView {
    struct Label {
        std::string text;
        bool bold = false;
        bool monospacedDigits = false;  // digits of fixed width, so that a countdown does not jitter
        Rect frame;                      // top-left origin within the view
    };
    Size size;
    std::vector<Label> labels;
};

// A menu as the application builds it: items with titles, actions, key equivalents,
// separators, submenus and views. Menus are data: the session shows them (the main menu, the
// status item's menu, pop-up menus) and runs an item's `perform` when the user chooses it.
struct MenuItem {
    std::string title;
    std::string action;          // a standard action name such as "copy:", or the target's action name
    std::string keyEquivalent;   // Command plus this character; upper case means Shift as well
    bool separator = false;
    std::shared_ptr<Menu> submenu;
    bool hidden = false;
    bool enabled = true;         // honoured as set when the menu does not enable its items itself
    bool checked = false;        // shows a check mark
    std::function<void()> perform;  // the target's action, run when the item is chosen
    std::shared_ptr<MenuItemView> view;
    std::string toolTip;

    // An item that sends a standard action, a separator, an item that opens a submenu.
    static MenuItem standard(std::string title, std::string action, std::string keyEquivalent = "") {
        MenuItem item;
        item.title = std::move(title);
        item.action = std::move(action);
        item.keyEquivalent = std::move(keyEquivalent);
        return item;
    }
    static MenuItem separatorItem() {
        MenuItem item;
        item.separator = true;
        return item;
    }
    static MenuItem submenuItem(std::string title, std::shared_ptr<Menu> submenu) {
        MenuItem item;
        item.title = std::move(title);
        item.submenu = std::move(submenu);
        return item;
    }
};

struct Menu {
    std::string title;
    std::vector<MenuItem> items;
    // When true, an item with a `perform` is enabled whatever `enabled` says (the platform's
    // automatic enabling); when false, each item's `enabled` decides.
    bool autoenablesItems = true;

    bool isItemEnabled(const MenuItem& item) const {
        if (item.separator || item.view) return false;
        return autoenablesItems ? (item.perform != nullptr || !item.action.empty()) : item.enabled;
    }
};

// A named image registered with the application (the application icon, for example).
struct NamedImage {
    std::string name;
    std::string sourcePath;
    std::string bytes;
};

// A window that the application runs modally: the view layer's panel of a question.
class ModalWindow {
public:
    virtual ~ModalWindow() = default;
};

// The application object: its activation policy, main menu, named images, activation, the system
// beep, its local event monitors and modal runs.
class ApplicationHost {
public:
    virtual ~ApplicationHost() = default;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    virtual ActivationPolicy activationPolicy() const = 0;
    virtual std::shared_ptr<Menu> mainMenu() const = 0;
    virtual void setMainMenu(std::shared_ptr<Menu> menu) = 0;
    virtual std::shared_ptr<NamedImage> imageNamed(const std::string& name) const = 0;
    // Gives `image` the name (an image already under that name loses it); null removes the name.
    virtual void setImageName(const std::string& name, std::shared_ptr<NamedImage> image) = 0;
    virtual void activate(bool ignoringOtherApps) = 0;
    // Ends the run loop; the termination sequence runs first.
    virtual void terminate() = 0;
    // Plays the system beep.
    virtual void beep() = 0;

    // Whether this application is the active one.
    virtual bool isActive() const = 0;
    // The local event monitors; the view layer hands them each of the application's events before
    // handling it.
    virtual LocalEventMonitors& localEventMonitors() = 0;
    // Runs a modal loop for `window`, which the caller has shown, until `stopModal` is called.
    virtual void runModal(ModalWindow& window) = 0;
    virtual void stopModal() = 0;
};

inline constexpr const char* kApplicationIconName = "NSApplicationIcon";
// Posted on the default centre when the application became or stopped being the active one.
inline constexpr const char* kApplicationDidBecomeActiveNotification = "NSApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationDidResignActiveNotification = "NSApplicationDidResignActiveNotification";
// Posted on the default centre when the application is about to terminate.
inline constexpr const char* kApplicationWillTerminateNotification = "NSApplicationWillTerminateNotification";

}  // namespace kestrune
