/*
 * Hides the application's own windows for a while and brings them back from records. quiet() notes
 * what it changed and hands the records to the caller, who must keep them and pass them to
 * restore(); nothing is stored here.
 */
#include "CorrectionFeature/ForegroundCursorHold.hpp"

#include "Platform/Platform.hpp"

#include <algorithm>

namespace kestrune {

std::vector<ForegroundCursorHold::QuietedWindow> ForegroundCursorHold::quiet(const std::vector<OwnWindow>& windows,
                                                                             int panel) {
    auto& server = Platform::current().windowServer;
    const int activeSpace = server.activeSpace();
    std::vector<QuietedWindow> records;
    for (const auto& window : windows) {
        if (window.number == panel || !window.visible || window.panel || window.level != WindowLevel::normal) continue;
        OwnWindow changed = window;
        if (window.space == activeSpace) {
            records.push_back(QuietedWindow{window.number, QuietedWindow::How::invisible, window.alpha, window.ignoresMouseEvents});
            changed.alpha = 0;
            changed.ignoresMouseEvents = true;
        } else {
            // The alpha and mouse flag are fillers: restore() reads them only from invisible
            // records.
            records.push_back(QuietedWindow{window.number, QuietedWindow::How::removed, 1.0, false});
            changed.visible = false;
        }
        server.updateOwnWindow(changed);
    }
    return records;
}

void ForegroundCursorHold::restore(const std::vector<QuietedWindow>& records) {
    auto& server = Platform::current().windowServer;
    // The windows are read afresh, so changes made since quiet() survive, apart from the alpha and
    // mouse flag set below.
    const auto windows = server.ownWindows();
    auto find = [&windows](int number) {
        return std::find_if(windows.begin(), windows.end(), [number](const OwnWindow& window) { return window.number == number; });
    };
    for (const auto& record : records) {
        if (record.how != QuietedWindow::How::invisible) continue;
        auto window = find(record.window);
        if (window == windows.end()) continue;
        OwnWindow changed = *window;
        changed.alpha = record.alpha;
        changed.ignoresMouseEvents = record.ignoresMouse;
        server.updateOwnWindow(changed);
    }
    // For removed windows this is the only step. Each window goes behind the one before it, so
    // records 5, 7, 9 leave 9 rearmost.
    for (const auto& record : records) {
        if (find(record.window) != windows.end()) server.orderOwnWindowBack(record.window);
    }
}

}  // namespace kestrune
