#pragma once

#include "Platform/SharedInstances.hpp"

#include <memory>

namespace kestrune {

// The brush size and brush feather scrubs, as the shell starts them.
// Stand-in until they are built: each records its start.
class BrushSizeScrubController {
public:
    enum class Kind { size, feather };
    explicit BrushSizeScrubController(Kind kind) : kind_(kind) {}

    static BrushSizeScrubController& shared() { return instance<Kind::size>(); }
    static BrushSizeScrubController& feather() { return instance<Kind::feather>(); }

    Kind kind() const { return kind_; }
    void start() { started_ = true; }
    bool isStarted() const { return started_; }

private:
    template <Kind K>
    static BrushSizeScrubController& instance() {
        static SharedInstance<BrushSizeScrubController> slot;
        return slot.get([] { return std::make_shared<BrushSizeScrubController>(K); });
    }
    Kind kind_;
    bool started_ = false;
};

}  // namespace kestrune
