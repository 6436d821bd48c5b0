/*
 * Builds events of the session's stream and keeps their numbered fields in a vector sorted by
 * number. Lookups and both setters use the same binary search, so a number occurs at most once and
 * insertion keeps the order. A setter stores the integer and the double form together, which
 * leaves the readers nothing to convert. Reading a missing field answers zero; only hasField tells
 * that from a stored zero.
 */
#include "Platform/SessionEvent.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrune {
namespace {

constexpr std::size_t kMaximumUnicodeUnits = 20;

std::int64_t towardZero(double value) {
    if (!std::isfinite(value)) return 0;
    double truncated = std::trunc(value);
    // 9.2e18 lies just inside the 64-bit range (about 9.223e18), so the cast below never meets a
    // value it cannot hold, which would be undefined. 1e19 gives the maximum, -2.7 gives -2.
    if (truncated >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (truncated <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(truncated);
}

}  // namespace

SessionEvent SessionEvent::keyboard(std::uint16_t keyCode, bool keyDown) {
    SessionEvent event(keyDown ? SessionEventType::keyDown : SessionEventType::keyUp);
    event.setIntegerField(SessionEventField::keyboardKeycode, keyCode);
    return event;
}

SessionEvent SessionEvent::mouse(std::uint32_t type, Point location) {
    SessionEvent event(type);
    event.setLocation(location);
    return event;
}

const SessionEvent::Field* SessionEvent::find(int field) const {
    auto found = std::lower_bound(fields_.begin(), fields_.end(), field,
                                  [](const Field& entry, int number) { return entry.number < number; });
    return found != fields_.end() && found->number == field ? &*found : nullptr;
}

std::int64_t SessionEvent::integerField(int field) const {
    const Field* entry = find(field);
    return entry ? entry->integer : 0;
}

double SessionEvent::doubleField(int field) const {
    const Field* entry = find(field);
    return entry ? entry->real : 0.0;
}

bool SessionEvent::hasField(int field) const { return find(field) != nullptr; }

void SessionEvent::setIntegerField(int field, std::int64_t value) {
    auto found = std::lower_bound(fields_.begin(), fields_.end(), field,
                                  [](const Field& entry, int number) { return entry.number < number; });
    // Inserting at the lower bound keeps the order that find relies on. Setting 0 also makes an
    // entry, so the event then differs from one where the field was never set.
    if (found == fields_.end() || found->number != field) found = fields_.insert(found, Field{field, 0, 0});
    found->integer = value;
    found->real = static_cast<double>(value);
}

void SessionEvent::setDoubleField(int field, double value) {
    auto found = std::lower_bound(fields_.begin(), fields_.end(), field,
                                  [](const Field& entry, int number) { return entry.number < number; });
    if (found == fields_.end() || found->number != field) found = fields_.insert(found, Field{field, 0, 0});
    found->real = value;
    found->integer = towardZero(value);
}

void SessionEvent::setUnicodeString(std::u16string text) {
    if (text.size() > kMaximumUnicodeUnits) text.resize(kMaximumUnicodeUnits);
    unicode_ = std::move(text);
}

std::uint16_t SessionEvent::keyCode() const {
    std::int64_t code = integerField(SessionEventField::keyboardKeycode);
    // 70000 reads as 65535 and -1 as 0, where a bare cast would wrap.
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(code, 0, 65535));
}

}  // namespace kestrune
