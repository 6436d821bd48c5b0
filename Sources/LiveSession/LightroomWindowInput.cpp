/*
 * Translates Qt input into the simulated session's events and tidies key repeats. key, mouse and
 * wheel each build one event from their arguments, or return none; wheelLines keeps its remainder
 * in the caller's variable. KeyRepeatFilter does hold state: the keys that are down and at most
 * one release in waiting. A key event that reaches it either pairs with that release or sends it
 * on first, so the order of events is kept.
 */
#include "LiveSession/LightroomWindowInput.hpp"

#include "Kestrune/Interface/LocalEventBridge.hpp"

#include <QKeyEvent>

namespace kestrune::LightroomWindowInput {

std::optional<SessionEvent> key(const QKeyEvent& qtEvent) {
    auto local = LocalEventBridge::localEvent(qtEvent, nullptr);
    if (!local) return std::nullopt;
    SessionEvent event(local->type);
    event.setIntegerField(SessionEventField::keyboardKeycode, local->keyCode);
    if (local->isARepeat) event.setIntegerField(SessionEventField::keyboardAutorepeat, 1);
    std::uint64_t flags = local->modifierFlags;
    if (local->type == SessionEventType::flagsChanged) {
        // Window systems differ on whether a modifier key's own event carries its modifier: the
        // flags after the change are what the session's event carries.
        std::uint64_t own = 0;
        switch (qtEvent.key()) {
        case Qt::Key_Shift: own = SessionEventFlags::shift; break;
        case Qt::Key_Control: own = SessionEventFlags::command; break;
        case Qt::Key_Meta: own = SessionEventFlags::control; break;
        case Qt::Key_Alt: own = SessionEventFlags::option; break;
        default: break;
        }
        // A Shift press whose event lacks Shift gets it added, and a Shift release that still
        // carries it gets it removed; other held modifiers stay.
        flags = qtEvent.type() == QEvent::KeyPress ? (flags | own) : (flags & ~own);
    } else {
        event.setUnicodeString(QString::fromStdString(local->characters).toStdU16String());
    }
    event.setFlags(flags);
    return event;
}

std::optional<SessionEvent> mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                                  Qt::KeyboardModifiers modifiers, Point screen, Point motion) {
    std::uint32_t kind = SessionEventType::null;
    const bool right = button == Qt::RightButton;
    const bool other = button != Qt::LeftButton && !right;
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        kind = right ? SessionEventType::rightMouseDown : other ? SessionEventType::otherMouseDown : SessionEventType::leftMouseDown;
        break;
    case QEvent::MouseButtonRelease:
        kind = right ? SessionEventType::rightMouseUp : other ? SessionEventType::otherMouseUp : SessionEventType::leftMouseUp;
        break;
    case QEvent::MouseMove:
        // Qt reports no button on a move, so the held ones choose the kind; with left and right
        // both down it is a left drag.
        kind = buttons & Qt::LeftButton    ? SessionEventType::leftMouseDragged
               : buttons & Qt::RightButton ? SessionEventType::rightMouseDragged
               : buttons != Qt::NoButton   ? SessionEventType::otherMouseDragged
                                           : SessionEventType::mouseMoved;
        break;
    default: return std::nullopt;
    }
    SessionEvent event = SessionEvent::mouse(kind, screen);
    event.setFlags(LocalEventBridge::flags(modifiers) & SessionEventFlags::modifierKeys);
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
        event.setIntegerField(SessionEventField::clickState, 1);
    } else if (type == QEvent::MouseButtonDblClick) {
        event.setIntegerField(SessionEventField::clickState, 2);
    }
    if (type == QEvent::MouseMove) {
        event.setDoubleField(SessionEventField::deltaX, motion.x);
        event.setDoubleField(SessionEventField::deltaY, motion.y);
    }
    if (other) event.setIntegerField(SessionEventField::buttonNumber, button == Qt::MiddleButton ? 2 : 3);
    return event;
}

std::optional<SessionEvent> wheel(int lines, Qt::KeyboardModifiers modifiers, Point screen) {
    if (lines == 0) return std::nullopt;
    SessionEvent event = SessionEvent::mouse(SessionEventType::scrollWheel, screen);
    event.setFlags(LocalEventBridge::flags(modifiers) & SessionEventFlags::modifierKeys);
    event.setIntegerField(SessionEventField::scrollDeltaAxis1, lines);
    return event;
}

// Two turns of 80 from a pending of 0: the first gives 0 lines and keeps 80, the second makes 160,
// gives 1 line and keeps 40.
int wheelLines(int angleDelta, int& pending) {
    constexpr int kNotch = 120;
    pending += angleDelta;
    const int lines = pending / kNotch;  // toward zero: a part of a notch either way waits
    pending -= lines * kNotch;
    return lines;
}

}  // namespace kestrune::LightroomWindowInput

namespace kestrune {

KeyRepeatFilter::KeyRepeatFilter(RunLoop& loop, std::function<void(const SessionEvent&)> deliver)
    : loop_(loop), deliver_(std::move(deliver)) {}

KeyRepeatFilter::~KeyRepeatFilter() { *alive_ = false; }

void KeyRepeatFilter::flush() {
    if (!waiting_) return;
    // The wait is emptied before deliver_ runs, so a call back into the filter cannot send the
    // same release twice.
    auto release = std::move(*waiting_);
    waiting_.reset();
    down_.erase(release.nativeCode);
    deliver_(release.event);
}

void KeyRepeatFilter::key(Key key) {
    const bool press = key.event.type() == SessionEventType::keyDown;
    if (key.nativeCode == 0) {
        flush();
        deliver_(key.event);
        return;
    }
    // Example: a key pressed at 100 is sent, its release at 600 waits, and a press at 600 drops
    // that release and goes out as a repeat. down_ holds the key throughout, as no key-up was
    // sent.
    if (press && waiting_ && waiting_->nativeCode == key.nativeCode && waiting_->time == key.time) {
        // The window system's repeat: the release goes, the press is a repeat.
        waiting_.reset();
        key.event.setIntegerField(SessionEventField::keyboardAutorepeat, 1);
        deliver_(key.event);
        return;
    }
    flush();
    if (press) {
        // insert fails when the key is already down, which marks a press with no release before it
        // as a repeat.
        if (!down_.insert(key.nativeCode).second) key.event.setIntegerField(SessionEventField::keyboardAutorepeat, 1);
        deliver_(key.event);
        return;
    }
    waiting_ = std::move(key);
    // Each waiting release gets its own number, so the timer of an earlier one cannot cut short
    // the wait of a later one.
    const std::uint64_t generation = ++generation_;
    std::weak_ptr<bool> alive = alive_;
    loop_.asyncAfter(kReleaseWait, [this, alive, generation] {
        // The weak pointer expires with the filter, so it must be tested before generation_, which
        // is read through this.
        if (alive.expired() || generation != generation_) return;
        flush();
    });
}

}  // namespace kestrune
