#pragma once

#include "Platform/NotificationCenter.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrune {

// Announces that an observable object is about to change. Subscribers run on the sending
// thread, in subscription order, before the change is stored: what they read is still the
// old state (a view typically schedules its redraw for the next turn).
class ObjectWillChangePublisher {
public:
    ObjectWillChangePublisher();
    ObjectWillChangePublisher(const ObjectWillChangePublisher&) = delete;
    ObjectWillChangePublisher& operator=(const ObjectWillChangePublisher&) = delete;

    // The subscription lasts while the returned handle lives; it may outlive the publisher.
    [[nodiscard]] ObserverHandle subscribe(std::function<void()> handler);
    // Runs every subscriber; one removed meanwhile by an earlier subscriber is skipped.
    void send();
    std::size_t subscriberCount() const;

private:
    struct State;
    class Token;
    std::shared_ptr<State> state_;
};

// Base of the observable models that views subscribe to. A model keeps its published values
// in PublishedIfChanged members, which announce through `objectWillChange()` before a change.
// Models are written and read on the main thread.
class ObservableObject {
public:
    ObservableObject() = default;
    virtual ~ObservableObject() = default;
    ObservableObject(const ObservableObject&) = delete;
    ObservableObject& operator=(const ObservableObject&) = delete;

    ObjectWillChangePublisher& objectWillChange() { return objectWillChange_; }

private:
    ObjectWillChangePublisher objectWillChange_;
};

}  // namespace kestrune
