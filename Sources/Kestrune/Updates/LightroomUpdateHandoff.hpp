#pragma once

#include <functional>

namespace kestrune {

// Holds the update framework's install-and-relaunch continuation while Lightroom runs, asks once
// whether to close Lightroom now, and lets the continuation go as soon as no Lightroom is left.
// The state is not stored: every change is reported through `stateChanged`. Main thread only.
class LightroomUpdateHandoff {
public:
    enum class State { idle, waiting, requestingQuit };

    LightroomUpdateHandoff(std::function<bool()> isRunning, std::function<bool()> confirmQuit,
                           std::function<void()> requestQuit, std::function<void(State)> stateChanged);

    // Holds `continuation` when Lightroom runs (dropping one held before) and reports `waiting`;
    // false, changing nothing, when it does not run.
    bool postpone(std::function<void()> continuation);
    // Asks whether to close Lightroom now and acts on the answer; runs the continuation without
    // asking when Lightroom has already closed.
    void presentPrompt();
    // Runs the held continuation when Lightroom no longer runs and the question is not on screen.
    void resumeIfSafe();

    const std::function<bool()> isRunning;
    const std::function<bool()> confirmQuit;
    const std::function<void()> requestQuit;
    const std::function<void(State)> stateChanged;

    std::function<void()> completion;  // the held continuation
    bool promptOffered = false;
    bool presenting = false;

private:
    // Takes the continuation out, reports `idle`, then runs it.
    void release();
};

const char* toString(LightroomUpdateHandoff::State state);

}  // namespace kestrune
