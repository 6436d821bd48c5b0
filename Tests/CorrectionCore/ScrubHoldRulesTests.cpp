/*
 * Covers the small rule objects between raw input events and a correction mode. A key is chosen
 * and labelled, its press is claimed by an owner, and a hold intent turns presses and releases
 * into holding, locking or leaving the mode. Others classify events that arrive during the mode,
 * keep the pointer's anchor and swallow the rest of a click that was taken. They are fed numbers,
 * times and records directly, and those with state depend on the order of calls, as in claim
 * before release.
 */
#include "CorrectionCore/ScrubActivationKey.hpp"
#include "CorrectionCore/ScrubClickDrain.hpp"
#include "CorrectionCore/ScrubHoldIntent.hpp"
#include "CorrectionCore/ScrubInputPolicy.hpp"
#include "CorrectionCore/ScrubKeyOwnership.hpp"
#include "CorrectionCore/ScrubPointerIntent.hpp"
#include "StatusRecordFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrune {
namespace {

using testing::kNow;
using testing::RecordLines;
using Action = ScrubInputPolicy::DuringModeAction;

TEST(ScrubActivationKey, SupportedCodesAndTheirLabels) {
    // A label does not make an unsupported code usable.
    for (std::uint16_t code : {36, 49, 53, 63, 48, 96, 122}) EXPECT_FALSE(ScrubActivationKey::make(code, "X")) << code;
    auto w = ScrubActivationKey::make(13, "X");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->label(), "W");
    // This key has a fixed label, so the given "X" is neither shown nor kept.
    EXPECT_FALSE(w->recordedLabel);
    EXPECT_EQ(ScrubActivationKey::make(87, std::nullopt)->label(), "Num 5");
    EXPECT_EQ(ScrubActivationKey::make(42, std::nullopt)->label(), "\\");
    EXPECT_EQ(ScrubActivationKey::make(93, std::nullopt)->label(), "\u00A5");
    int supported = 0;
    // Counts the supported codes up to 200. Adding or dropping one changes the total, so the
    // number below has to be changed with the table.
    for (int code = 0; code <= 200; ++code) supported += ScrubActivationKey::make(static_cast<std::uint16_t>(code), std::nullopt) ? 1 : 0;
    EXPECT_EQ(supported, 67);
}

TEST(ScrubActivationKey, LayoutKeysKeepOnlyPlausibleKeyCaps) {
    struct Case {
        const char* name;
        std::optional<std::string> label;
        std::string shown;
    };
    // Code 33 takes its label from the caller and falls back to "[". Up to three characters and 16
    // bytes are allowed: three letters with combining accents make 9 bytes and pass, while the
    // joined emoji is one character of 3 × 4 + 2 × 3 = 18 bytes and fails.
    const Case cases[] = {
        {"umlaut", "\u00FC", "\u00FC"},
        {"three characters", "abc", "abc"},
        {"combined characters count once", "e\u0301e\u0301e\u0301", "e\u0301e\u0301e\u0301"},
        {"four letters", "abcd", "["},
        {"empty", "", "["},
        {"space", " ", "["},
        {"tab", "\t", "["},
        {"line break", "a\n", "["},
        {"no-break space", "\u00A0", "["},
        {"private use", "\uE000", "["},
        {"control", "\x01", "["},
        {"more than 16 bytes", "\U0001F468\u200D\U0001F469\u200D\U0001F467", "["},
        {"not UTF-8", "\xff", "["},
        {"none", std::nullopt, "["},
    };
    for (const auto& c : cases) {
        auto key = ScrubActivationKey::make(33, c.label);
        // A bad label costs only the label; the key itself stays usable.
        ASSERT_TRUE(key) << c.name;
        EXPECT_EQ(key->label(), c.shown) << c.name;
    }
}

TEST(ScrubActivationKey, RestoredFallsBackToTheStandardKey) {
    // The stored number is wider than a 16-bit key code. Cutting it down would turn 70000 into
    // 4464 and -1 into 65535, so out-of-range numbers must be refused before the conversion.
    EXPECT_EQ(ScrubActivationKey::restored(70000, std::nullopt), ScrubActivationKey::standard());
    EXPECT_EQ(ScrubActivationKey::restored(-1, std::nullopt), ScrubActivationKey::standard());
    EXPECT_EQ(ScrubActivationKey::restored(std::nullopt, std::nullopt), ScrubActivationKey::standard());
    EXPECT_EQ(ScrubActivationKey::restored(36, std::nullopt).label(), "W");
    EXPECT_EQ(ScrubActivationKey::restored(33, "\u00FC").label(), "\u00FC");
    EXPECT_EQ(ScrubActivationKey::restored(14, std::nullopt).label(), "E");
}

TEST(ScrubKeyOwnership, ClaimsReleasesAndRebinds) {
    ScrubKeyOwnership keys;
    // Nothing has been bound yet, so 13 is claimed as the standard key. A second claim fails while
    // the key is owned, and releasing another code leaves the ownership alone.
    EXPECT_TRUE(keys.claim(13));
    EXPECT_FALSE(keys.claim(13));
    EXPECT_FALSE(keys.release(12));
    EXPECT_TRUE(keys.owns(13));
    // Two keys of one code, labelled and not, are different; ownership survives the rebind.
    auto plain = *ScrubActivationKey::make(33, std::nullopt);
    auto labelled = *ScrubActivationKey::make(33, "\u00FC");
    EXPECT_NE(plain, labelled);
    EXPECT_TRUE(keys.rebind(plain));
    EXPECT_TRUE(keys.rebind(labelled));
    // The answer tells whether the binding changed, so binding an equal key again gives false.
    EXPECT_FALSE(keys.rebind(labelled));
    EXPECT_TRUE(keys.owns(13));
    // The press was claimed under the old binding and must still be released under it; otherwise
    // the key would stay owned for good. After that, only the new code can be claimed.
    EXPECT_TRUE(keys.release(13));
    EXPECT_FALSE(keys.claim(13));
    EXPECT_TRUE(keys.claim(33));
    // Gives up the ownership without naming a key, for when no release arrives.
    keys.recoverRelease();
    EXPECT_FALSE(keys.ownedKey());
}

TEST(ScrubHoldIntent, TapsAndDoubleTaps) {
    const auto record = RecordLines().status();
    {
        ScrubHoldIntent hold;
        ASSERT_TRUE(hold.press(record, 10.00, true));
        EXPECT_TRUE(hold.held());
        hold.release(10.25);  // a tap
        // The first press lasted 0.25 s, still a tap, and this one follows 0.37 s after its
        // release, still in time. Together they lock the mode, which is why the next release does
        // not end it.
        ASSERT_TRUE(hold.press(record, 10.62, true));
        EXPECT_TRUE(hold.locked());
        hold.release(10.70);
        EXPECT_TRUE(hold.held());
        // A double tap while locked ends the mode at once, the key still down.
        ASSERT_TRUE(hold.press(record, 11.0, true));
        // The press at 11.0 came just 0.30 s after the release at 10.70, yet that release belonged
        // to the double tap that locked and does not start another. So 11.0 to 11.1 is a first
        // tap, and the press at 11.3 is the second.
        hold.release(11.1);
        ASSERT_TRUE(hold.press(record, 11.3, true));
        EXPECT_FALSE(hold.locked());
        EXPECT_FALSE(hold.held());
        EXPECT_TRUE(hold.keyIsDown());
    }
    {
        ScrubHoldIntent hold;  // a release at 10.26 s is no tap
        hold.press(record, 10.00, true);
        hold.release(10.26);
        // Only 0.14 s after the release, so the gap would do; the first press was 0.01 s too long.
        hold.press(record, 10.40, true);
        EXPECT_FALSE(hold.locked());
    }
    {
        ScrubHoldIntent hold;  // 0.39 s between the tap and the next press is too long
        hold.press(record, 10.00, true);
        hold.release(10.25);
        hold.press(record, 10.64, true);
        EXPECT_FALSE(hold.locked());
    }
    {
        ScrubHoldIntent hold;  // double taps not allowed
        hold.press(record, 10.00, false);
        hold.release(10.10);
        hold.press(record, 10.20, false);
        EXPECT_FALSE(hold.locked());
    }
    {
        ScrubHoldIntent hold;  // a tap on another run does not start a double tap
        hold.press(record, 10.00, true);
        hold.release(10.10);
        // The timing fits a double tap, but the record carries another generation.
        hold.press(RecordLines().set(3, "00000000-0000-4000-8000-000000000000").status(), 10.20, true);
        EXPECT_FALSE(hold.locked());
    }
}

TEST(ScrubHoldIntent, PressNeedsARecordWithACatalog) {
    ScrubHoldIntent hold;
    EXPECT_FALSE(hold.press(std::nullopt, kNow, true));
    EXPECT_FALSE(hold.press(RecordLines().set(10, "-").status(), kNow, true));
    // A refused press leaves no key down, so the release that follows it finds nothing to end.
    EXPECT_FALSE(hold.keyIsDown());
    hold.release(kNow);
    EXPECT_FALSE(hold.held());
    EXPECT_FALSE(hold.press(RecordLines().status(), std::nan(""), true));
}

TEST(ScrubHoldIntent, ObserveCancelsOnAnotherRunCatalogOrError) {
    ScrubHoldIntent hold;
    EXPECT_FALSE(hold.observe(RecordLines().status()));
    // Locking holds the mode without any key being down.
    ASSERT_TRUE(hold.toggleLock(RecordLines().status()));
    // A missing record or another photo does not cancel: the hold belongs to a run and a catalog,
    // not to a photo.
    EXPECT_TRUE(hold.observe(std::nullopt));
    EXPECT_TRUE(hold.observe(RecordLines().set(6, "1").status()));
    EXPECT_FALSE(hold.observe(RecordLines().set(4, "error").status()));
    EXPECT_FALSE(hold.locked());
    ASSERT_TRUE(hold.toggleLock(RecordLines().status()));
    EXPECT_FALSE(hold.observe(RecordLines().set(10, "100").status()));
    ASSERT_TRUE(hold.toggleLock(RecordLines().status()));
    // Unlocking works without a record, so the mode can be left at any time; locking needs one, as
    // the last call shows.
    EXPECT_TRUE(hold.toggleLock(std::nullopt));
    EXPECT_FALSE(hold.held());
    EXPECT_FALSE(hold.toggleLock(std::nullopt));
}

TEST(ScrubHoldIntent, MayBegin) {
    ScrubHoldIntent hold;
    const auto ready = RecordLines().status();
    EXPECT_FALSE(hold.mayBegin(ready, kNow, true, true));
    ASSERT_TRUE(hold.press(ready, kNow, false));
    EXPECT_TRUE(hold.mayBegin(ready, kNow, true, true));
    // Each of the two flags can forbid the beginning by itself, with everything else in order.
    EXPECT_FALSE(hold.mayBegin(ready, kNow, false, true));
    EXPECT_FALSE(hold.mayBegin(ready, kNow, true, false));
    EXPECT_FALSE(hold.mayBegin(std::nullopt, kNow, true, true));
    EXPECT_FALSE(hold.mayBegin(RecordLines().set(11, "loading").status(), kNow, true, true));
    EXPECT_FALSE(hold.mayBegin(RecordLines().set(4, "active").set(5, testing::kSession).status(), kNow, true, true));
    // The hold is still on, but the record is now 0.46 s old and no longer fresh.
    EXPECT_FALSE(hold.mayBegin(ready, kNow + 0.46, true, true));
    // After a navigation the record must be at least 0.12 s newer (and, when asked, another photo).
    hold.navigate(std::string("4711"), kNow, true);
    EXPECT_FALSE(hold.mayBegin(RecordLines().at(kNow + 0.11).status(kNow + 0.11), kNow + 0.11, true, true));
    // 0.12 s is new enough, but the navigation asked for another photo and this is still 4711.
    // Owner 4712 at the same time passes.
    EXPECT_FALSE(hold.mayBegin(RecordLines().at(kNow + 0.12).status(kNow + 0.12), kNow + 0.12, true, true));
    EXPECT_TRUE(hold.mayBegin(RecordLines().set(6, "4712").at(kNow + 0.12).status(kNow + 0.12), kNow + 0.12, true, true));
    // The new navigation replaces the old one and, with false, accepts the same photo once the
    // record is new enough.
    hold.navigate(std::string("4711"), kNow, false);
    EXPECT_TRUE(hold.mayBegin(RecordLines().at(kNow + 0.12).status(kNow + 0.12), kNow + 0.12, true, true));
}

TEST(ScrubInputPolicy, DuringMode) {
    struct Case {
        std::uint32_t type;
        std::int64_t key;
        std::uint64_t flags;
        Action action;
    };
    // The modifiers matter as much as the key: 124 navigates when plain and leaves the mode with
    // 0x20000. An unknown type such as 99 leaves the mode and lets the event through. 124 + 65536
    // would become 124 if cut to 16 bits, so the key has to be compared at full width.
    const Case cases[] = {
        {10, 124, 0, Action::navigation},      {10, 124, 0x20000, Action::exitAndPass},
        {10, 124, 0x10000, Action::navigation},  // Caps Lock is no shortcut modifier
        {11, 124, 0, Action::pass},            {11, 13, 0, Action::exitAndPass},
        {12, 63, 0, Action::pass},             {12, 63, 0x100000, Action::exitAndPass},
        {12, 56, 0x20000, Action::exitAndPass}, {5, 0, 0, Action::motion},
        {6, 0, 0, Action::exitAndPass},        {1, 0, 0, Action::exitAndConsumeClick},
        {3, 0, 0, Action::exitAndConsumeClick}, {25, 0, 0, Action::exitAndConsumeClick},
        {22, 0, 0, Action::exitAndPass},       {2, 0, 0, Action::exitAndPass},
        {99, 0, 0, Action::exitAndPass},       {10, 124 + 65536, 0, Action::exitAndPass},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScrubInputPolicy::duringMode(c.type, c.key, c.flags), c.action) << c.type << "/" << c.key;
    }
    EXPECT_TRUE(ScrubInputPolicy::hasShortcutModifier(0x100000));
    EXPECT_FALSE(ScrubInputPolicy::hasShortcutModifier(0x800000 | 0x10000 | 0x200000));
    EXPECT_TRUE(ScrubInputPolicy::incompatibleContext(RecordLines().set(11, "blocked").status()));
    // No record is no reason to leave; only a record can show an incompatible context.
    EXPECT_FALSE(ScrubInputPolicy::incompatibleContext(std::nullopt));
}

TEST(ScrubPointerIntent, KeepsTheFirstValidCapture) {
    ScrubPointerIntent pointer;
    const Rect display(0, 0, 1512, 982);
    // 2000 lies beyond the display's width of 1512. Neither this point, nor one that is not a
    // number, nor an empty display may set the anchor, or it would block the valid capture below.
    pointer.capture(Point{2000, 10}, display);
    EXPECT_FALSE(pointer.anchor());
    pointer.capture(Point{std::nan(""), 10}, display);
    pointer.capture(Point{10, 10}, Rect());
    EXPECT_FALSE(pointer.anchor());
    pointer.capture(Point{100, 200}, display);
    pointer.capture(Point{300, 400}, display);
    // The anchor is answered, not the current point passed in; yet that point must be finite, as
    // the next line shows.
    EXPECT_EQ(pointer.position(Point{500, 500}), (Point{100, 200}));
    EXPECT_FALSE(pointer.position(Point{std::nan(""), 500}));
    pointer.release();
    EXPECT_FALSE(pointer.position(Point{500, 500}));
}

TEST(ScrubClickDrain, SwallowsTheRestOfAClaimedClick) {
    ScrubClickDrain drain;
    drain.claim(1, 0);
    EXPECT_TRUE(drain.consume(6, 0));
    EXPECT_FALSE(drain.consume(4, 1));  // a right button-up is never a left claim's
    // The matching button-up is swallowed and ends the claim, so a further drag with the same
    // button passes.
    EXPECT_TRUE(drain.consume(2, 0));
    EXPECT_FALSE(drain.consume(6, 0));
    // Buttons 1 and 32 cannot be claimed with this type, while 5 can, so nothing is owned after
    // both calls.
    drain.claim(25, 1);
    drain.claim(25, 32);
    EXPECT_TRUE(drain.owned().empty());
    drain.claim(25, 5);
    EXPECT_TRUE(drain.consume(27, 5));
    EXPECT_FALSE(drain.consume(25, 5));  // a new press is never swallowed, and forgets the claim
    EXPECT_FALSE(drain.consume(26, 5));
}

}  // namespace
}  // namespace kestrune
