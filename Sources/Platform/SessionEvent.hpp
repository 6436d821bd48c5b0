#pragma once

#include "Platform/Geometry.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

// The type numbers of the session's event stream. A tap's event mask has bit (1 << type) for
// each type it wants; the two tap-disabled types reach a tap's callback whatever its mask.
namespace SessionEventType {
inline constexpr std::uint32_t null = 0;
inline constexpr std::uint32_t leftMouseDown = 1;
inline constexpr std::uint32_t leftMouseUp = 2;
inline constexpr std::uint32_t rightMouseDown = 3;
inline constexpr std::uint32_t rightMouseUp = 4;
inline constexpr std::uint32_t mouseMoved = 5;
inline constexpr std::uint32_t leftMouseDragged = 6;
inline constexpr std::uint32_t rightMouseDragged = 7;
inline constexpr std::uint32_t keyDown = 10;
inline constexpr std::uint32_t keyUp = 11;
inline constexpr std::uint32_t flagsChanged = 12;
inline constexpr std::uint32_t rotate = 18;
inline constexpr std::uint32_t scrollWheel = 22;
inline constexpr std::uint32_t otherMouseDown = 25;
inline constexpr std::uint32_t otherMouseUp = 26;
inline constexpr std::uint32_t otherMouseDragged = 27;
inline constexpr std::uint32_t magnify = 30;
inline constexpr std::uint32_t swipe = 31;
inline constexpr std::uint32_t smartMagnify = 32;
// The system switched the tap off because its callback was too slow, or because of user input.
inline constexpr std::uint32_t tapDisabledByTimeout = 0xFFFFFFFE;
inline constexpr std::uint32_t tapDisabledByUserInput = 0xFFFFFFFF;

constexpr std::uint64_t maskBit(std::uint32_t type) { return type < 64 ? std::uint64_t{1} << type : 0; }
constexpr bool isTapDisabled(std::uint32_t type) {
    return type == tapDisabledByTimeout || type == tapDisabledByUserInput;
}
constexpr bool isKey(std::uint32_t type) { return type == keyDown || type == keyUp; }
}  // namespace SessionEventType

// Numbered fields of an event, as integer or double values.
namespace SessionEventField {
inline constexpr int mouseEventNumber = 0;
inline constexpr int clickState = 1;
inline constexpr int buttonNumber = 3;
inline constexpr int deltaX = 4;
inline constexpr int deltaY = 5;
inline constexpr int keyboardAutorepeat = 8;
inline constexpr int keyboardKeycode = 9;
inline constexpr int keyboardType = 10;
inline constexpr int scrollDeltaAxis1 = 11;
inline constexpr int scrollDeltaAxis2 = 12;
inline constexpr int sourceUnixProcessID = 41;
inline constexpr int sourceUserData = 42;
}  // namespace SessionEventField

// Modifier-flag bits of an event.
namespace SessionEventFlags {
inline constexpr std::uint64_t capsLock = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t numericPad = 0x200000;
inline constexpr std::uint64_t function = 0x800000;
// Shift, Control, Option and Command.
inline constexpr std::uint64_t modifierKeys = 0x1E0000;
}  // namespace SessionEventFlags

// The one tag the application writes into the source user-data field (42) of every key event it
// posts or rewrites, so that its own taps know them: 48 bits, the ASCII of "KsTrnE".
inline constexpr std::int64_t kOwnEventTag = 0x4B7354726E45;

// One event of the session's event stream: its type, numbered fields, modifier flags, location
// (global, top-left origin), time stamp (nanoseconds of system uptime) and, for key events, the
// Unicode text it types. A plain value; taps change it in place.
class SessionEvent {
public:
    SessionEvent() = default;
    explicit SessionEvent(std::uint32_t type) : type_(type) {}
    // A key-down or key-up of `keyCode` with no flags and no text.
    static SessionEvent keyboard(std::uint16_t keyCode, bool keyDown);
    // A mouse event of `type` at `location`.
    static SessionEvent mouse(std::uint32_t type, Point location);

    std::uint32_t type() const { return type_; }
    void setType(std::uint32_t type) { type_ = type; }

    // A field never set reads 0. An integer read of a field set as a double is the double
    // rounded toward zero; a double read of an integer field is that integer.
    std::int64_t integerField(int field) const;
    double doubleField(int field) const;
    void setIntegerField(int field, std::int64_t value);
    void setDoubleField(int field, double value);
    bool hasField(int field) const;

    std::uint64_t flags() const { return flags_; }
    void setFlags(std::uint64_t flags) { flags_ = flags; }
    Point location() const { return location_; }
    void setLocation(Point location) { location_ = location; }
    std::uint64_t timestamp() const { return timestamp_; }
    void setTimestamp(std::uint64_t nanoseconds) { timestamp_ = nanoseconds; }
    double timestampSeconds() const { return static_cast<double>(timestamp_) / 1e9; }

    // The text a key event types, in UTF-16 units; at most 20 units are kept.
    const std::u16string& unicodeString() const { return unicode_; }
    void setUnicodeString(std::u16string text);

    // Shorthands of the key fields.
    std::uint16_t keyCode() const;
    bool isAutorepeat() const { return integerField(SessionEventField::keyboardAutorepeat) != 0; }
    std::int64_t sourceUserData() const { return integerField(SessionEventField::sourceUserData); }
    bool isOwnEvent() const { return sourceUserData() == kOwnEventTag; }

    bool operator==(const SessionEvent&) const = default;

private:
    struct Field {
        int number = 0;
        std::int64_t integer = 0;
        double real = 0;
        bool operator==(const Field&) const = default;
    };
    const Field* find(int field) const;

    std::uint32_t type_ = SessionEventType::null;
    std::vector<Field> fields_;  // ordered by number
    std::uint64_t flags_ = 0;
    Point location_;
    std::uint64_t timestamp_ = 0;
    std::u16string unicode_;
};

}  // namespace kestrune
