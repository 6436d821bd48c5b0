#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestrune {

class RunLoop;

// One posted notification. `object` identifies the sender (compared by address only);
// `userInfo` values are of whatever type the poster chose, so readers check the type.
struct Notification {
    std::string name;
    const void* object = nullptr;
    std::map<std::string, std::any> userInfo;
};

// Keeps an observer registered until it is removed or the token is reset.
class ObserverToken {
public:
    virtual ~ObserverToken() = default;
};
using ObserverHandle = std::shared_ptr<ObserverToken>;

// Where an observer's handler runs: on the posting thread, or on the main thread (at once when
// posted there, otherwise on the main queue's next turn).
enum class DeliveryQueue { postingThread, main };

// An in-process notification centre. Handlers never run under the centre's lock.
class NotificationCenter {
public:
    explicit NotificationCenter(RunLoop* mainLoop = nullptr) : mainLoop_(mainLoop) {}
    void setMainLoop(RunLoop* loop);

    // `name` empty observes every notification; `object` null accepts any sender.
    // The observation lasts while the returned handle is alive, or until `removeObserver`.
    [[nodiscard]] ObserverHandle addObserver(const std::string& name, const void* object, DeliveryQueue queue,
                                             std::function<void(const Notification&)> handler);
    void removeObserver(const ObserverHandle& handle);
    void post(const Notification& notification);
    void post(const std::string& name, const void* object = nullptr) { post(Notification{name, object, {}}); }

    std::size_t observerCount() const;

private:
    struct Entry {
        std::uint64_t id;
        std::string name;
        const void* object;
        DeliveryQueue queue;
        std::shared_ptr<std::function<void(const Notification&)>> handler;
    };
    class Token;
    void remove(std::uint64_t id);

    mutable std::mutex mutex_;
    RunLoop* mainLoop_;
    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
