/*
 * Reads Lightroom's overlay mode and presses its menu items by walking the Accessibility tree from
 * the application element. Every attribute passes through `read`, which yields nothing once
 * `deadline` is reached, so the deadline must be set before `discoverCommands` or `popupMode` is
 * called; `apply` sets its own. `apply` can only press what `discoverCommands` stored earlier.
 * Handles, and a search that is half done, last from call to call until they stop answering or a
 * press is refused.
 */
#include "CorrectionFeature/NativeMaskVisibility.hpp"

#include "Platform/Platform.hpp"
#include "Platform/Uptime.hpp"

#include <array>
#include <string>

namespace kestrune {
namespace {

// Ties a mode to the label key and the English text that are handed together to the label
// matching.
struct MenuRow {
    MaskPresentationSnapshot::Pins pins;
    const char* key;
    const char* english;
};
const std::array<MenuRow, 4> kMenuRows = {{
    {MaskPresentationSnapshot::Pins::autoShow, "AgDevelop/Menu/View/ToolOverlay/AutoShow", "Auto Show"},
    {MaskPresentationSnapshot::Pins::always, "AgDevelop/Menu/View/ToolOverlay/AlwaysShow", "Always Show"},
    {MaskPresentationSnapshot::Pins::selected, "AgDevelop/Menu/View/ToolOverlay/ShowSelected", "Show Selected"},
    {MaskPresentationSnapshot::Pins::never, "AgDevelop/Menu/View/ToolOverlay/NeverShow", "Never Show"},
}};
// The pop-up words the modes differently from the menu ("Auto" against "Auto Show"), so its values
// need a table of their own.
const std::array<MenuRow, 4> kPopupRows = {{
    {MaskPresentationSnapshot::Pins::autoShow, "AgDevelop/Toolbar/OverlayItem/Auto", "Auto"},
    {MaskPresentationSnapshot::Pins::always, "AgDevelop/Toolbar/OverlayItem/Always", "Always"},
    {MaskPresentationSnapshot::Pins::selected, "AgDevelop/Toolbar/OverlayItem/Selected", "Selected"},
    {MaskPresentationSnapshot::Pins::never, "AgDevelop/Toolbar/OverlayItem/Never", "Never"},
}};
const std::array<std::pair<const char*, const char*>, 2> kMenus = {{
    {"AgDevelop/Menu/Tools", "Tools"},
    {"AgDevelop/Menu/View", "View"},
}};

}  // namespace

NativeMaskVisibility::NativeMaskVisibility(int pid)
    : pid_(pid),
      app_(Platform::current().accessibilityElements.createApplication(pid)),
      labels_(correction::LightroomLabels::current()) {}

// An empty value stands for an error as well as for lack of time, and callers can't tell which. A
// message begun just before the deadline may still run on for its own time-out.
AXValue NativeMaskVisibility::read(const AXElementRef& element, const char* attribute) {
    if (!element || uptime() >= deadline) return AXValue();
    element->setMessagingTimeout(kMessagingTimeout);
    AXValue value;
    if (element->copyAttributeValue(attribute, value) != kAXErrorSuccess) return AXValue();
    return value;
}

bool NativeMaskVisibility::titleMatches(const AXElementRef& element, const char* key, const char* english) {
    auto title = read(element, "AXTitle");
    return title.string() && labels_.matches(*title.string(), key, english, true);
}

// The navigation order is asked for only when the plain list is missing or empty, so a leaf costs
// two reads.
std::vector<AXElementRef> NativeMaskVisibility::children(const AXElementRef& element) {
    auto list = read(element, "AXChildren");
    if (list.elements() && !list.elements()->empty()) return *list.elements();
    auto ordered = read(element, "AXChildrenInNavigationOrder");
    if (ordered.elements()) return *ordered.elements();
    return {};
}

// An item that opens a menu holds its entries one level deeper, inside an "AXMenu" child. That
// level is skipped here, so callers get the entries themselves; without such a child the direct
// children are returned.
std::vector<AXElementRef> NativeMaskVisibility::menuItems(const AXElementRef& element) {
    auto list = children(element);
    for (const auto& child : list) {
        auto role = read(child, "AXRole");
        if (role.string() && *role.string() == "AXMenu") return children(child);
    }
    return list;
}

// Whatever a pass finds stays in `pinItems_`, so a pass cut short by the deadline still counts.
// The next call walks from the menu bar again until all four modes are known.
void NativeMaskVisibility::discoverCommands() {
    if (knowsAllItems()) return;
    AXElementRef bar = read(app_, "AXMenuBar").element();
    if (!bar) return;
    const auto barItems = children(bar);
    for (const auto& [menuKey, menuEnglish] : kMenus) {
        AXElementRef menu;
        for (const auto& item : barItems) {
            if (titleMatches(item, menuKey, menuEnglish)) {
                menu = item;
                break;
            }
        }
        if (!menu) continue;
        auto items = menuItems(menu);
        AXElementRef overlay;
        for (const auto& item : items) {
            if (titleMatches(item, "AgDevelop/Menu/View/ToolOverlay", "Tool Overlay")) {
                overlay = item;
                break;
            }
        }
        if (!overlay) continue;
        for (const auto& element : menuItems(overlay)) {
            for (const auto& row : kMenuRows) {
                if (titleMatches(element, row.key, row.english)) pinItems_[row.pins] = element;
            }
        }
        if (knowsAllItems()) return;
    }
}

std::optional<NativeMaskVisibility::Pins> NativeMaskVisibility::modeOf(const AXElementRef& popup) {
    auto value = read(popup, "AXValue");
    if (!value.string()) return std::nullopt;
    for (const auto& row : kPopupRows) {
        if (labels_.matches(*value.string(), row.key, row.english, true)) return row.pins;
    }
    return std::nullopt;
}

std::optional<NativeMaskVisibility::Pins> NativeMaskVisibility::popupMode() {
    // The known pop-up costs one read. If it gives no known mode it is dropped, and the search
    // takes over within the same call.
    if (popup_) {
        if (auto mode = modeOf(popup_)) return mode;
        popup_.reset();
    }
    // The record of visited elements is renewed only together with the list of windows. Renewing
    // it while elements are still pending would let the resumed search enter the same ones again.
    if (pending_.empty()) {
        searched_ = AXVisits(kUnlimited);
        auto windows = read(app_, "AXWindows");
        if (windows.elements()) pending_ = *windows.elements();
    }
    // Elements are taken from the back, so the search goes deep before it goes wide. Repeated
    // elements count towards the 250 as well; whatever is left in `pending_` waits for the next
    // call.
    for (int taken = 0; !pending_.empty() && uptime() < deadline && taken < kElementsPerSearch; ++taken) {
        AXElementRef element = std::move(pending_.back());
        pending_.pop_back();
        if (!searched_.enter(element)) continue;
        auto role = read(element, "AXRole");
        const std::string kind = role.string() ? *role.string() : std::string();
        if (kind == "AXPopUpButton") {
            auto help = read(element, "AXHelp");
            if (help.string() &&
                labels_.matches(*help.string(), "AgDevelop/Toolbar/OverlayItem/Tooltip", "Show or hide the tool overlay (H)", true)) {
                // The pop-up is kept only when its value names a mode; otherwise the search goes
                // on past it.
                if (auto mode = modeOf(element)) {
                    popup_ = element;
                    return mode;
                }
            }
        }
        // The contents of tables, outlines and lists are not searched, which spares the budget
        // their rows.
        if (kind == "AXTable" || kind == "AXOutline" || kind == "AXList") continue;
        auto inside = children(element);
        if (inside.size() > kChildrenPerElement) inside.resize(kChildrenPerElement);
        for (auto& child : inside) pending_.push_back(std::move(child));
    }
    return std::nullopt;
}

bool NativeMaskVisibility::apply(const MaskPresentationSnapshot& snapshot, const std::function<bool()>& allowed) {
    deadline = uptime() + 0.06;
    if (snapshot.isEmpty()) return false;
    auto found = pinItems_.find(*snapshot.pins);
    if (found == pinItems_.end()) return false;
    // Asked after the lookups and before the first message to Lightroom. A no here keeps the
    // handles, unlike the refusals below.
    if (!allowed()) return false;
    // A copy, because `refuse` clears the map that `found` points into.
    const AXElementRef item = found->second;
    auto refuse = [this] {
        pinItems_.clear();
        popup_.reset();
        // With nothing pending, the next `popupMode` starts again from the windows.
        pending_.clear();
        return false;
    };
    int owner = 0;
    if (item->pid(owner) != kAXErrorSuccess || owner != pid_ || uptime() >= deadline) return refuse();
    auto enabled = read(item, "AXEnabled");
    // An item whose enabled state can't be read is treated like a disabled one.
    if (!enabled.boolean() || !*enabled.boolean()) return refuse();
    item->setMessagingTimeout(kMessagingTimeout);
    if (item->performAction("AXPress") != kAXErrorSuccess) return refuse();
    return true;
}

}  // namespace kestrune
