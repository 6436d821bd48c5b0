/*
 * Delivers announcements to subscribers whose membership lasts as long as their handle. The
 * publisher owns a shared state with the list; a token refers to it weakly and removes its own
 * entry when destroyed. Sending copies the list under the lock and runs the handlers without it,
 * so a handler may subscribe, unsubscribe or send again without a deadlock.
 */
#include "CorrectionCore/ObservableObject.hpp"

#include <algorithm>

namespace kestrune {

struct ObjectWillChangePublisher::State {
    struct Subscriber {
        std::uint64_t id;
        // Shared so that a snapshot keeps the callable alive while it runs, even if the handler
        // drops its own token.
        std::shared_ptr<std::function<void()>> handler;
    };
    std::mutex mutex;  // guards the list only; never held while a subscriber runs
    std::vector<Subscriber> subscribers;
    std::uint64_t nextId = 1;

    bool contains(std::uint64_t id) {
        std::lock_guard lock(mutex);
        return std::any_of(subscribers.begin(), subscribers.end(), [id](const Subscriber& s) { return s.id == id; });
    }
};

class ObjectWillChangePublisher::Token final : public ObserverToken {
public:
    Token(std::weak_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
    ~Token() override {
        auto state = state_.lock();
        if (!state) return;
        // Destroying a handler also destroys what it captured, possibly another token of this
        // publisher, whose destructor locks the same mutex.
        std::shared_ptr<std::function<void()>> removed;  // released after the lock
        std::lock_guard lock(state->mutex);
        auto& list = state->subscribers;
        auto found = std::find_if(list.begin(), list.end(), [this](const State::Subscriber& s) { return s.id == id_; });
        if (found == list.end()) return;
        removed = std::move(found->handler);
        list.erase(found);
    }

private:
    std::weak_ptr<State> state_;
    std::uint64_t id_;
};

ObjectWillChangePublisher::ObjectWillChangePublisher() : state_(std::make_shared<State>()) {}

ObserverHandle ObjectWillChangePublisher::subscribe(std::function<void()> handler) {
    std::lock_guard lock(state_->mutex);
    // Ids count up and are not handed out again, so contains cannot mistake a later subscriber for
    // a removed one.
    std::uint64_t id = state_->nextId++;
    state_->subscribers.push_back({id, std::make_shared<std::function<void()>>(std::move(handler))});
    return std::make_shared<Token>(state_, id);
}

void ObjectWillChangePublisher::send() {
    std::vector<State::Subscriber> snapshot;
    {
        std::lock_guard lock(state_->mutex);
        snapshot = state_->subscribers;
    }
    // The state is kept alive for the whole round, even if a subscriber ends the publisher's owner.
    auto state = state_;
    // A subscriber added during the round is not in the snapshot and first hears the next send.
    for (const auto& subscriber : snapshot) {
        if (state->contains(subscriber.id)) (*subscriber.handler)();
    }
}

std::size_t ObjectWillChangePublisher::subscriberCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->subscribers.size();
}

}  // namespace kestrune
