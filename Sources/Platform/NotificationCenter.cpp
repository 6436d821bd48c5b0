/*
 * Delivers posted notifications to the handlers whose name and sender filters match. Registering
 * stores an entry and hands back a token whose destruction removes it again. Posting copies the
 * matching entries under the lock and calls them after releasing it, so a handler may itself
 * register, remove or post. Handlers meant for the main thread go through the run loop when the
 * post comes from another thread.
 */
#include "Platform/NotificationCenter.hpp"

#include "Platform/RunLoop.hpp"

#include <algorithm>

namespace kestrune {

class NotificationCenter::Token final : public ObserverToken {
public:
    Token(NotificationCenter& center, std::uint64_t id, std::weak_ptr<bool> alive)
        : center_(center), id_(id), alive_(std::move(alive)) {}
    ~Token() override {
        // The token may outlive the centre; the weak flag expires with the centre, and then
        // nothing is removed.
        if (auto alive = alive_.lock()) center_.remove(id_);
    }
    std::uint64_t id() const { return id_; }

private:
    NotificationCenter& center_;
    std::uint64_t id_;
    std::weak_ptr<bool> alive_;
};

void NotificationCenter::setMainLoop(RunLoop* loop) {
    std::lock_guard lock(mutex_);
    mainLoop_ = loop;
}

ObserverHandle NotificationCenter::addObserver(const std::string& name, const void* object, DeliveryQueue queue,
                                               std::function<void(const Notification&)> handler) {
    std::lock_guard lock(mutex_);
    std::uint64_t id = nextId_++;
    // The handler is shared so that post can copy entries cheaply and a queued call can hold it
    // weakly.
    entries_.push_back(Entry{id, name, object, queue,
                             std::make_shared<std::function<void(const Notification&)>>(std::move(handler))});
    return std::make_shared<Token>(*this, id, alive_);
}

void NotificationCenter::removeObserver(const ObserverHandle& handle) {
    // A null handle or another kind of token is ignored. The token's destructor later removes the
    // same id again, which finds nothing because ids are not reused.
    if (auto token = std::dynamic_pointer_cast<Token>(handle)) remove(token->id());
}

void NotificationCenter::remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; }),
                   entries_.end());
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<Entry> matching;
    RunLoop* loop = nullptr;
    {
        std::lock_guard lock(mutex_);
        loop = mainLoop_;
        for (const auto& entry : entries_) {
            if (!entry.name.empty() && entry.name != notification.name) continue;
            if (entry.object && entry.object != notification.object) continue;
            matching.push_back(entry);
        }
    }
    for (const auto& entry : matching) {
        // With no main loop set, even a main-queue observer runs on the posting thread.
        if (entry.queue == DeliveryQueue::main && loop && !loop->isMainThread()) {
            // Posted off the main thread: the handler runs on the main queue, if the observer
            // is still registered by then. Posted on the main thread, it runs at once.
            std::weak_ptr<std::function<void(const Notification&)>> weak = entry.handler;
            std::uint64_t id = entry.id;
            loop->async([this, weak, id, notification, alive = std::weak_ptr<bool>(alive_)] {
                if (!alive.lock()) return;
                bool registered = false;
                {
                    std::lock_guard lock(mutex_);
                    // A live handler alone does not prove registration: a post still running
                    // elsewhere can hold a copy of a removed entry, so the id is looked up too.
                    registered = std::any_of(entries_.begin(), entries_.end(),
                                             [id](const Entry& e) { return e.id == id; });
                }
                if (auto handler = weak.lock(); handler && registered) (*handler)(notification);
            });
        } else {
            (*entry.handler)(notification);
        }
    }
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace kestrune
