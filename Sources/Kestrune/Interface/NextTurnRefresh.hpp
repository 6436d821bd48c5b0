#pragma once

#include <functional>
#include <memory>

namespace kestrune {

// Runs a view's refresh once on the main queue's next turn however often it is asked for before
// then (a model announces each change before storing it, so the view reads it a turn later);
// nothing runs once the owner is gone. Main thread only.
class NextTurnRefresh {
public:
    explicit NextTurnRefresh(std::function<void()> refresh);
    ~NextTurnRefresh();
    NextTurnRefresh(const NextTurnRefresh&) = delete;
    NextTurnRefresh& operator=(const NextTurnRefresh&) = delete;

    void schedule();

private:
    struct State {
        std::function<void()> refresh;
        bool pending = false;
    };
    std::shared_ptr<State> state_;
};

}  // namespace kestrune
