#pragma once

#include "CorrectionCore/ObservableObject.hpp"

#include <functional>
#include <utility>

namespace kestrune {

// A published value of an observable model that can also be subscribed to on its own: a
// subscriber gets the current value at once and then every value written after it, even one
// equal to the last. Writing first sends the owner's will-change announcement (as
// PublishedIfChanged does), then stores, then tells the subscribers. No locking: the owner
// writes it on the main thread.
template <class T>
class PublishedValue {
public:
    PublishedValue(ObservableObject& owner, T initialValue) : owner_(owner), storage_(std::move(initialValue)) {}
    PublishedValue(const PublishedValue&) = delete;
    PublishedValue& operator=(const PublishedValue&) = delete;

    const T& get() const { return storage_; }
    operator const T&() const { return storage_; }
    const T* operator->() const { return &storage_; }

    void set(T value) {
        owner_.objectWillChange().send();
        storage_ = std::move(value);
        didSet_.send();
    }
    PublishedValue& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    // The subscription lasts while the handle lives; handlers run on the writing thread.
    [[nodiscard]] ObserverHandle subscribe(std::function<void(const T&)> handler) {
        handler(storage_);
        return didSet_.subscribe([this, handler = std::move(handler)] { handler(storage_); });
    }

private:
    ObservableObject& owner_;
    T storage_;
    ObjectWillChangePublisher didSet_;
};

}  // namespace kestrune
