/*
 * Keeps a window list in memory and answers screen, pointer, modifier and button queries from
 * values set by the caller. Own windows and those of other applications share entries_, told apart
 * by a flag, and get numbers and stacking order from running counters. A change that can affect
 * the list drops the cached list_, and the next onScreenWindowList rebuilds it from front to back.
 * One mutex guards all of this, and findLocked expects its caller to hold it.
 */
#include "Simulator/SimulatedWindowServer.hpp"

#include <algorithm>

namespace kestrune {

// The layer decides first and the order only within a layer: layer 3 with order 1 is in front of
// layer 0 with order 9. Equal entries compare false, as the sort requires.
bool SimulatedWindowServer::inFront(const Entry* a, const Entry* b) {
    if (a->window.layer != b->window.layer) return a->window.layer > b->window.layer;
    return a->order > b->order;
}

SimulatedWindowServer::SimulatedWindowServer(int ownPID) : ownPID_(ownPID) {
    // One built-in display of 1512 × 982 points with the menu bar at its top.
    Rect frame(0, 0, 1512, 982);
    // The second rectangle is the area without the menu bar. It starts at y 0 although the bar is
    // at the top, so y grows upwards here.
    screens_.push_back(ScreenInfo{frame, Rect(0, 0, 1512, 982 - kMenuBarHeight), 1, frame});
    // The middle of the display: 1512 / 2 and 982 / 2.
    pointer_ = Point{756, 491};
}

// The on-screen flag is a constant because onScreenWindowList passes in only entries that its
// filter kept.
PlistValue SimulatedWindowServer::entryValue(const Entry& entry) const {
    PlistValue::Dictionary info{
        {WindowListKey::number, static_cast<std::int64_t>(entry.window.number)},
        {WindowListKey::ownerPID, static_cast<std::int64_t>(entry.window.ownerPID)},
        {WindowListKey::ownerName, entry.window.ownerName},
        {WindowListKey::layer, static_cast<std::int64_t>(entry.window.layer)},
        {WindowListKey::bounds, windowBoundsDictionary(entry.window.bounds)},
        {WindowListKey::alpha, entry.window.alpha},
        {WindowListKey::isOnscreen, true},
    };
    // An untitled window has no name key at all, so readers must cope with its absence.
    if (!entry.window.name.empty()) info[WindowListKey::name] = entry.window.name;
    return PlistValue(std::move(info));
}

WindowList SimulatedWindowServer::onScreenWindowList() const {
    std::lock_guard lock(mutex_);
    // Null says that the list cannot be had, unlike an empty array, which says that no window is
    // on screen.
    if (!available_) return nullptr;
    // The array is shared and const, so a caller's copy of the pointer stays a steady snapshot
    // after list_ is dropped.
    if (list_) return list_;
    std::vector<const Entry*> ordered;
    for (const auto& entry : entries_) {
        if (entry.window.onScreen && entry.visible && !entry.miniaturized && entry.space == activeSpace_) {
            ordered.push_back(&entry);
        }
    }
    // Sorts pointers into entries_, which hold because the lock is kept until the list is built.
    std::stable_sort(ordered.begin(), ordered.end(), inFront);
    // Raw entries go ahead of the real windows, whatever layer those have.
    PlistValue::Array list(raw_.begin(), raw_.end());
    for (const auto* entry : ordered) list.push_back(entryValue(*entry));
    list_ = std::make_shared<const PlistValue::Array>(std::move(list));
    return list_;
}

std::vector<ScreenInfo> SimulatedWindowServer::screens() const {
    std::lock_guard lock(mutex_);
    return screens_;
}

std::optional<ScreenInfo> SimulatedWindowServer::mainScreen() const {
    std::lock_guard lock(mutex_);
    if (screens_.empty()) return std::nullopt;
    // Index 3 with two screens gives the second one. The empty case has to return earlier, since
    // size() - 1 would wrap around.
    return screens_[std::min(mainScreen_, screens_.size() - 1)];
}

std::optional<Point> SimulatedWindowServer::pointerLocation() const {
    std::lock_guard lock(mutex_);
    return pointer_;
}

std::uint64_t SimulatedWindowServer::modifierFlags() const {
    std::lock_guard lock(mutex_);
    return modifiers_;
}

std::uint32_t SimulatedWindowServer::pressedMouseButtons() const {
    std::lock_guard lock(mutex_);
    return buttons_;
}

int SimulatedWindowServer::addOwnWindow(const OwnWindow& window) {
    std::lock_guard lock(mutex_);
    list_.reset();
    Entry entry;
    entry.own = true;
    // A positive number is kept as given; 0 or less takes the next one from the counter.
    entry.window.number = window.number > 0 ? window.number : nextNumber_++;
    entry.window.ownerPID = ownPID_;
    entry.window.ownerName = "Kestrune";
    entry.window.layer = window.level;
    entry.window.bounds = window.frame;
    entry.window.alpha = window.alpha;
    entry.window.name = window.title;
    entry.ignoresMouseEvents = window.ignoresMouseEvents;
    entry.visible = window.visible;
    entry.title = window.title;
    entry.hasShadow = window.hasShadow;
    entry.panel = window.panel;
    entry.space = window.space;
    entry.identifier = window.identifier;
    entry.miniaturized = window.miniaturized;
    entry.key = window.key;
    entry.order = nextOrder_++;
    entries_.push_back(entry);
    return entry.window.number;
}

void SimulatedWindowServer::updateOwnWindow(const OwnWindow& window) {
    std::lock_guard lock(mutex_);
    Entry* entry = findLocked(window.number);
    // An unknown number, or one that belongs to another application's window, is ignored.
    if (!entry || !entry->own) return;
    // Only what differs is assigned (a panel is updated at every show and hide).
    bool changed = false;
    // A field added to OwnWindow needs a line here as well as in addOwnWindow and ownWindows.
    auto update = [&changed](auto& field, const auto& value) {
        if (field == value) return;
        field = value;
        changed = true;
    };
    update(entry->window.layer, window.level);
    update(entry->window.bounds, window.frame);
    update(entry->window.alpha, window.alpha);
    update(entry->window.name, window.title);
    update(entry->ignoresMouseEvents, window.ignoresMouseEvents);
    update(entry->visible, window.visible);
    update(entry->title, window.title);
    update(entry->hasShadow, window.hasShadow);
    update(entry->panel, window.panel);
    update(entry->space, window.space);
    update(entry->identifier, window.identifier);
    update(entry->miniaturized, window.miniaturized);
    update(entry->key, window.key);
    // An update without differences keeps the cached list. The order is not touched, so updating
    // does not raise a window.
    if (changed) list_.reset();
}

std::vector<int> SimulatedWindowServer::passThroughWindowNumbers() const {
    std::lock_guard lock(mutex_);
    std::vector<int> numbers;
    for (const auto& entry : entries_) {
        // Visibility is not checked, so hidden windows are listed too.
        if (entry.own && entry.ignoresMouseEvents && entry.window.number > 0) numbers.push_back(entry.window.number);
    }
    return numbers;
}

void SimulatedWindowServer::removeOwnWindow(int number) { removeWindow(number); }

std::vector<OwnWindow> SimulatedWindowServer::ownWindows() const {
    std::lock_guard lock(mutex_);
    std::vector<OwnWindow> windows;
    for (const auto& entry : entries_) {
        if (!entry.own) continue;
        // The values are positional and must follow the order of OwnWindow's fields.
        windows.push_back(OwnWindow{entry.window.number, entry.window.bounds, entry.window.layer,
                                    entry.ignoresMouseEvents, entry.visible, entry.window.alpha, entry.title,
                                    entry.hasShadow, entry.panel, entry.space, entry.identifier,
                                    entry.miniaturized, entry.key});
    }
    return windows;
}

int SimulatedWindowServer::addWindow(SimulatedWindow window) {
    std::lock_guard lock(mutex_);
    list_.reset();
    if (window.number <= 0) window.number = nextNumber_++;
    Entry entry;
    entry.window = std::move(window);
    entry.order = nextOrder_++;
    entries_.push_back(entry);
    return entry.window.number;
}

void SimulatedWindowServer::updateWindow(const SimulatedWindow& window) {
    std::lock_guard lock(mutex_);
    if (Entry* entry = findLocked(window.number)) {
        // Replaces the whole description but not the entry's order, so the window keeps its place
        // within its layer.
        entry->window = window;
        list_.reset();
    }
}

void SimulatedWindowServer::removeWindow(int number) {
    std::lock_guard lock(mutex_);
    list_.reset();
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [number](const Entry& entry) { return entry.window.number == number; }),
                   entries_.end());
}

void SimulatedWindowServer::removeWindowsOf(int pid) {
    std::lock_guard lock(mutex_);
    list_.reset();
    // Own windows are spared even when the pid is this process's own.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [pid](const Entry& entry) { return !entry.own && entry.window.ownerPID == pid; }),
                   entries_.end());
}

void SimulatedWindowServer::orderOwnWindowBack(int number) {
    std::lock_guard lock(mutex_);
    Entry* entry = findLocked(number);
    if (!entry || !entry->own) return;
    entry->visible = true;
    // This counter runs down while nextOrder_ runs up, so each window sent back lands below those
    // sent back before it, within its layer. The window is also made visible.
    entry->order = backOrder_--;
    list_.reset();
}

int SimulatedWindowServer::activeSpace() const {
    std::lock_guard lock(mutex_);
    return activeSpace_;
}

void SimulatedWindowServer::setActiveSpace(int space) {
    std::lock_guard lock(mutex_);
    list_.reset();
    activeSpace_ = space;
}

// Hidden, miniaturized and other-space windows are included, front to back, unlike in the
// on-screen list.
std::vector<int> SimulatedWindowServer::ownWindowOrder() const {
    std::lock_guard lock(mutex_);
    std::vector<const Entry*> own;
    for (const auto& entry : entries_) {
        if (entry.own) own.push_back(&entry);
    }
    std::stable_sort(own.begin(), own.end(), inFront);
    std::vector<int> numbers;
    for (const auto* entry : own) numbers.push_back(entry->window.number);
    return numbers;
}

void SimulatedWindowServer::orderFront(int number) {
    std::lock_guard lock(mutex_);
    if (Entry* entry = findLocked(number)) {
        // A fresh order number raises the window above those raised earlier in its layer, but not
        // above a higher layer, and does not show a hidden one.
        entry->order = nextOrder_++;
        list_.reset();
    }
}

std::optional<SimulatedWindow> SimulatedWindowServer::window(int number) const {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
        if (entry.window.number == number) return entry.window;
    }
    return std::nullopt;
}

void SimulatedWindowServer::addRawEntry(PlistValue entry) {
    std::lock_guard lock(mutex_);
    list_.reset();
    // Inserted at the start, so the entry added last comes first in the list.
    raw_.insert(raw_.begin(), std::move(entry));
}

void SimulatedWindowServer::clearRawEntries() {
    std::lock_guard lock(mutex_);
    list_.reset();
    raw_.clear();
}

void SimulatedWindowServer::setWindowListAvailable(bool available) {
    std::lock_guard lock(mutex_);
    list_.reset();
    available_ = available;
}

void SimulatedWindowServer::setScreens(std::vector<ScreenInfo> screens, std::size_t mainIndex) {
    std::lock_guard lock(mutex_);
    screens_ = std::move(screens);
    // Stored as given; mainScreen limits it to the screens present when it is read.
    mainScreen_ = mainIndex;
}

void SimulatedWindowServer::setPointerLocation(std::optional<Point> location) {
    std::lock_guard lock(mutex_);
    pointer_ = location;
}

void SimulatedWindowServer::setModifierFlags(std::uint64_t flags) {
    std::lock_guard lock(mutex_);
    modifiers_ = flags;
}

void SimulatedWindowServer::setPressedMouseButtons(std::uint32_t buttons) {
    std::lock_guard lock(mutex_);
    buttons_ = buttons;
}

// Returns the first entry with the number, or null. The pointer is good only while the lock is
// held and entries_ neither gains nor loses an element.
SimulatedWindowServer::Entry* SimulatedWindowServer::findLocked(int number) {
    for (auto& entry : entries_) {
        if (entry.window.number == number) return &entry;
    }
    return nullptr;
}

}  // namespace kestrune
