/*
 * Operates the plug-in window of another application through its accessibility nodes: it finds or
 * opens a window with plug-in rows, selects the row with the wanted name, presses one of two
 * buttons found by position and closes the window. Only run() presses or selects; the static
 * helpers just read the tree, so run() can call them again whenever it needs a fresh look. Waiting
 * goes through poll() and the driver's sleep function, which must hold a target before run() is
 * called, because calling an empty std::function throws.
 */
#include "Kestrune/Connection/PluginManagerDriver.hpp"

#include "Platform/BoundedVisits.hpp"
#include "Platform/Sleep.hpp"

namespace kestrune {
namespace {

constexpr const char* kTable = "AXTable";
constexpr const char* kRow = "AXRow";

// Nodes are compared with isSame() and not by pointer, so two node objects for one element count
// as one visit. Nodes that are the same must also give the same sameHash().
struct AXNodeIdentity {
    static std::size_t hash(const AXNodePtr& node) { return node->sameHash(); }
    static bool same(const AXNodePtr& entered, const AXNodePtr& node) { return entered->isSame(*node); }
};

// The nodes one walk of a window has entered: each at most once, and no more than
// PluginManagerDriver::kMaximumVisited in all, however the window's tree is linked.
struct Visits : BoundedVisits<AXNodePtr, AXNodeIdentity> {
    Visits() : BoundedVisits(PluginManagerDriver::kMaximumVisited) {}
};

void collectRows(const AXNodePtr& node, std::vector<AXNodePtr>& rows, Visits& visits) {
    if (!visits.enter(node)) return;
    // The walk ends at a table: its direct children are tested as rows without being entered, and
    // a table nested inside a row is not searched.
    if (node->role() == kTable) {
        for (const auto& child : node->children()) {
            if (child && child->role() == kRow && PluginManagerDriver::parse(child)) rows.push_back(child);
        }
        return;
    }
    for (const auto& child : node->children()) collectRows(child, rows, visits);
}

bool containsTable(const AXNodePtr& node, Visits& visits) {
    if (!visits.enter(node)) return false;
    // A walk that runs out of visits also answers false, so false means that no table was found
    // within the limit.
    if (node->role() == kTable) return true;
    for (const auto& child : node->children()) {
        if (containsTable(child, visits)) return true;
    }
    return false;
}

void collectTitledButtons(const AXNodePtr& node, std::vector<AXNodePtr>& buttons, Visits& visits) {
    if (!visits.enter(node)) return;
    // The node is added before its children are walked, which gives the order that run() relies on
    // when it picks buttons by index.
    if (node->role() == AXRole::button && !node->title().empty()) buttons.push_back(node);
    for (const auto& child : node->children()) collectTitledButtons(child, buttons, visits);
}

// Looks up to `polls` times, sleeping `interval` between two looks (not after the last).
template <class Look>
bool poll(const PluginManagerDriver& driver, Look&& look) {
    // With the defaults of 20 polls and 0.25 s there are 19 sleeps, so a look that never succeeds
    // costs 4.75 s plus the time of the looks themselves. With polls at 0 the look is not called
    // at all.
    for (int attempt = 0; attempt < driver.polls; ++attempt) {
        if (look()) return true;
        if (attempt + 1 < driver.polls) driver.sleep(driver.interval);
    }
    return false;
}

}  // namespace

std::function<void(double)> PluginManagerDriver::defaultSleep() {
    return [](double seconds) { sleepCurrentThread(seconds); };
}

AXNodePtr PluginManagerDriver::findMenuItem(const AXNodePtr& menuBar) {
    if (!menuBar) return nullptr;
    for (const auto& title : menuBar->children()) {
        for (const auto& menu : title->children()) {
            for (const auto& item : menu->children()) {
                // Both conditions must hold, so an item with the comma but other modifiers is
                // passed over.
                if (item->menuItemCmdChar() == "," && item->menuItemCmdModifiers() == 3) return item;
            }
        }
    }
    return nullptr;
}

std::vector<AXNodePtr> PluginManagerDriver::rows(const AXNodePtr& window) {
    std::vector<AXNodePtr> found;
    Visits visits;
    collectRows(window, found, visits);
    return found;
}

std::optional<PluginManagerDriver::Row> PluginManagerDriver::parse(const AXNodePtr& row) {
    if (!row) return std::nullopt;
    for (const auto& child : row->children()) {
        if (child->role() != AXRole::staticText) continue;
        std::string text = child->value();
        auto tab = text.find('\t');
        if (tab == std::string::npos) continue;
        // Only the first tab splits: "Name\tRunning\tx" gives the name "Name" and the status
        // "Running\tx".
        return Row{text.substr(0, tab), text.substr(tab + 1)};
    }
    return std::nullopt;
}

std::optional<std::vector<AXNodePtr>> PluginManagerDriver::detailButtons(const AXNodePtr& window) {
    if (!window) return std::nullopt;
    for (const auto& child : window->children()) {
        if (!child || child->role() != AXRole::scrollArea) continue;
        // The two walks need separate visits: the first has already entered these nodes, and a
        // shared set would refuse them to the second.
        Visits inTable;
        if (containsTable(child, inTable)) continue;
        std::vector<AXNodePtr> buttons;
        Visits visits;
        collectTitledButtons(child, buttons, visits);
        // The first scroll area without a table decides, even with no titled button in it: an
        // empty list means an area without buttons, nullopt means no area.
        return buttons;
    }
    return std::nullopt;
}

PluginManagerDriver::Result PluginManagerDriver::run(const std::function<AXNodePtr()>& menuBar,
                                                     const std::function<std::vector<AXNodePtr>()>& windows) const {
    auto managerWindow = [&]() -> AXNodePtr {
        for (const auto& window : windows()) {
            // A window is recognised by having at least one row that parses, so one whose list is
            // still empty counts as not open yet.
            if (!rows(window).empty()) return window;
        }
        return nullptr;
    };

    if (!managerWindow()) {
        AXNodePtr item;
        // The menu bar is asked for again at each look, so an item that appears late is still
        // found.
        if (!poll(*this, [&] { return (item = findMenuItem(menuBar())) != nullptr; })) return Result::managerNotOpened();
        if (!item->press()) return Result::managerNotOpened();
    }
    AXNodePtr window;
    if (!poll(*this, [&] { return (window = managerWindow()) != nullptr; })) return Result::managerNotOpened();

    AXNodePtr row;
    for (const auto& candidate : rows(window)) {
        // The name must match exactly, and the first of several rows with the same name is taken.
        if (auto parsed = parse(candidate); parsed && parsed->name == pluginName) {
            row = candidate;
            break;
        }
    }
    if (!row) return Result::notListed();

    // Every return below goes through this helper. A missing default button or a failed press does
    // not alter the result.
    auto close = [&](Result result) {
        if (auto button = window->defaultButton()) (void)button->press();
        return result;
    };
    if (!row->isSelected()) row->select();

    auto buttons = detailButtons(window);
    // Reload sits at index 3, so at least four buttons are needed; with fewer, nothing in the
    // detail area is pressed.
    if (!buttons || buttons->size() < 4) return close(Result::failed("Plug-in Manager layout"));
    const AXNodePtr enable = (*buttons)[1];
    const AXNodePtr reload = (*buttons)[3];

    // Enable is tried first, and Reload is considered only when Enable cannot be pressed.
    if (enable->isEnabled()) {
        if (!enable->press()) return close(Result::failed("Enable"));
        (void)poll(*this, [&] {
            // The buttons are looked up afresh until Enable goes grey. The outcome of the wait is
            // discarded, so running out of polls still ends as enabled.
            auto now = detailButtons(window);
            return now && now->size() >= 2 && !(*now)[1]->isEnabled();
        });
        return close(Result::enabled());
    }
    if (reload->isEnabled()) {
        if (!reload->press()) return close(Result::failed("Reload"));
        // No change in the window is watched after Reload; a fixed second passes before the window
        // is closed.
        sleep(1.0);
        return close(Result::reloaded());
    }
    return close(Result::failed("Reload"));
}

std::string toString(const PluginManagerDriver::Result& result) {
    switch (result.kind) {
    case PluginManagerDriver::Result::Kind::failed: return "failed(" + result.failedStep + ")";
    case PluginManagerDriver::Result::Kind::enabled: return "enabled";
    case PluginManagerDriver::Result::Kind::reloaded: return "reloaded";
    case PluginManagerDriver::Result::Kind::notListed: return "notListed";
    case PluginManagerDriver::Result::Kind::managerNotOpened: return "managerNotOpened";
    }
    // Reached only by a kind outside the enumeration, since each enumerator returns above.
    return {};
}

}  // namespace kestrune
