#include "Platform/SharedInstances.hpp"

#include <utility>
#include <vector>

namespace kestrune {
namespace {

struct Entry {
    std::function<void()> unpublish;
    std::shared_ptr<void> owner;
};

struct Registry {
    std::mutex mutex;
    std::vector<Entry> entries;
};

// Never destroyed: instances end at `reset`, never during static destruction, when the
// services they hold may already be gone.
Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

}  // namespace

void SharedInstances::add(std::function<void()> unpublish, std::shared_ptr<void> owner) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.entries.push_back(Entry{std::move(unpublish), std::move(owner)});
}

void SharedInstances::reset() {
    // An instance whose destructor asks for another shared instance creates it afresh;
    // the loop ends those too.
    for (;;) {
        std::vector<Entry> entries;
        {
            auto& r = registry();
            std::lock_guard lock(r.mutex);
            entries.swap(r.entries);
        }
        if (entries.empty()) return;
        // Empty every slot first, so that no destructor is handed an instance being destroyed.
        for (auto& entry : entries) entry.unpublish();
        while (!entries.empty()) entries.pop_back();
    }
}

std::size_t SharedInstances::count() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.entries.size();
}

}  // namespace kestrune
