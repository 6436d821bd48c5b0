/*
 * Parks an update's install continuation while Lightroom runs. The postpone method stores it,
 * presentPrompt puts the question to the user, and both presentPrompt and resumeIfSafe end in
 * release once isRunning answers false. A non-empty completion is the only mark that an install is
 * waiting.
 */
#include "Kestrune/Updates/LightroomUpdateHandoff.hpp"

namespace kestrune {

LightroomUpdateHandoff::LightroomUpdateHandoff(std::function<bool()> isRunning, std::function<bool()> confirmQuit,
                                               std::function<void()> requestQuit,
                                               std::function<void(State)> stateChanged)
    : isRunning(std::move(isRunning)),
      confirmQuit(std::move(confirmQuit)),
      requestQuit(std::move(requestQuit)),
      stateChanged(std::move(stateChanged)) {}

bool LightroomUpdateHandoff::postpone(std::function<void()> continuation) {
    if (!isRunning()) return false;
    completion = std::move(continuation);
    promptOffered = false;
    stateChanged(State::waiting);
    return true;
}

void LightroomUpdateHandoff::release() {
    // Emptying the member before any callback means a call that comes back in here finds nothing
    // held, so the continuation cannot run twice.
    auto continuation = std::move(completion);
    completion = nullptr;
    stateChanged(State::idle);
    if (continuation) continuation();
}

void LightroomUpdateHandoff::presentPrompt() {
    if (!presenting && completion && !isRunning()) {
        release();
        return;
    }
    if (!completion || presenting) return;
    // While this is set, resumeIfSafe returns early, so a Lightroom that closes during the
    // question is dealt with by the call after the answer.
    presenting = true;
    const bool yes = confirmQuit();
    presenting = false;
    if (!completion) return;
    // Lightroom may have closed while the question was open, so it is looked up again before a
    // quit is requested.
    if (yes && isRunning()) {
        stateChanged(State::requestingQuit);
        requestQuit();
    }
    resumeIfSafe();
}

void LightroomUpdateHandoff::resumeIfSafe() {
    if (presenting || isRunning()) return;
    if (completion) release();
}

const char* toString(LightroomUpdateHandoff::State state) {
    switch (state) {
    case LightroomUpdateHandoff::State::idle: return "idle";
    case LightroomUpdateHandoff::State::waiting: return "waiting";
    case LightroomUpdateHandoff::State::requestingQuit: return "requestingQuit";
    }
    return "idle";
}

}  // namespace kestrune
