/*
 * Exercises the session event as a set of numeric fields that can be written as one kind of number
 * and read as another, then the key code, own-event mark and text built on it. The last test
 * covers the event types themselves: the bit each has in a tap's mask and the two types that
 * report a disabled tap.
 */
#include "Platform/SessionEvent.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace kestrune {
namespace {

TEST(SessionEventTest, FieldsReadAsIntegersOrDoublesAndUnsetFieldsReadZero) {
    // A field that was never set reads 0, so hasField is what tells it from a field set to 0.
    SessionEvent event(SessionEventType::mouseMoved);
    EXPECT_EQ(event.integerField(SessionEventField::deltaX), 0);
    EXPECT_FALSE(event.hasField(SessionEventField::deltaX));

    event.setDoubleField(SessionEventField::deltaX, -2.75);
    event.setIntegerField(SessionEventField::deltaY, 3);
    event.setDoubleField(SessionEventField::sourceUserData, std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(event.doubleField(SessionEventField::deltaX), -2.75);
    EXPECT_EQ(event.integerField(SessionEventField::deltaX), -2) << "rounded toward zero";
    EXPECT_DOUBLE_EQ(event.doubleField(SessionEventField::deltaY), 3.0);
    EXPECT_EQ(event.integerField(SessionEventField::sourceUserData), 0) << "no integer for a value that is not finite";

    // Setting a field again replaces its value; other fields keep theirs.
    event.setIntegerField(SessionEventField::deltaX, 5);
    EXPECT_EQ(event.integerField(SessionEventField::deltaX), 5);
    EXPECT_EQ(event.integerField(SessionEventField::deltaY), 3);
}

TEST(SessionEventTest, KeyEventsCarryTheirCodeTagAndAtMostTwentyUnitsOfText) {
    SessionEvent event = SessionEvent::keyboard(6, true);
    EXPECT_EQ(event.type(), SessionEventType::keyDown);
    EXPECT_EQ(event.keyCode(), 6);
    EXPECT_FALSE(event.isOwnEvent());
    // The mark is an ordinary field value, so a new event lacks it until the tag is written.
    event.setIntegerField(SessionEventField::sourceUserData, kOwnEventTag);
    EXPECT_TRUE(event.isOwnEvent());
    // A tag under 48 bits also survives being held as a double, which is exact for whole numbers
    // up to 2^53.
    EXPECT_LT(kOwnEventTag, std::int64_t{1} << 48);

    // Key codes are 16 bits wide. Wrapping would turn 70000 into 4464 and -4 into 65532, both of
    // which look like real codes.
    event.setIntegerField(SessionEventField::keyboardKeycode, 70000);
    EXPECT_EQ(event.keyCode(), 65535) << "clamped, not wrapped";
    event.setIntegerField(SessionEventField::keyboardKeycode, -4);
    EXPECT_EQ(event.keyCode(), 0);

    event.setUnicodeString(std::u16string(25, u'a'));
    EXPECT_EQ(event.unicodeString().size(), 20u);
}

TEST(SessionEventTest, MaskBitsAndTypeClasses) {
    // 0x400 is 1 shifted left by 10. The disabled-tap types lie near the top of the 32-bit range,
    // where no bit of a 64-bit mask can stand for them and such a shift is undefined, so they give
    // 0.
    EXPECT_EQ(SessionEventType::maskBit(SessionEventType::keyDown), 0x400u);
    EXPECT_EQ(SessionEventType::maskBit(SessionEventType::tapDisabledByTimeout), 0u);
    EXPECT_TRUE(SessionEventType::isTapDisabled(0xFFFFFFFF));
    EXPECT_TRUE(SessionEventType::isTapDisabled(0xFFFFFFFE));
    EXPECT_FALSE(SessionEventType::isTapDisabled(SessionEventType::keyUp));
    // The shared tap's mask: mouse buttons, moves and drags, keys, flags and the scroll wheel.
    std::uint64_t mask = 0;
    for (auto type : {SessionEventType::leftMouseDown, SessionEventType::leftMouseUp, SessionEventType::rightMouseDown,
                      SessionEventType::rightMouseUp, SessionEventType::mouseMoved, SessionEventType::leftMouseDragged,
                      SessionEventType::rightMouseDragged, SessionEventType::keyDown, SessionEventType::keyUp,
                      SessionEventType::flagsChanged, SessionEventType::scrollWheel, SessionEventType::otherMouseDown,
                      SessionEventType::otherMouseUp, SessionEventType::otherMouseDragged}) {
        mask |= SessionEventType::maskBit(type);
    }
    // Fourteen types go in and fourteen bits are set (1 to 7, 10 to 12, 22, 25 to 27), so no two
    // types share a bit.
    EXPECT_EQ(mask, 0xE401CFEu);
}

}  // namespace
}  // namespace kestrune
