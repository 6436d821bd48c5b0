#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"

#include "CorrectionFeature/EventTapWatchdog.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {

namespace {
// Keys, flags and the mouse buttons, moves and drags the monitor watches.
constexpr std::uint64_t kSharedTapEventMask = 0xE401CFE;
}  // namespace

void ShiftClickSyncMonitor::start() {
    ++startCount;
    if (!Platform::current().accessibility.isProcessTrusted()) return;
    if (!monitor) monitor = true;
    installClickEventTap();
}

bool ShiftClickSyncMonitor::isAXElementEnabled(const AXElementRef& element) {
    if (!element) return true;
    AXRead enabled = copyAttribute(*element, AXAttribute::enabled);
    return !(enabled.ok() && enabled.value.boolean() == false);
}

void ShiftClickSyncMonitor::installClickEventTap() {
    ++tapInstallRequests;
    if (clickEventTap) return;
    clickEventTap = Platform::current().eventTaps.createSessionTap(kSharedTapEventMask);
    if (!clickEventTap) return;
    clickEventTap->setEnabled(true);
    EventTapWatchdog::shared().registerTap(clickEventTap);
}

}  // namespace kestrune
