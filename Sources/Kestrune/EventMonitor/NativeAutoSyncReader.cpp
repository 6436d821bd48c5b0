/*
 * Finds out whether Lightroom's Auto Sync is on and which menu item toggles it. A read asks the
 * direct panel reader first, then reuses the menu item kept for the process, and walks the menu
 * tree only when there is no usable item. The panel's value takes precedence over the check mark,
 * but an item is needed in both cases, since it is part of the result. Pressing only reports
 * whether the action succeeded; the new state has to be read again.
 */
#include "Kestrune/EventMonitor/NativeAutoSyncReader.hpp"

#include "Kestrune/Observation/LightroomClassic.hpp"

#include "Platform/AXVisits.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"

#include <functional>

namespace kestrune {
namespace {

// A title in comparison form, with every "…" written as "...".
std::string comparable(std::string text) { return LightroomLabels::normalize(Unicode::withThreeDots(std::move(text))); }

std::optional<std::string> titleOf(const AXElementRef& element) {
    AXRead read = copyAttribute(*element, AXAttribute::title);
    if (!read.ok() || !read.value.string()) return std::nullopt;
    return *read.value.string();
}

AXValue::Elements childrenOf(const AXElementRef& element) {
    AXRead read = copyAttribute(*element, AXAttribute::children);
    return read.ok() && read.value.elements() ? *read.value.elements() : AXValue::Elements{};
}

}  // namespace

NativeAutoSyncReader::NativeAutoSyncReader() : direct(std::make_shared<DirectAutoSyncState>()) {}

std::optional<bool> NativeAutoSyncReader::markState(const AXElementRef& item) {
    if (!item) return std::nullopt;
    AXRead mark = copyAttribute(*item, AXAttribute::menuItemMarkChar);
    if (mark.ok()) return mark.value.string() && !mark.value.string()->empty();
    // An item without a mark answers with one of these two errors, which is a definite "off".
    // Other errors say nothing about the state.
    if (mark.error == kAXErrorNoValue || mark.error == kAXErrorAttributeUnsupported) return false;
    return std::nullopt;
}

AXElementRef NativeAutoSyncReader::findItem(const AXElementRef& menuBar, const LightroomLabels& labels) {
    const auto& native = labels.nativeLabels();
    auto settings = native.find("Settings");
    if (settings == native.end()) return nullptr;
    auto autoSync = native.find("Enable Auto Sync");
    const std::string settingsTitle = comparable(settings->second);
    // Without a known title for the item nothing can match, and the search ends with no result.
    const std::optional<std::string> itemTitle =
        autoSync == native.end() ? std::nullopt : std::optional<std::string>(comparable(autoSync->second));
    AXElementRef found;
    AXVisits visits(kMaximumVisited);
    std::function<void(const AXElementRef&, int)> search = [&](const AXElementRef& element, int depth) {
        for (const auto& child : childrenOf(element)) {
            // Checked before each child, so a find or a spent budget deep in the tree also ends
            // the loops of the callers above it.
            if (found || visits.exhausted()) return;
            if (!visits.enter(child)) continue;
            auto title = titleOf(child);
            const std::optional<std::string> compared = title ? std::optional<std::string>(comparable(*title)) : std::nullopt;
            // Depth 0 is the menu bar's own children. An untitled one is skipped too, because an
            // absent title never equals the Settings title.
            if (depth == 0 && compared != settingsTitle) continue;  // only the Settings menu
            if (itemTitle && compared == itemTitle) {
                found = child;
                return;
            }
            // With a limit of 7, children are examined at depths 0 to 6; an element at depth 6 is
            // compared but not descended into.
            if (depth + 1 < kMaximumDepth) search(child, depth + 1);
        }
    };
    if (menuBar && visits.enter(menuBar)) search(menuBar, 0);
    return found;
}

// The first running instance is the one read. Each exit after the panel reading goes through
// finish, which logs reads longer than 50 ms.
std::optional<NativeAutoSyncControl> NativeAutoSyncReader::read() {
    auto& platform = Platform::current();
    const double started = platform.clock.uptime();
    auto running = platform.workspace.runningApplications(LightroomClassic::kBundleIdentifier);
    if (running.empty()) return std::nullopt;
    const int pid = running.front()->processIdentifier();
    const LightroomLabels labels = LightroomLabels::current();
    const std::optional<bool> panel = direct->read(pid, labels);
    auto finish = [&](std::optional<NativeAutoSyncControl> result) {
        const double elapsed = platform.clock.uptime() - started;
        if (elapsed > kSlowRead) log_.info("control-read ms=%{public}f", {elapsed * 1000});
        return result;
    };

    // A changed process ID makes the kept item useless, since it belongs to the earlier process.
    if (cachedPID == pid && cachedItem) {
        if (panel) return finish(NativeAutoSyncControl{*panel, cachedItem});
        // No answer from the kept item is taken as a sign that it has gone stale, so control falls
        // through to a new search instead of reporting a state.
        if (auto state = markState(cachedItem)) return finish(NativeAutoSyncControl{*state, cachedItem});
    }
    cachedItem.reset();
    auto application = platform.accessibilityElements.createApplication(pid);
    AXRead bar = copyAttribute(*application, AXAttribute::menuBar);
    if (!bar.ok() || !bar.value.isElement()) return finish(std::nullopt);
    cachedItem = findItem(bar.value.element(), labels);
    // Set even when the search failed; the empty item alone makes the next read search again.
    cachedPID = pid;
    if (!cachedItem) return finish(std::nullopt);
    if (panel) return finish(NativeAutoSyncControl{*panel, cachedItem});
    // Unlike the kept item, a freshly found one that does not answer counts as off, so one read
    // never searches twice.
    return finish(NativeAutoSyncControl{markState(cachedItem).value_or(false), cachedItem});
}

bool NativeAutoSyncReader::press(const AXElementRef& item, bool desired) {
    if (!item) return false;
    auto& clock = Platform::current().clock;
    const double started = clock.uptime();
    const AXError result = item->performAction(AXAction::press);
    log_.info("toggle target=%{bool,public}d action-ms=%{public}f result=%{public}d",
              {desired, (clock.uptime() - started) * 1000, static_cast<int>(result)});
    return result == kAXErrorSuccess;
}

}  // namespace kestrune
