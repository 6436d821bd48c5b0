/*
 * Folds repeated refresh requests into one queued call, which holds the shared state weakly.
 */
#include "Kestrune/Interface/NextTurnRefresh.hpp"

#include "Platform/Platform.hpp"

namespace kestrune {

NextTurnRefresh::NextTurnRefresh(std::function<void()> refresh) : state_(std::make_shared<State>()) {
    state_->refresh = std::move(refresh);
}

NextTurnRefresh::~NextTurnRefresh() { state_->refresh = nullptr; }

void NextTurnRefresh::schedule() {
    if (state_->pending) return;
    state_->pending = true;
    std::weak_ptr<State> weak = state_;
    Platform::current().mainLoop.async([weak] {
        auto state = weak.lock();
        if (!state || !state->refresh) return;
        // Cleared before the call, so that a refresh which schedules again gets another turn.
        state->pending = false;
        state->refresh();
    });
}

}  // namespace kestrune
