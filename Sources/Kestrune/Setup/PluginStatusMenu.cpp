/*
 * Builds the plug-in status menu, pops it up and runs its countdown. show() calls make(), whose
 * constructor takes texts and actions from PluginStatusText and the state from the shared
 * autopilot; make() then binds each item's action name to a method. While the menu is up, a timer
 * rewrites one header label until the deadline, when the menu closes itself and asks the autopilot
 * for a tick. The object must be owned by a shared pointer, as the timer and the closing step
 * obtain pointers to it from itself.
 */
#include "Kestrune/Setup/PluginStatusMenu.hpp"

#include "Kestrune/Interface/MenuTextMetrics.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SessionScreen.hpp"
#include "Platform/SharedInstances.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

// The one open status menu, kept alive while it is shown.
struct OpenStatusMenu {
    std::shared_ptr<PluginStatusMenu> menu;
    static OpenStatusMenu& shared() {
        static SharedInstance<OpenStatusMenu> instance;
        return instance.get([] { return std::make_shared<OpenStatusMenu>(); });
    }
};

// A launch date of zero or less counts as unknown and gives none, as does Lightroom not running;
// the summary then does not call the plug-in starting.
std::optional<double> secondsSinceLightroomLaunched() {
    auto& platform = Platform::current();
    auto running = platform.workspace.runningApplications(LightroomClassic::kBundleIdentifier);
    if (running.empty() || running.front()->launchDate() <= 0) return std::nullopt;
    return platform.clock.now() - running.front()->launchDate();
}

}  // namespace

std::shared_ptr<PluginStatusMenu> PluginStatusMenu::open() { return OpenStatusMenu::shared().menu; }

std::shared_ptr<PluginStatusMenu> PluginStatusMenu::make(PluginWidgetState state) {
    std::shared_ptr<PluginStatusMenu> menu(new PluginStatusMenu(state));
    // The items target the menu object (weakly: the open menu keeps it while it is shown).
    std::weak_ptr<PluginStatusMenu> weak = menu;
    // Binding waits until the shared pointer exists, which the constructor cannot provide. The
    // header and separator have no action name and get no handler.
    for (auto& item : menu->menu_->items) {
        if (item.action == "reload") item.perform = [weak] { if (auto self = weak.lock()) self->reload(); };
        if (item.action == "restart") item.perform = [weak] { if (auto self = weak.lock()) self->restart(); };
        if (item.action == "setup") item.perform = [weak] { if (auto self = weak.lock()) self->setup(); };
    }
    return menu;
}

PluginStatusMenu::PluginStatusMenu(PluginWidgetState state) : menu_(std::make_shared<Menu>()) {
    auto& autopilot = FirstRunAutopilot::shared();
    menu_->autoenablesItems = false;
    deadline_ = Platform::current().clock.now();

    const FirstRunGuidance guidance = autopilot.guidance;
    auto summary = PluginStatusText::summary(state, guidance, secondsSinceLightroomLaunched());
    auto actions = PluginStatusText::actions(state, guidance);
    bool offersReload = std::any_of(actions.begin(), actions.end(), [](PluginMenuAction action) {
        return action == PluginMenuAction::reloadNow || action == PluginMenuAction::reload;
    });
    bool canReload = autopilot.canReloadPlugin();
    // Appended last, so the countdown text stays the first line, which the code below relies on.
    if (offersReload && !canReload) summary.lines.push_back(PluginStatusText::kReloadUnavailable);

    auto header = headerView(summary.title, summary.lines);
    header_ = header.view;
    MenuItem headerItem;
    headerItem.view = header_;
    menu_->items.push_back(headerItem);

    if (summary.secondsLeft && !header.lines.empty()) {
        countdownLabel_ = header.lines.front();
        countdownSince_ = autopilot.lastChecked->value_or(Platform::current().clock.now());
        // Counted from the autopilot's last check, not from the opening of the menu: a check at
        // 100 with 12 s left gives 112, even if the menu opens at 105.
        deadline_ = countdownSince_ + *summary.secondsLeft;
    }

    // Without actions the menu is the header alone, with no trailing separator.
    if (actions.empty()) return;
    MenuItem separator;
    separator.separator = true;
    menu_->items.push_back(separator);
    const auto& snapshot = autopilot.snapshot.get();
    // Without a snapshot Lightroom counts as not running, which disables the restart item.
    bool lightroomRuns = snapshot && snapshot->lightroomRunning;
    for (PluginMenuAction action : actions) {
        MenuItem item;
        item.title = title(action);
        switch (action) {
        case PluginMenuAction::reloadNow:
        case PluginMenuAction::reload:
            item.enabled = canReload;
            item.action = "reload";
            break;
        case PluginMenuAction::restartLightroom:
            item.enabled = lightroomRuns;
            item.action = "restart";
            break;
        case PluginMenuAction::setup:
            item.enabled = true;
            item.action = "setup";
            break;
        }
        menu_->items.push_back(item);
    }
}

// Measures all texts first, because every label gets the width of the widest, then stacks them.
// With heights 16.2 and 13.5, rounded up to 17 and 14, the labels start at y 5 and 24 and the view
// is 10 + 19 + 16 = 45 high.
PluginStatusMenu::Header PluginStatusMenu::headerView(const std::string& title, const std::vector<std::string>& lines) {
    Header header;
    header.view = std::make_shared<MenuItemView>();
    std::vector<Size> sizes;
    double widest = 0;
    auto add = [&](const std::string& text, bool bold) {
        Size size = menuTextSize(text, bold, !bold);
        sizes.push_back(size);
        widest = std::max(widest, size.width);
        header.view->labels.push_back(MenuItemView::Label{text, bold, !bold, Rect()});
    };
    add(title, true);
    for (const auto& line : lines) add(line, false);
    double width = std::ceil(widest) + 36;
    double height = 10;
    for (const auto& size : sizes) height += std::ceil(size.height) + 2;
    double y = 5;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        double labelHeight = std::ceil(sizes[i].height);
        header.view->labels[i].frame = Rect(14, y, width - 28, labelHeight);
        y += labelHeight + 2;
        // Index 0 is the title, so only later labels are reported as lines.
        if (i > 0) header.lines.push_back(i);
    }
    header.view->size = Size{width, height};
    return header;
}

const MenuItemView::Label* PluginStatusMenu::countdownLabel() const {
    if (!countdownLabel_) return nullptr;
    return &header_->labels[*countdownLabel_];
}

void PluginStatusMenu::show(PluginWidgetState state) {
    auto menu = make(state);
    // Replaces any earlier menu in the slot. The close handler below also holds this one, so it
    // outlives its own closing.
    OpenStatusMenu::shared().menu = menu;
    menu->startCountdown();
    Platform::current().menus.popUp(menu->menu_, SessionScreen::pointerLocation(), [menu] {
        menu->stopCountdown();
        auto& slot = OpenStatusMenu::shared();
        // A newer menu may have taken the slot by now; only the menu's own entry is cleared.
        if (slot.menu == menu) slot.menu.reset();
    });
}

void PluginStatusMenu::startCountdown() {
    if (!countdownLabel_) return;
    std::weak_ptr<PluginStatusMenu> weak = weak_from_this();
    // The common modes include the one that runs while a menu is tracked; a timer in the default
    // mode alone would stand still while this menu is open.
    countdownTimer_ = Platform::current().mainLoop.scheduleTimer(0.25, true, RunLoopMode::common, [weak] {
        if (auto self = weak.lock()) self->countDown();
    });
}

void PluginStatusMenu::stopCountdown() {
    if (countdownTimer_) countdownTimer_->cancel();
    countdownTimer_.reset();
}

void PluginStatusMenu::countDown() {
    if (!countdownLabel_) return;
    auto& platform = Platform::current();
    auto& label = header_->labels[*countdownLabel_];
    // A tick that lands a hair before a whole second (clock arithmetic) counts as on it. A wall
    // clock set back before the check it runs from ends it, as it makes the next check due.
    const double now = platform.clock.now();
    // With a deadline of 112, a tick at 106.9995 leaves 5.0005; less the 0.001 tolerance that
    // rounds up to 5 rather than 6.
    const double left = now < countdownSince_ ? 0 : std::ceil(deadline_ - now - 1e-3);
    if (left >= 1) {
        label.text = PluginStatusText::countdownLine(static_cast<long long>(left));
        platform.menus.menuChanged(*menu_);
        return;
    }
    label.text = "Opening Plug-in Manager\u2026";
    platform.menus.menuChanged(*menu_);
    // Stopped before closing, so no further tick can run this ending a second time.
    stopCountdown();
    auto self = shared_from_this();  // closing forgets the open menu
    platform.menus.cancelTracking(*menu_);
    // Deferred to a later turn of the main loop, so the autopilot does not start its work inside
    // this timer callback while the menu is closing.
    platform.mainLoop.async([] { FirstRunAutopilot::shared().tick(true); });
}

void PluginStatusMenu::reload() {
    auto& autopilot = FirstRunAutopilot::shared();
    // Enabling is started before the tick, so that this same tick already finds it under way.
    autopilot.startEnable(true);
    autopilot.tick(true);
}

void PluginStatusMenu::restart() {
    FirstRunAutopilot::shared().perform(FirstRunAction::restartLightroom);
}

void PluginStatusMenu::setup() {
    auto& center = Platform::current().notifications;
    center.post(ShellNotifications::kestruneSelectConnection);
    center.post(ShellNotifications::kestruneSettings);
}

}  // namespace kestrune
