/*
 * Decides on each call whether the widget shows the incoming state or stays on the last one shown.
 * Each call judges the presentation sample, compares the incoming mode with the shown one, and
 * either passes the state through, remembering it, or returns the remembered state with an
 * adjusted count. The fields carry the decision between calls, so the calls must follow one
 * another on the same gate with times from one clock.
 */
#include "Kestrune/Widget/WidgetVisualPresentationGate.hpp"

namespace kestrune {

using Sample = NativeDevelopPresentationSample;

// One selected photo is always single, even with Auto Sync on. Zero photos, or several without
// Auto Sync, set neither flag.
WidgetVisualPresentationGate::Mode WidgetVisualPresentationGate::mode(const WidgetVisualState& state,
                                                                      const std::string& owner) {
    return Mode{owner, state.selected == 1, state.selected > 1 && state.autoSyncActive, state.allSettingsMode};
}

WidgetVisualState WidgetVisualPresentationGate::project(const WidgetVisualState& state, const std::string& owner,
                                                        const std::string& generation,
                                                        const std::optional<Sample>& sample, bool bypass, double now) {
    const Mode incoming = mode(state, owner);

    // 1. Not in Lightroom's quiet condition, or a new photo run: follow at once.
    if (bypass || owner.empty() || generation.empty() || generation != this->generation) {
        dropPending();
        // Support has to be shown again by a sample of the new run before anything can be held.
        supported = false;
        holding = false;
        this->generation = generation;
        return pass(state, incoming);
    }

    // 2. A sample of this photo and run, observed within the last 0.4 s.
    bool fresh = false;
    if (sample && sample->owner == owner && sample->generation == generation) {
        // At 10.0 a sample from 9.7 is fresh and one from 9.5 is not. A sample later than `now`
        // has a negative age and is refused.
        const double age = now - sample->observedAt;
        fresh = age >= 0 && age <= kFreshness;
    }

    // 3 and 4. What the sample says.
    bool compare = true;
    if (!fresh) {
        // Without earlier support there is no reason to wait, and holding is still false, so the
        // state passes through below.
        if (!supported) {
            dropPending();
            compare = false;
        } else {
            holding = true;
        }
    } else {
        switch (sample->state) {
        case Sample::State::enabled: supported = true; break;
        case Sample::State::disabled:
            supported = true;
            holding = true;
            break;
        case Sample::State::unsupported:
            // Support once seen is not withdrawn by this sample: the gate then holds instead of
            // following.
            if (!supported) {
                holding = false;
                dropPending();
                return pass(state, incoming);
            }
            holding = true;
            break;
        case Sample::State::unknown:
            if (supported) {
                holding = true;
            } else {
                dropPending();
                compare = false;
            }
            break;
        }
    }

    // 5 and 6. The incoming mode against the one shown; a fresh enabled sample observed at or after
    // the change releases it.
    if (compare) {
        if (shownMode && *shownMode == incoming) {
            dropPending();
        } else {
            // The time is set only when the pending mode changes, so repeated calls keep the first
            // moment, while a switch to another mode restarts the wait.
            if (pendingMode != std::optional<Mode>(incoming)) {
                pendingMode = incoming;
                pendingAt = now;
            }
            if (!fresh) holding = true;
        }
        if (fresh) {
            // For a change at 10.0, an enabled sample observed at 9.9 is too early and the gate
            // holds; one observed at 10.1 releases it.
            if (sample->state == Sample::State::enabled && (!pendingAt || *pendingAt <= sample->observedAt)) {
                dropPending();
                holding = false;
            } else if (pendingMode) {
                holding = true;
            }
        }
    }

    // 7. The result.
    if (!holding) return pass(state, incoming);
    if (!shown) return WidgetVisualState{};
    WidgetVisualState result = *shown;
    // The count stays live while the rest is held, but only for the same owner. For another owner
    // the result shows 0, and the remembered count is left alone.
    if (shownMode && shownMode->owner == owner) {
        result.count = state.count;
        shown->count = state.count;
    } else {
        result.count = 0;
    }
    return result;
}

}  // namespace kestrune
