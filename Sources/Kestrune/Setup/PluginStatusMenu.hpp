#pragma once

#include "Kestrune/Setup/PluginStatusText.hpp"
#include "Platform/Menus.hpp"
#include "Platform/RunLoop.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The menu that the widget's plug-in mark opens at the pointer: a header that says what is
// happening (with a live countdown while setup is about to reload the plug-in) and the actions
// the user can take. Built fresh for every click; at most one is open at a time. Main thread only.
class PluginStatusMenu : public std::enable_shared_from_this<PluginStatusMenu> {
public:
    // The header: the item view, and the indices of the line labels in it (the title's excluded).
    struct Header {
        std::shared_ptr<MenuItemView> view;
        std::vector<std::size_t> lines;
    };

    // Builds a menu for the state, keeps it as the open one (replacing any earlier one), starts
    // the countdown and pops it up at the pointer. The countdown stops and the open menu is
    // forgotten when the menu closes.
    static void show(PluginWidgetState state);
    // The menu shown now, if any.
    static std::shared_ptr<PluginStatusMenu> open();
    // A menu ready to pop up.
    static std::shared_ptr<PluginStatusMenu> make(PluginWidgetState state);
    static Header headerView(const std::string& title, const std::vector<std::string>& lines);

    void startCountdown();
    void countDown();
    // The items' actions.
    void reload();
    void restart();
    void setup();

    const std::shared_ptr<Menu>& menu() const { return menu_; }
    // The header label that counts down, if the header has a countdown.
    const MenuItemView::Label* countdownLabel() const;
    const TimerHandle& countdownTimer() const { return countdownTimer_; }
    double deadline() const { return deadline_; }

private:
    explicit PluginStatusMenu(PluginWidgetState state);
    void stopCountdown();

    std::shared_ptr<Menu> menu_;
    std::shared_ptr<MenuItemView> header_;
    std::optional<std::size_t> countdownLabel_;
    TimerHandle countdownTimer_;
    double deadline_ = 0;        // wall clock
    double countdownSince_ = 0;  // wall clock: the check the countdown runs from
};

}  // namespace kestrune
