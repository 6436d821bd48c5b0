/*
 * Tracks which menus are open and tells the notification center, the run loop and an observer
 * about every change. All ways of opening a menu lead to begin() and all ways of closing one lead
 * to end(), so notices and the tracking mode stay in step with the list of open menus. Status
 * items report their own changes through the same observer.
 */
#include "Simulator/SimulatedMenus.hpp"

#include <algorithm>

namespace kestrune {

void SimulatedStatusItem::setImage(std::shared_ptr<const VectorImage> image) {
    button_.image = std::move(image);
    changed();
}

void SimulatedStatusItem::setContentTintColor(std::optional<Color> color) {
    button_.contentTintColor = color;
    changed();
}

void SimulatedStatusItem::setToolTip(const std::string& toolTip) {
    button_.toolTip = toolTip;
    changed();
}

void SimulatedStatusItem::setMenu(std::shared_ptr<Menu> menu) {
    menu_ = std::move(menu);
    changed();
}

void SimulatedStatusItem::setVisible(bool visible) {
    visible_ = visible;
    changed();
}

// Setters call this even when the new value equals the old one, so an observer may be told of a
// change that alters nothing.
void SimulatedStatusItem::changed() {
    if (menus_.observer_.statusItemChanged) menus_.observer_.statusItemChanged(*this);
}

void SimulatedMenus::attach(NotificationCenter& center, RunLoop& loop) {
    center_ = &center;
    loop_ = &loop;
}

std::shared_ptr<StatusItem> SimulatedMenus::addStatusItem(double length) {
    auto item = std::make_shared<SimulatedStatusItem>(*this, length);
    items_.push_back(item);
    if (observer_.statusItemChanged) observer_.statusItemChanged(*item);
    return item;
}

std::vector<std::shared_ptr<SimulatedStatusItem>> SimulatedMenus::statusItems() const { return items_; }

bool SimulatedMenus::begin(const std::shared_ptr<Menu>& menu, Point location, std::function<void()> closed) {
    // A null menu, or one that is already open, is refused before anything is stored or posted;
    // `closed` is then not called here.
    if (!menu || isOpen(*menu)) return false;
    open_.push_back(OpenMenu{menu, std::move(closed)});
    if (loop_) loop_->setMenuTracking(true);
    if (center_) center_->post(kMenuDidBeginTrackingNotification, menu.get());
    if (observer_.opened) observer_.opened(menu, location);
    return true;
}

bool SimulatedMenus::end(const Menu& menu) {
    auto found = std::find_if(open_.begin(), open_.end(), [&](const OpenMenu& entry) { return entry.menu.get() == &menu; });
    if (found == open_.end()) return false;
    // The entry is moved out and erased before any callback runs, since a callback may open or
    // close menus and so change open_. It also holds a reference to the menu, which keeps `menu`
    // alive until the last callback returns.
    OpenMenu entry = std::move(*found);
    open_.erase(found);
    // With two menus open, closing the first leaves the run loop in tracking mode; closing the
    // second ends it.
    if (loop_ && open_.empty()) loop_->setMenuTracking(false);
    if (center_) center_->post(kMenuDidEndTrackingNotification, &menu);
    if (observer_.closed) observer_.closed(menu);
    if (entry.closed) entry.closed();
    return true;
}

void SimulatedMenus::popUp(std::shared_ptr<Menu> menu, Point location, std::function<void()> closed) {
    popUps_.push_back(PopUpRecord{menu, location});
    // begin() gets a copy of `closed`, so the callback is still usable here when the menu is
    // refused. The caller hears of the end either way.
    if (!begin(menu, location, closed) && closed) closed();
}

void SimulatedMenus::cancelTracking(const Menu& menu) { end(menu); }

void SimulatedMenus::menuChanged(const Menu& menu) {
    // Counts are keyed by the menu's address: the first notice stores 1, the next makes it 2. The
    // pointer is only compared, so the menu need not outlive its entry.
    auto found = std::find_if(changes_.begin(), changes_.end(), [&](const auto& entry) { return entry.first == &menu; });
    if (found == changes_.end()) {
        changes_.emplace_back(&menu, 1);
    } else {
        ++found->second;
    }
    if (observer_.changed) observer_.changed(menu);
}

int SimulatedMenus::changeNotices(const Menu& menu) const {
    for (const auto& [which, count] : changes_) {
        if (which == &menu) return count;
    }
    return 0;
}

bool SimulatedMenus::clickStatusItem(const StatusItem& item) {
    if (!item.isVisible() || !item.menu()) return false;
    return begin(item.menu(), Point{}, nullptr);
}

bool SimulatedMenus::open(const std::shared_ptr<Menu>& menu, std::function<void()> closed) {
    return begin(menu, Point{}, std::move(closed));
}

bool SimulatedMenus::choose(const Menu& menu, std::size_t index) {
    if (!isOpen(menu) || index >= menu.items.size()) return false;
    const MenuItem& item = menu.items[index];
    if (item.hidden || !menu.isItemEnabled(item)) return false;
    // The action is copied before the menu closes, because the close callbacks may change the
    // items that `item` refers to.
    auto perform = item.perform;
    end(menu);
    if (perform) perform();
    return true;
}

bool SimulatedMenus::choose(const Menu& menu, const std::string& title) {
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        // Only the first match is tried. If it is disabled the result is false, even when a later
        // item has the same title and could be chosen.
        if (!menu.items[i].hidden && !menu.items[i].separator && menu.items[i].title == title) return choose(menu, i);
    }
    return false;
}

bool SimulatedMenus::close(const Menu& menu) { return end(menu); }

bool SimulatedMenus::isOpen(const Menu& menu) const {
    return std::any_of(open_.begin(), open_.end(), [&](const OpenMenu& entry) { return entry.menu.get() == &menu; });
}

std::vector<std::shared_ptr<Menu>> SimulatedMenus::openMenus() const {
    std::vector<std::shared_ptr<Menu>> menus;
    for (const auto& entry : open_) menus.push_back(entry.menu);
    return menus;
}

}  // namespace kestrune
