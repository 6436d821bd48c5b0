#pragma once

#include "Platform/PlistValue.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Posted on the default notification centre, on the main thread, as the application terminates.
inline constexpr const char* kApplicationWillTerminateNotification = "NSApplicationWillTerminateNotification";

enum class ActivationPolicy { regular, accessory, prohibited };

// A menu as the application builds it: items with titles, standard actions sent to the
// first responder, key equivalents, separators and submenus.
struct MenuItem {
    std::string title;
    std::string action;          // a standard action name such as "copy:"
    std::string keyEquivalent;   // upper case means Shift as well
    bool separator = false;
    std::shared_ptr<struct Menu> submenu;
};

struct Menu {
    std::string title;
    std::vector<MenuItem> items;
};

// A named image registered with the application (the application icon, for example).
struct NamedImage {
    std::string name;
    std::string sourcePath;
    std::string bytes;
};

// The application object: its activation policy, main menu, named images and activation.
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
};

inline constexpr const char* kApplicationIconName = "NSApplicationIcon";

}  // namespace kestrune
