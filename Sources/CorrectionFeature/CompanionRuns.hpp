#pragma once

#include "CorrectionCore/ScrubPointerIntent.hpp"
#include "Platform/EventTaps.hpp"
#include "Platform/Geometry.hpp"
#include "Platform/PacedTimer.hpp"
#include "Platform/Platform.hpp"

#include <cstdint>
#include <memory>

namespace kestrune {

// What the exposure and white-balance companion (CompanionModel) and the crop companion
// (CropCompanionModel) run alike: their session tap, the pacing of their polls, and the pointer
// they anchor and hold still while a correction holds. Main thread, like the companions.
struct CompanionRuns {
    // A session tap on `mask` whose events go to the model's `handle` while the model lives, each
    // followed by its `pace`; none when the session refuses the tap.
    template <class Model>
    static EventTapPortPtr sessionTap(std::uint64_t mask, std::weak_ptr<Model> weak,
                                      TapVerdict (Model::*handle)(std::uint32_t, SessionEvent&), void (Model::*pace)()) {
        return Platform::current().eventTaps.createSessionTap(
            mask, [weak, handle, pace](std::uint32_t type, SessionEvent& event) {
                auto self = weak.lock();
                if (!self) return TapVerdict::pass;
                const auto verdict = ((*self).*handle)(type, event);
                ((*self).*pace)();
                return verdict;
            });
    }

    // Runs `timer` at `interval`; each turn polls the model while it lives and paces it again.
    template <class Model>
    static void pace(PacedTimer& timer, double interval, std::weak_ptr<Model> weak, void (Model::*poll)(),
                     void (Model::*pace)()) {
        timer.pace(interval, [weak, poll, pace] {
            if (auto self = weak.lock()) {
                ((*self).*poll)();
                ((*self).*pace)();
            }
        });
    }

    // Whether an idle poll comes before `idleSpacing` has passed since the last one (less the early
    // share a paced timer may fire at), and is skipped; otherwise an idle poll is noted at `uptime`.
    static bool skipsIdlePoll(bool idle, double uptime, double idleSpacing, double& lastIdlePoll) {
        if (!idle) return false;
        if (uptime - lastIdlePoll < idleSpacing * (1 - PacedTimer::kEarlyShare)) return true;
        lastIdlePoll = uptime;
        return false;
    }

    // Anchors `pointer` at `location` within the display that shows it, then, once anchored, holds
    // the cursor there in front of the effective frontmost application (`ownsCursorHold` notes it).
    static void anchorPointer(ScrubPointerIntent& pointer, bool& ownsCursorHold, Point location);
    // Lets go of the pointer and of the cursor hold, if it was taken.
    static void releasePointer(ScrubPointerIntent& pointer, bool& ownsCursorHold);
};

}  // namespace kestrune
