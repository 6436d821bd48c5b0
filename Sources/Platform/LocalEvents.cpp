/*
 * Builds key and mouse events and passes them through a shared list of monitors until a handler
 * claims one. A typed event gets its text by asking the current input source's layout what the key
 * gives. Adding a monitor returns a token that holds the registration: destroying it marks the
 * monitor removed and takes it off the list. Dispatch walks a copy of that list, so the removed
 * mark is what stops a monitor dropped midway.
 */
#include "Platform/LocalEvents.hpp"

#include <QString>

#include <algorithm>

namespace kestrune {

LocalEvent LocalEvent::keyDown(std::uint16_t keyCode, std::uint64_t flags, std::string characters,
                               std::string charactersIgnoringModifiers, const void* window) {
    LocalEvent event;
    event.type = SessionEventType::keyDown;
    event.keyCode = keyCode;
    event.modifierFlags = flags;
    event.characters = std::move(characters);
    event.charactersIgnoringModifiers = std::move(charactersIgnoringModifiers);
    event.window = window;
    return event;
}

LocalEvent LocalEvent::leftMouseDown(Point location, const void* window) {
    LocalEvent event;
    event.type = SessionEventType::leftMouseDown;
    event.locationInWindow = location;
    event.window = window;
    return event;
}

std::string LocalEvent::unmodifiedCharacters(const KeyboardInputSources& sources, std::uint16_t keyCode) {
    auto source = sources.currentKeyboardSource();
    if (!source || !source->keyLayout) return {};
    // An unknown keyboard type is passed as 0, so the layout is still asked.
    auto text = source->keyLayout->translate(keyCode, sources.keyboardType().value_or(0));
    if (!text) return {};
    // Control characters (Return, Tab, the arrows' private codes) are not printable text.
    for (unsigned char c : *text) {
        // Bytes of a multi-byte UTF-8 character are 0x80 or above and pass, so "é" is kept while
        // "\r" (0x0d) gives empty text.
        if (c < 0x20 || c == 0x7f) return {};
    }
    return *text;
}

LocalEvent LocalEvent::typed(const KeyboardInputSources& sources, std::uint16_t keyCode, std::uint64_t flags,
                             const void* window) {
    std::string plain = unmodifiedCharacters(sources, keyCode);
    std::string characters = plain;
    // QString upper-cases beyond ASCII, "é" to "É". The plain text stays as it was, so Shift
    // changes only the first of the two strings.
    if (flags & SessionEventFlags::shift) characters = QString::fromStdString(plain).toUpper().toStdString();
    return keyDown(keyCode, flags, std::move(characters), std::move(plain), window);
}

class LocalEventMonitors::Token final : public ObserverToken {
public:
    // The list is held weakly, so a token may outlive the monitors object; its destructor then
    // only sets the mark.
    Token(std::weak_ptr<std::vector<std::shared_ptr<Monitor>>> list, std::shared_ptr<Monitor> monitor)
        : list_(std::move(list)), monitor_(std::move(monitor)) {}
    ~Token() override {
        monitor_->removed = true;
        if (auto list = list_.lock()) std::erase(*list, monitor_);
    }

private:
    std::weak_ptr<std::vector<std::shared_ptr<Monitor>>> list_;
    std::shared_ptr<Monitor> monitor_;
};

LocalEventMonitors::LocalEventMonitors() : monitors_(std::make_shared<std::vector<std::shared_ptr<Monitor>>>()) {}

ObserverHandle LocalEventMonitors::add(std::uint64_t mask, LocalEventHandler handler) {
    auto monitor = std::make_shared<Monitor>(Monitor{mask, std::make_shared<LocalEventHandler>(std::move(handler)), false});
    monitors_->push_back(monitor);
    return std::make_shared<Token>(monitors_, monitor);
}

bool LocalEventMonitors::dispatch(LocalEvent& event) {
    const std::uint64_t bit = SessionEventType::maskBit(event.type);
    // A copy: handlers may add or remove monitors while the event goes round.
    const auto monitors = *monitors_;
    for (const auto& monitor : monitors) {
        // An event goes to a monitor only if its type's bit is in the mask; the mark is read at
        // each step because an earlier handler may have just set it.
        if (monitor->removed || (monitor->mask & bit) == 0) continue;
        auto handler = monitor->handler;  // alive until it returns, even if removed inside
        if ((*handler)(event)) return true;
    }
    return false;
}

std::size_t LocalEventMonitors::count() const { return monitors_->size(); }

}  // namespace kestrune
