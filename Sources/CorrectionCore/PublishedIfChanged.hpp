#pragma once

#include "CorrectionCore/ObservableObject.hpp"

#include <concepts>
#include <utility>

namespace kestrune {

// A published value of an observable model that announces only real changes: writing the
// value already stored costs one comparison and tells nobody; writing another value first
// sends the owner's will-change announcement (observers still read the old value), then
// stores it.
//
// It is bound to its owner when created, as a member of the owner:
//
//     class CropCompanion : public ObservableObject {
//     public:
//         PublishedIfChanged<bool> enabled{*this, false};
//     };
//
// so there is no holder apart from an owner. No locking: the owner writes it on the main thread.
template <std::equality_comparable T>
class PublishedIfChanged {
public:
    // Stores the initial value without announcing anything.
    PublishedIfChanged(ObservableObject& owner, T initialValue) : owner_(owner), storage_(std::move(initialValue)) {}
    PublishedIfChanged(const PublishedIfChanged&) = delete;
    PublishedIfChanged& operator=(const PublishedIfChanged&) = delete;

    const T& get() const { return storage_; }
    operator const T&() const { return storage_; }
    const T* operator->() const { return &storage_; }

    void set(T value) {
        if (storage_ == value) return;
        owner_.objectWillChange().send();
        storage_ = std::move(value);
    }
    PublishedIfChanged& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    // Lets `change` edit a copy of the value (append to a list, say), then writes it back as `set` does.
    template <class Change>
    void modify(Change&& change) {
        T copy = storage_;
        std::forward<Change>(change)(copy);
        set(std::move(copy));
    }

private:
    ObservableObject& owner_;
    T storage_;
};

}  // namespace kestrune
