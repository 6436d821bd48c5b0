#pragma once

#include <cstdint>

namespace kestrune {

// One keyboard or mouse event as the session's event stream delivers it.
struct InputEvent {
    enum class Type { keyDown, keyUp, flagsChanged, leftMouseDown, leftMouseUp, leftMouseDragged, rightMouseDown,
                      rightMouseUp, mouseMoved, scrollWheel, otherMouseDown, otherMouseUp };
    Type type = Type::keyDown;
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
    double x = 0;
    double y = 0;
    std::int64_t sourceUserData = 0;
    bool isRepeat = false;
};

}  // namespace kestrune
