/*
 * Captures a pointer within the display that shows it and takes the shared cursor hold at that
 * anchor, then undoes both on release. The caller's flag records whether the hold was taken, so a
 * release without one leaves the shared hold alone.
 */
#include "CorrectionFeature/CompanionRuns.hpp"

#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "Platform/WindowServer.hpp"

namespace kestrune {

void CompanionRuns::anchorPointer(ScrubPointerIntent& pointer, bool& ownsCursorHold, Point location) {
    for (const auto& screen : Platform::current().windowServer.screens()) {
        const auto bounds = screen.knownDisplayBounds();
        if (!bounds || !bounds->contains(location)) continue;
        pointer.capture(location, *bounds);
        break;
    }
    // An anchor from an earlier call counts too, so a hold that was refused can be tried again.
    if (pointer.anchor() && !ownsCursorHold) {
        ownsCursorHold = ForegroundCursorHold::shared().begin(*pointer.anchor(), ForegroundCursorHold::shared().effectiveFrontmost());
    }
}

void CompanionRuns::releasePointer(ScrubPointerIntent& pointer, bool& ownsCursorHold) {
    pointer.release();
    if (ownsCursorHold) {
        ownsCursorHold = false;
        ForegroundCursorHold::shared().end("released");
    }
}

}  // namespace kestrune
