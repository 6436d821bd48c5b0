#pragma once

#include "Platform/Geometry.hpp"
#include "Platform/KeyboardInputSources.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/SessionEvent.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {

// One event of this application, as its local event monitors see it before it is handled: key
// events with their key code (macOS numbering), modifier flags (SessionEventFlags bits), the text
// they type with and without modifiers and whether they repeat; mouse events with their location in
// the window. `window` is the window the event is addressed to (the view layer's own handle of its
// top-level window), null for none.
struct LocalEvent {
    std::uint32_t type = SessionEventType::null;  // keyDown, keyUp, flagsChanged, leftMouseDown…
    std::uint16_t keyCode = 0;
    std::uint64_t modifierFlags = 0;
    std::string characters;                   // UTF-8; empty when the key types nothing
    std::string charactersIgnoringModifiers;  // UTF-8; empty when the key types nothing
    bool isARepeat = false;
    const void* window = nullptr;
    Point locationInWindow;  // top-left origin, for mouse events

    static LocalEvent keyDown(std::uint16_t keyCode, std::uint64_t flags, std::string characters,
                              std::string charactersIgnoringModifiers, const void* window);
    static LocalEvent leftMouseDown(Point location, const void* window);
    // A key-down typed on the selected input source: its characters are what the key types there
    // (upper-cased with Shift), empty when it types nothing printable.
    static LocalEvent typed(const KeyboardInputSources& sources, std::uint16_t keyCode, std::uint64_t flags,
                            const void* window);
    // What the key types with no modifier on the selected input source; empty for none.
    static std::string unmodifiedCharacters(const KeyboardInputSources& sources, std::uint16_t keyCode);
};

// A local monitor's handler, on the main thread: true swallows the event (nothing else sees it).
using LocalEventHandler = std::function<bool(LocalEvent& event)>;

// The application's local event monitors: each sees the events of the types in its mask
// (SessionEventType::maskBit) in the order the monitors were added, until one swallows the event.
// Main thread only.
class LocalEventMonitors {
public:
    LocalEventMonitors();
    LocalEventMonitors(const LocalEventMonitors&) = delete;
    LocalEventMonitors& operator=(const LocalEventMonitors&) = delete;

    // The monitor lasts while the handle lives; a handler may add or remove monitors.
    [[nodiscard]] ObserverHandle add(std::uint64_t mask, LocalEventHandler handler);
    // True when a monitor swallowed the event.
    bool dispatch(LocalEvent& event);
    std::size_t count() const;

private:
    struct Monitor {
        std::uint64_t mask = 0;
        std::shared_ptr<LocalEventHandler> handler;
        bool removed = false;
    };
    class Token;
    std::shared_ptr<std::vector<std::shared_ptr<Monitor>>> monitors_;
};

}  // namespace kestrune
