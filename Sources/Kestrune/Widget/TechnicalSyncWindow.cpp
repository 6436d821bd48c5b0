/*
 * Puts dialogs that were moved away back where they can be seen. restore() returns the window held
 * in memory to its original position, while recoverIfNeeded() works from a record in the user
 * defaults that names a process and a position. Both remove that record when they finish, and
 * displays() supplies the screen rectangles the visibility checks need.
 */
#include "Kestrune/Widget/TechnicalSyncWindow.hpp"

#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Widget/NativeSyncElement.hpp"
#include "Platform/Platform.hpp"

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

std::optional<double> number(const PlistValue::Dictionary& record, const char* key) {
    auto found = record.find(key);
    if (found == record.end()) return std::nullopt;
    if (const auto* value = found->second.integerValue()) return static_cast<double>(*value);
    // Infinite and NaN values count as missing, so the caller's default applies.
    if (const auto* value = found->second.realValue(); value && std::isfinite(*value)) return *value;
    return std::nullopt;
}

}  // namespace

std::vector<Rect> TechnicalSyncWindow::displays() {
    const auto screens = Platform::current().windowServer.screens();
    std::vector<Rect> result;
    if (screens.empty()) return result;
    // Flips bottom-left screen coordinates to top-left ones, measured from the first screen's top
    // edge. With a first screen 900 high, a 1080 high screen directly above it gets y = 900 - 1980
    // = -1080.
    const double top = screens.front().frame.maxY();
    for (const auto& screen : screens) {
        result.emplace_back(screen.frame.minX(), top - screen.frame.maxY(), screen.frame.width(), screen.frame.height());
    }
    return result;
}

bool TechnicalSyncWindow::isVisible(const AXElementRef& window, const std::vector<Rect>& displays) {
    auto frame = NativeSyncElement::frame(window);
    if (!frame) return false;
    for (const auto& display : displays) {
        // Any overlap with a display is enough; a window whose frame cannot be read counts as not
        // visible.
        if (!frame->intersection(display).isEmpty()) return true;
    }
    return false;
}

Point TechnicalSyncWindow::fallbackPosition(const std::optional<Size>& windowSize, const std::vector<Rect>& displays) {
    const Rect display = displays.empty() ? Rect(0, 0, 1200, 800) : displays.front();
    const Size size = windowSize.value_or(Size{600, 400});
    const double x = display.midX() - size.width / 2;
    // Centres the window but keeps its top at least 30 below the display's top edge. On the
    // default 1200 by 800 display, a 600 by 400 window goes to (300, 200); one 900 high would
    // start at -50 and is held at 30.
    const double y = std::max(display.midY() - size.height / 2, display.minY() + 30);
    return Point{x, y};
}

void TechnicalSyncWindow::recoverIfNeeded(const LabelMatch& matches) {
    auto& defaults = UserDefaults::standard();
    auto record = defaults.dictionary(recoveryKey);
    if (!record) return;
    auto found = record->find("pid");
    if (found == record->end() || !found->second.integerValue()) return;
    const std::int64_t recordedPID = *found->second.integerValue();
    const auto running = LightroomClassic::runningApplications();
    if (running.empty()) return;  // kept for a start that finds Lightroom running

    const int lightroomPID = running.front()->processIdentifier();
    const bool isProcessID = recordedPID >= std::numeric_limits<std::int32_t>::min() &&
                             recordedPID <= std::numeric_limits<std::int32_t>::max();
    // A different process id means the recorded process is not the one found, so its windows are
    // left alone and the record is just removed.
    if (isProcessID && recordedPID == lightroomPID) {
        const Point position{number(*record, "x").value_or(kDefaultCoordinate), number(*record, "y").value_or(kDefaultCoordinate)};
        auto application = Platform::current().accessibilityElements.createApplication(lightroomPID);
        AXRead windows = application ? copyAttribute(*application, AXAttribute::windows) : AXRead{};
        if (windows.ok() && windows.value.elements()) {
            const auto screens = displays();
            for (const auto& window : *windows.value.elements()) {
                if (!window || !(matches(window, "Synchronize Settings") || matches(window, "Paste Settings"))) continue;
                // Tries the recorded position first and measures again, because that place may lie
                // on no current display; the centred fallback follows only then.
                if (isVisible(window, screens)) continue;
                window->setAttributeValue(AXAttribute::position, AXValue(position));
                if (isVisible(window, screens)) continue;
                const auto size = NativeSyncElement::size(window, AXAttribute::size);
                window->setAttributeValue(AXAttribute::position, AXValue(fallbackPosition(size, screens)));
            }
        }
    }
    defaults.remove(recoveryKey);
}

void TechnicalSyncWindow::stop() {
    // The observer is released before restore() moves the window.
    observer.reset();
    root.reset();
    restore();
}

void TechnicalSyncWindow::restore() {
    // Without a hidden window or a known position nothing is moved, but the fields and the record
    // are still cleared.
    if (hiddenWindow && originalPosition) hiddenWindow->setAttributeValue(AXAttribute::position, AXValue(*originalPosition));
    hiddenWindow.reset();
    originalPosition.reset();
    UserDefaults::standard().remove(recoveryKey);
}

}  // namespace kestrune
