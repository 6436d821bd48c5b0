#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace kestrune {

// The process-wide instances behind every `X::shared()` live with the installed platform.
//
// The first `X::shared()` after a platform is installed creates the instance; installing
// another platform, or uninstalling this one, first destroys every shared instance, newest
// first, while the old platform is still current (`Platform::install` calls `reset`). So a
// shared instance never outlives the services it was built on, and each test's fresh
// SimulatedPlatform starts without any.
//
// A shared instance is declared with a function-local slot:
//
//     FrontmostTracker& FrontmostTracker::shared() {
//         static SharedInstance<FrontmostTracker> instance;
//         return instance.get([] { return std::make_shared<FrontmostTracker>(); });
//     }
//
// `get` is safe from any thread and costs one atomic load once the instance exists.
// Creating one instance may create others (their slots are independent). `reset` runs
// only while no other thread uses a shared instance: at platform installation.
class SharedInstances {
public:
    // Destroys every shared instance, newest first.
    static void reset();
    // How many shared instances exist now.
    static std::size_t count();

private:
    template <class T>
    friend class SharedInstance;
    // Records a created instance: `unpublish` empties its slot, `owner` keeps it alive.
    static void add(std::function<void()> unpublish, std::shared_ptr<void> owner);
};

template <class T>
class SharedInstance {
public:
    // Answers the instance, creating it with `make` (returning std::shared_ptr<T>) on first use.
    template <class Make>
    T& get(Make&& make) {
        if (T* instance = pointer_.load(std::memory_order_acquire)) return *instance;
        std::lock_guard lock(creating_);
        if (T* instance = pointer_.load(std::memory_order_acquire)) return *instance;
        std::shared_ptr<T> created = std::forward<Make>(make)();
        T* raw = created.get();
        SharedInstances::add([this] { pointer_.store(nullptr, std::memory_order_release); }, std::move(created));
        pointer_.store(raw, std::memory_order_release);
        return *raw;
    }

private:
    std::mutex creating_;
    std::atomic<T*> pointer_{nullptr};
};

}  // namespace kestrune
