/*
 * Keeps the drag state in one process-wide atomic flag that starts false; relaxed loads and stores
 * keep the flag itself whole but order no other memory around it.
 */
#include "Kestrune/Interface/WidgetDragSession.hpp"

#include "Platform/SharedInstances.hpp"

#include <atomic>
#include <memory>

namespace kestrune {
namespace {

struct DragFlag {
    std::atomic<bool> active{false};
    static DragFlag& shared() {
        static SharedInstance<DragFlag> instance;
        return instance.get([] { return std::make_shared<DragFlag>(); });
    }
};

}  // namespace

bool WidgetDragSession::active() { return DragFlag::shared().active.load(std::memory_order_relaxed); }

void WidgetDragSession::setActive(bool active) { DragFlag::shared().active.store(active, std::memory_order_relaxed); }

}  // namespace kestrune
